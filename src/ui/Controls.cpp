/*
 * Turns control templates into Qt widgets and carries their signals back as notifications by id.
 * The factory builds a widget or takes one from a creator, sets it up from the style bits,
 * connects its signals and stamps the id on it. A later signal goes through NotifyHost, which
 * reads that id and climbs the parents to the nearest ControlHost; the spin button and the list
 * view report along the same path. One factory must see the controls in template order, because it
 * remembers the previous control for buddies and the current radio group.
 */
#include "ui/Controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

namespace ui
{

namespace
{
// The id is a dynamic property, so a widget of any class can carry one without a common base
// class.
const char* const kIdProperty = "ui_control_id";
// Pixels a column header needs beside its title and margins (the sort indicator's gap).
constexpr int kHeaderSlack = 4;

// Reports focus changes of one control to its host.
class FocusNotifier : public QObject
{
public:
    // The notifier is a child of the control, so Qt deletes it along with the control and creators
    // need not keep the pointer.
    explicit FocusNotifier(QWidget* control) : QObject(control), control_(control)
    {
        control->installEventFilter(this);
    }

protected:
    // Filters run before the control handles the event, so the host hears of a focus change before
    // the widget has reacted to it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == control_)
        {
            if (event->type() == QEvent::FocusOut)
                NotifyHost(control_, Notify::KillFocus);
            else if (event->type() == QEvent::FocusIn)
                NotifyHost(control_, Notify::SetFocus);
        }
        // The event is only observed; returning true would keep the focus change from the control.
        return false;
    }

private:
    QWidget* control_;
};

// Add steps go towards larger values and become Down codes, for horizontal sliders as well.
ScrollCode CodeOfAction(int action)
{
    switch (action)
    {
    case QAbstractSlider::SliderSingleStepAdd:
        return ScrollCode::LineDown;
    case QAbstractSlider::SliderSingleStepSub:
        return ScrollCode::LineUp;
    case QAbstractSlider::SliderPageStepAdd:
        return ScrollCode::PageDown;
    case QAbstractSlider::SliderPageStepSub:
        return ScrollCode::PageUp;
    case QAbstractSlider::SliderToMinimum:
        return ScrollCode::Top;
    case QAbstractSlider::SliderToMaximum:
        return ScrollCode::Bottom;
    // Dragging (SliderMove) ends up here.
    default:
        return ScrollCode::ThumbTrack;
    }
}

// Reports user scrolling as VScroll or HScroll, with the scroll code in args.code and the position
// in args.value.
void WireSlider(QAbstractSlider* s, bool vertical)
{
    const Notify code = vertical ? Notify::VScroll : Notify::HScroll;
    auto send = [s, code](ScrollCode sc, int pos)
    {
        NotifyArgs args;
        args.code = static_cast<int>(sc);
        args.value = pos;
        NotifyHost(s, code, args);
    };
    // Qt emits actionTriggered after it has moved sliderPosition but before value() follows, so
    // the position is read from sliderPosition().
    QObject::connect(s, &QAbstractSlider::actionTriggered, s,
                     [s, send](int action)
                     {
                         if (action != QAbstractSlider::SliderNoAction)
                             send(CodeOfAction(action), s->sliderPosition());
                     });
    QObject::connect(s, &QAbstractSlider::sliderReleased, s,
                     [s, send]
                     {
                         // The end of a drag is reported in three steps: the final position, the
                         // end of scrolling, then the release of the mouse. A host that acts on
                         // EndScroll has the final position by then.
                         send(ScrollCode::ThumbPosition, s->sliderPosition());
                         send(ScrollCode::EndScroll, s->sliderPosition());
                         NotifyHost(s, Notify::ReleasedCapture);
                     });
}

// Centre wins when Centre and Right are both set; with neither, the text goes left. Without
// CentreVertically it goes to the top.
Qt::Alignment TextAlignment(StyleBits styles)
{
    Qt::Alignment a = Qt::AlignLeft;
    if (styles & style::Centre)
        a = Qt::AlignHCenter;
    else if (styles & style::Right)
        a = Qt::AlignRight;
    return a | ((styles & style::CentreVertically) ? Qt::AlignVCenter : Qt::AlignTop);
}

// The widget class each kind stands on, for checking what a creator made.
bool IsOfKind(QWidget* w, ControlKind kind, StyleBits styles)
{
    // Create casts a creator's widget to the kind's class and mostly uses the result without
    // testing it, so a mismatch has to be caught here. For Edit the Multiline bit decides which of
    // two unrelated classes is expected.
    switch (kind)
    {
    case ControlKind::Label:
    case ControlKind::Picture:
        return true; // a static may be any widget of the project's own (a lamp, a picture)
    case ControlKind::Edit:
        return (styles & style::Multiline) ? qobject_cast<QPlainTextEdit*>(w) != nullptr
                                           : qobject_cast<QLineEdit*>(w) != nullptr;
    case ControlKind::PushButton:
        return qobject_cast<QPushButton*>(w) != nullptr;
    case ControlKind::CheckBox:
        return qobject_cast<QCheckBox*>(w) != nullptr;
    case ControlKind::RadioButton:
        return qobject_cast<QRadioButton*>(w) != nullptr;
    case ControlKind::GroupBox:
        return qobject_cast<QGroupBox*>(w) != nullptr;
    case ControlKind::ComboBox:
        return qobject_cast<QComboBox*>(w) != nullptr;
    case ControlKind::ListBox:
        return qobject_cast<QListWidget*>(w) != nullptr;
    case ControlKind::ListView:
        return qobject_cast<ListView*>(w) != nullptr;
    case ControlKind::Spin:
        return qobject_cast<SpinButton*>(w) != nullptr;
    case ControlKind::Slider:
        return qobject_cast<QSlider*>(w) != nullptr;
    case ControlKind::ScrollBar:
        return qobject_cast<QScrollBar*>(w) != nullptr;
    }
    return false;
}

} // namespace

ControlHost* FindHost(const QWidget* w)
{
    // ControlHost is not a QObject, so dynamic_cast is needed in place of qobject_cast. The search
    // starts at the parent, so a host that is itself a control reports to the host outside it.
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* host = dynamic_cast<ControlHost*>(p))
            return host;
    return nullptr;
}

// The host runs before this returns and works on the caller's args, which is how an answer such as
// reject comes back.
bool NotifyHost(QWidget* w, Notify code, NotifyArgs& args)
{
    const int id = ControlId(w);
    ControlHost* host = FindHost(w);
    if (!host || id == kNoId)
        return false;
    host->NotifyFromControl(code, id, args);
    return true;
}

// The args live only for this call, so an answer from the host is dropped; callers that need one
// use the overload above.
bool NotifyHost(QWidget* w, Notify code, int value)
{
    NotifyArgs args;
    args.value = value;
    return NotifyHost(w, code, args);
}

void SetControlId(QWidget* w, int id)
{
    if (w)
        w->setProperty(kIdProperty, id);
}

// A widget that was never given an id has no such property and yields an invalid variant, which
// becomes kNoId.
int ControlId(const QWidget* w)
{
    if (!w)
        return kNoId;
    const QVariant v = w->property(kIdProperty);
    return v.isValid() ? v.toInt() : kNoId;
}

// Controls nested in another container are not found. When two children share an id, the first in
// child order is returned.
QWidget* FindControl(const QWidget* parent, int id)
{
    if (!parent || id == kNoId)
        return nullptr;
    for (QObject* o : parent->children())
    {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && ControlId(w) == id)
            return w;
    }
    return nullptr;
}

// Changing the text of an edit made by the factory emits textChanged, so the host gets EditChange
// for changes made by the program too.
void SetWindowText(QWidget* w, const QString& text)
{
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setPlainText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(text);
    else if (auto* c = qobject_cast<QComboBox*>(w))
    {
        if (c->isEditable())
            c->setEditText(text);
        else
        {
            // A fixed list can only show its own entries: the exact text is selected if present,
            // otherwise the selection stays as it is. The factory connects activated, which does
            // not fire here, so no SelChange follows.
            const int i = c->findText(text);
            if (i >= 0)
                c->setCurrentIndex(i);
        }
    }
    else if (w)
        w->setWindowTitle(text);
}

// Undoes the mapping of SetWindowText class by class. Other widgets give their window title, and
// null gives an empty string.
QString GetWindowText(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w))
        return p->toPlainText();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    return w ? w->windowTitle() : QString();
}

// --- SpinButton -----------------------------------------------------------------------------

SpinButton::SpinButton(QWidget* parent) : QWidget(parent)
{
    // Clicking the arrows leaves the keyboard focus where it was, typically in the buddy edit.
    setFocusPolicy(Qt::NoFocus);
}

// Pulls the current position into the new range: position 50 with a range of 0 to 10 becomes 10.
// Neither the host nor the buddy's text is told.
void SpinButton::SetRange(int lower, int upper)
{
    lower_ = lower;
    upper_ = upper;
    SetPos(pos_);
}

void SpinButton::SetPos(int pos)
{
    // The range may be reversed, but std::clamp needs its bounds in order. With the default range
    // of 100 to 0, SetPos(120) gives 100.
    const int lo = std::min(lower_, upper_);
    const int hi = std::max(lower_, upper_);
    pos_ = std::clamp(pos, lo, hi);
}

// Reads the style bits and this control's own geometry, so both must be set beforehand. The buddy
// is not owned, and null detaches it.
void SpinButton::SetBuddy(QWidget* buddy)
{
    // Without this the former buddy's arrow keys would still be filtered by this control.
    if (buddy_)
        buddy_->removeEventFilter(this);
    buddy_ = buddy;
    if (!buddy_)
        return;
    if (styles_ & style::ArrowKeys)
        buddy_->installEventFilter(this);
    if (styles_ & style::AlignRight)
    {
        // Take the right end of the buddy, which gives up that width.
        const QRect b = buddy_->geometry();
        // A buddy at x 10 with width 60 and a spin of width 16 give a buddy of width 44 and a spin
        // at x 54. The rectangle b is a copy, so the second line still uses the old width.
        const int w = std::max(1, width());
        buddy_->setGeometry(b.x(), b.y(), std::max(1, b.width() - w), b.height());
        setGeometry(b.x() + b.width() - w, b.y(), w, b.height());
    }
}

// Returning false leaves the decision to the host; a derived class returns true to decide by
// itself.
bool SpinButton::OnDeltaPos(int, bool&)
{
    return false;
}

// Asks for permission, moves by one, updates the buddy and then tells the host. The size of delta
// reaches OnDeltaPos and the host, but the position changes by one whatever its size.
void SpinButton::Step(int delta)
{
    if (delta == 0)
        return;
    bool reject = false;
    if (!OnDeltaPos(delta, reject))
    {
        // The host may set args.reject; without a host it keeps its initial value.
        NotifyArgs args;
        args.value = delta;
        NotifyHost(this, Notify::SpinDelta, args);
        reject = args.reject;
    }
    if (reject)
        return;
    // Up moves towards upper_. With a range of 100 to 0 the direction is -1, so an up step takes
    // 50 to 49.
    const int direction = upper_ >= lower_ ? 1 : -1;
    SetPos(pos_ + (delta > 0 ? direction : -direction));
    // Written before the VScroll below, so a host that reads the buddy in its handler sees the new
    // number.
    if ((styles_ & style::SetBuddyInt) && buddy_)
        SetWindowText(buddy_, QString::number(pos_));
    // Sent even when the position was already at its limit and did not change.
    NotifyArgs scroll;
    scroll.code = static_cast<int>(ScrollCode::ThumbPosition);
    scroll.value = pos_;
    NotifyHost(this, Notify::VScroll, scroll);
}

QSize SpinButton::sizeHint() const
{
    return QSize(16, 20);
}

void SpinButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // With an odd height the lower half takes the extra pixel: 21 is split into 10 and 11.
    const int half = height() / 2;
    QStyleOption opt;
    opt.initFrom(this);
    const QRect up(0, 0, width(), half);
    const QRect down(0, half, width(), height() - half);
    for (const auto& [r, element] : {std::pair{up, QStyle::PE_IndicatorArrowUp},
                                     std::pair{down, QStyle::PE_IndicatorArrowDown}})
    {
        QStyleOptionButton b;
        b.initFrom(this);
        b.rect = r;
        style()->drawControl(QStyle::CE_PushButtonBevel, &b, &p, this);
        opt.rect = r.adjusted(2, 1, -2, -1);
        style()->drawPrimitive(element, &opt, &p, this);
    }
}

// One press makes one step. Qt passes a double click on to this handler by default, so the second
// press of a quick pair counts as well.
void SpinButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    Step(event->position().y() < height() / 2.0 ? 1 : -1);
}

bool SpinButton::eventFilter(QObject* watched, QEvent* event)
{
    // The filter is on the buddy only when the ArrowKeys style was set. Consumed keys return true,
    // so the buddy does not act on them too.
    if (watched == buddy_ && event->type() == QEvent::KeyPress && isEnabled())
    {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down)
        {
            Step(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- ListView -------------------------------------------------------------------------------

ListView::ListView(QWidget* parent) : QTreeWidget(parent)
{
    // These settings make the tree look like a flat table in which whole rows are selected.
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    // A new QTreeWidget starts with one column; without this the first InsertColumn would add a
    // second.
    setColumnCount(0);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

// Qt appends the new column at the end, so the titles are collected and set again in the wanted
// order: X inserted at 1 into A, B gives A, X, B. Only titles shift; the texts of existing rows
// and the widths of other columns keep their index. Returns the clamped position.
int ListView::InsertColumn(int column, const QString& title, int width)
{
    QTreeWidgetItem* h = headerItem();
    const int count = columnCount();
    column = std::clamp(column, 0, count);
    QStringList titles;
    for (int c = 0; c < count; ++c)
        titles << h->text(c);
    titles.insert(column, title);
    setColumnCount(count + 1);
    setHeaderLabels(titles);
    // A column is never narrower than its title.
    const int titleWidth = header()->fontMetrics().horizontalAdvance(title) +
                           2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) +
                           kHeaderSlack;
    // An empty title keeps the requested width, which allows narrow columns without a heading. A
    // width of 40 under a title that needs 62 becomes 62.
    setColumnWidth(column, title.isEmpty() ? width : std::max(width, titleWidth));
    return column;
}

// A row beyond the end appends: row 1000 in a list of 3 is inserted at 3. Callers should pass the
// returned row to SetItemText. The tree takes ownership of the item.
int ListView::InsertItem(int row, const QString& text)
{
    row = std::clamp(row, 0, topLevelItemCount());
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    insertTopLevelItem(row, item);
    return row;
}

bool ListView::SetItemText(int row, int column, const QString& text)
{
    QTreeWidgetItem* item = topLevelItem(row);
    // Column 0 is accepted even before a column exists, in line with InsertItem, which writes its
    // text there.
    if (!item || column < 0 || column >= std::max(1, columnCount()))
        return false;
    item->setText(column, text);
    return true;
}

QString ListView::GetItemText(int row, int column) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

int ListView::GetItemCount() const
{
    return topLevelItemCount();
}

void ListView::DeleteAllItems()
{
    clear();
}

std::vector<int> ListView::GetSelectedRows() const
{
    std::vector<int> rows;
    for (int r = 0; r < topLevelItemCount(); ++r)
        if (topLevelItem(r)->isSelected())
            rows.push_back(r);
    return rows;
}

// A row that does not exist is ignored.
void ListView::SetItemSelected(int row, bool selected)
{
    if (QTreeWidgetItem* item = topLevelItem(row))
        item->setSelected(selected);
}

int ListView::GetTopIndex() const
{
    // Viewport coordinates start below the header, so a point one pixel inside hits the topmost
    // visible row. An empty list gives 0.
    const QModelIndex top = indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

int ListView::GetCountPerPage() const
{
    // Row heights are uniform, so the first row stands for the rest. An empty list is estimated
    // from the font.
    int h = topLevelItemCount() > 0 ? rowHeight(model()->index(0, 0)) : 0;
    if (h <= 0)
        h = fontMetrics().height() + 2;
    // Partly visible rows are not counted: a viewport of 205 pixels with rows of 20 gives 10. The
    // result is at least 1, so callers can divide by it.
    return std::max(1, viewport()->height() / h);
}

int ListView::HitTest(const QPoint& viewportPoint) const
{
    const QModelIndex i = indexAt(viewportPoint);
    return i.isValid() ? i.row() : -1;
}

// Rows are set apart by alternating background colours.
void ListView::SetGridLines(bool on)
{
    gridLines_ = on;
    setAlternatingRowColors(on);
}

bool ListView::viewportEvent(QEvent* event)
{
    // The base class goes first, so the selection is up to date when the host is told.
    const bool result = QTreeWidget::viewportEvent(event);
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick)
    {
        auto* me = static_cast<QMouseEvent*>(event);
        // A click below the last row is reported too, with row -1. A double click reaches the host
        // as ListClick, ListDoubleClick and another ListClick, because Qt sends a release after
        // each press.
        const int row = HitTest(me->position().toPoint());
        NotifyHost(this,
                   event->type() == QEvent::MouseButtonDblClick ? Notify::ListDoubleClick
                                                                : Notify::ListClick,
                   row);
    }
    return result;
}

// --- ControlFactory -------------------------------------------------------------------------

ControlFactory::ControlFactory(QWidget* parent) : parent_(parent) {}

// Sets up the widget by kind, then gives it id, place and state. Template text is set before the
// signals are connected and before the id exists, so building a control sends the host no
// notification of it.
QWidget* ControlFactory::Create(const ControlTemplate& c, const QRect& pixels,
                                const Creator& creator)
{
    if (!parent_)
        return nullptr;
    const StyleBits s = c.styles;
    const QString text = QString::fromUtf8(c.text ? c.text : "");
    QWidget* w = creator ? creator(parent_) : nullptr;
    // The rejected widget has been handed to nobody else, so it is deleted here.
    if (w && !IsOfKind(w, c.kind, s))
    {
        delete w;
        return nullptr;
    }
    // A control of another kind with Group ends the current radio group; radios handle their own
    // Group bit below.
    if (c.kind != ControlKind::RadioButton && (s & style::Group))
        radioGroup_ = nullptr;

    switch (c.kind)
    {
    case ControlKind::Label:
    case ControlKind::Picture:
    {
        // A creator may supply a widget that is not a QLabel. Then l is null, the label settings
        // are skipped and only the common steps at the end apply.
        auto* l = w ? qobject_cast<QLabel*>(w) : new QLabel(parent_);
        if (!w)
            w = l;
        if (l)
        {
            // Otherwise Qt could take template text that looks like markup for rich text.
            l->setTextFormat(Qt::PlainText);
            l->setText(text);
            l->setAlignment(TextAlignment(s));
            l->setWordWrap(!(s & style::NoWordWrap) && c.kind == ControlKind::Label);
            if (s & (style::Border | style::ClientEdge))
                l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        }
        break;
    }
    case ControlKind::Edit:
    {
        if (s & style::Multiline)
        {
            auto* e = w ? qobject_cast<QPlainTextEdit*>(w) : new QPlainTextEdit(parent_);
            w = e;
            e->setPlainText(text);
            e->setReadOnly(s & style::ReadOnly);
            e->setLineWrapMode((s & style::AutoHScroll) || (s & style::HScroll)
                                   ? QPlainTextEdit::NoWrap
                                   : QPlainTextEdit::WidgetWidth);
            e->setVerticalScrollBarPolicy((s & style::VScroll) ? Qt::ScrollBarAlwaysOn
                                                               : Qt::ScrollBarAsNeeded);
            e->setHorizontalScrollBarPolicy((s & style::HScroll) ? Qt::ScrollBarAlwaysOn
                                                                 : Qt::ScrollBarAsNeeded);
            if (!(s & (style::Border | style::ClientEdge)))
                e->setFrameStyle(QFrame::NoFrame);
            // The edit is also the context object, so the connection ends with it and the captured
            // pointer is not used afterwards.
            QObject::connect(e, &QPlainTextEdit::textChanged, e,
                             [e] { NotifyHost(e, Notify::EditChange); });
        }
        else
        {
            auto* e = w ? qobject_cast<QLineEdit*>(w) : new QLineEdit(parent_);
            w = e;
            e->setText(text);
            e->setReadOnly(s & style::ReadOnly);
            // A single line is centred vertically whatever the styles say, so only the horizontal
            // part of TextAlignment is kept.
            e->setAlignment((TextAlignment(s) & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
            e->setFrame(s & (style::Border | style::ClientEdge));
            if (s & style::Password)
                e->setEchoMode(QLineEdit::Password);
            // The validator restricts typing to digits and allows an empty field. Text set by the
            // program is not checked by it.
            if (s & style::Number)
                e->setValidator(new QRegularExpressionValidator(
                    QRegularExpression(QStringLiteral("[0-9]*")), e));
            QObject::connect(e, &QLineEdit::textChanged, e,
                             [e] { NotifyHost(e, Notify::EditChange); });
        }
        new FocusNotifier(w);
        break;
    }
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
    {
        QAbstractButton* b = w ? qobject_cast<QAbstractButton*>(w) : nullptr;
        if (!b)
        {
            if (c.kind == ControlKind::CheckBox)
                b = new QCheckBox(parent_);
            else if (c.kind == ControlKind::RadioButton)
                b = new QRadioButton(parent_);
            else
                b = new QPushButton(parent_);
        }
        w = b;
        b->setText(text);
        if (auto* pb = qobject_cast<QPushButton*>(b))
        {
            pb->setAutoDefault(true);
            pb->setDefault(s & style::DefaultButton);
        }
        if (c.kind == ControlKind::RadioButton)
        {
            // A radio without Group also starts a group when none is open. With radios A (Group)
            // and B, an edit and a radio C, C joins A and B unless the edit carries Group.
            if ((s & style::Group) || !radioGroup_)
            {
                radioGroup_ = new QButtonGroup(parent_);
                radioGroup_->setExclusive(true);
            }
            // Exclusivity is left to the button group; Qt's automatic rule would tie together
            // sibling radios of one parent.
            b->setAutoExclusive(false);
            radioGroup_->addButton(b);
        }
        // A click that changes the state sends CheckChange first and then Command. A state set by
        // the program sends only CheckChange, and choosing a radio also reports 0 for the one it
        // switches off.
        QObject::connect(b, &QAbstractButton::clicked, b, [b] { NotifyHost(b, Notify::Command); });
        if (c.kind != ControlKind::PushButton)
            QObject::connect(b, &QAbstractButton::toggled, b,
                             [b](bool on) { NotifyHost(b, Notify::CheckChange, on ? 1 : 0); });
        break;
    }
    case ControlKind::GroupBox:
    {
        auto* g = w ? qobject_cast<QGroupBox*>(w) : new QGroupBox(parent_);
        w = g;
        g->setTitle(text);
        break;
    }
    case ControlKind::ComboBox:
    {
        auto* cb = w ? qobject_cast<QComboBox*>(w) : new QComboBox(parent_);
        w = cb;
        cb->setEditable(s & style::DropDown);
        if (s & style::Sort)
            cb->setInsertPolicy(QComboBox::InsertAlphabetically);
        // Fires for choices of the user only, not when the program changes the index.
        QObject::connect(cb, &QComboBox::activated, cb,
                         [cb](int index) { NotifyHost(cb, Notify::SelChange, index); });
        if (cb->isEditable())
            QObject::connect(cb, &QComboBox::editTextChanged, cb,
                             [cb] { NotifyHost(cb, Notify::EditChange); });
        new FocusNotifier(cb);
        break;
    }
    case ControlKind::ListBox:
    {
        auto* lb = w ? qobject_cast<QListWidget*>(w) : new QListWidget(parent_);
        w = lb;
        lb->setSelectionMode((s & style::MultipleSelection) ? QAbstractItemView::ExtendedSelection
                                                            : QAbstractItemView::SingleSelection);
        if (s & style::Sort)
            lb->setSortingEnabled(true);
        // Also fires when the program changes the selection. The value is the current row, which
        // can be -1 and, with multiple selection, need not be a selected one.
        QObject::connect(lb, &QListWidget::itemSelectionChanged, lb,
                         [lb] { NotifyHost(lb, Notify::SelChange, lb->currentRow()); });
        QObject::connect(lb, &QListWidget::itemClicked, lb,
                         [lb](QListWidgetItem* item)
                         { NotifyHost(lb, Notify::ListClick, lb->row(item)); });
        new FocusNotifier(lb);
        break;
    }
    case ControlKind::ListView:
    {
        auto* lv = w ? qobject_cast<ListView*>(w) : new ListView(parent_);
        w = lv;
        lv->setHeaderHidden(!(s & style::Report));
        lv->header()->setSectionsClickable(!(s & style::NoSortHeader));
        lv->setSelectionMode((s & style::SingleSelection) ? QAbstractItemView::SingleSelection
                                                          : QAbstractItemView::ExtendedSelection);
        new FocusNotifier(lv);
        break;
    }
    case ControlKind::Spin:
    {
        auto* sp = w ? qobject_cast<SpinButton*>(w) : new SpinButton(parent_);
        w = sp;
        // Must precede the SetBuddy call below, which reads these bits.
        sp->SetStyles(s);
        break;
    }
    case ControlKind::Slider:
    {
        auto* sl = w ? qobject_cast<QSlider*>(w) : new QSlider(parent_);
        w = sl;
        sl->setOrientation((s & style::Vertical) ? Qt::Vertical : Qt::Horizontal);
        sl->setTickPosition((s & style::NoTicks) ? QSlider::NoTicks : QSlider::TicksBelow);
        WireSlider(sl, s & style::Vertical);
        break;
    }
    case ControlKind::ScrollBar:
    {
        auto* sb = w ? qobject_cast<QScrollBar*>(w) : new QScrollBar(parent_);
        w = sb;
        sb->setOrientation((s & style::Vertical) ? Qt::Vertical : Qt::Horizontal);
        WireSlider(sb, s & style::Vertical);
        break;
    }
    }
    if (!w)
        return nullptr;
    // Host lookup and FindControl depend on the parent chain, so a creator's widget is moved under
    // this parent. Qt hides a widget on reparenting; the setVisible call below settles that.
    if (w->parentWidget() != parent_)
        w->setParent(parent_);
    SetControlId(w, c.id);

    // A combo template of height 120 with a size hint of 24 becomes 24 high; a smaller template
    // height is kept.
    QRect r = pixels;
    if (c.kind == ControlKind::ComboBox)
    {
        // The template's height includes the dropped list; the field is as high as the font says.
        r.setHeight(std::min(r.height(), w->sizeHint().height()));
    }
    w->setGeometry(r);
    w->setEnabled(!(s & style::Disabled));
    // Replaces the widget's own focus policy, including the NoFocus of a spin button. Without
    // TabStop that policy stays.
    if (s & style::TabStop)
        w->setFocusPolicy(Qt::StrongFocus);
    if (c.kind == ControlKind::GroupBox)
        w->lower(); // a frame stays behind the controls it surrounds
    // Comes after setGeometry because SetBuddy uses the spin's width and may move it to the
    // buddy's right end. IsOfKind has vouched for the class of a creator's widget, so the static
    // cast holds.
    if (c.kind == ControlKind::Spin && (s & style::AutoBuddy) && previous_)
        static_cast<SpinButton*>(w)->SetBuddy(previous_);
    w->setVisible(!(s & style::Hidden));
    // The next spin with AutoBuddy attaches to this control, so the template must list a buddy
    // directly before its spin. A failed Create leaves the earlier control in place.
    previous_ = w;
    return w;
}

} // namespace ui
