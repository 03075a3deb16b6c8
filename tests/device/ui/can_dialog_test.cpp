/*
 * A simulated CAN device on a simulated port is opened in the real dialog, and a driver callback
 * plays the user while DoModal runs. CanRig prepares the device's 256-byte block and the one-entry
 * device list, then the dialog reads the block, shows it and writes it back on OK. The driver must
 * be installed before DoModal, because that call does not return until the dialog has ended.
 * Callbacks store what they see in locals, which are compared afterwards with the block, the write
 * count and the recorded message boxes.
 */
#include "DialogDriving.h"
#include "common/ui/CFEdit.h"
#include "device/PortHolder.h"
#include "device/SerialPort_Velmarist.h"
#include "device/ui/CDialog_CAN.h"
#include "logdata/FileStructDevice.h"
#include "logdata/FileStructHeaders.h"
#include "res/dialogs/DeviceDialogTemplates.h"
#include "sim/DeviceSimulator.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace device_ui_test;

namespace
{

// A CAN device of a type on a simulated port, connected in a one-device list.
struct CanRig
{
    // Declared before the list and so destroyed after it: the record with its port goes while the
    // simulator at the other end still exists.
    sim::DeviceSimulator device;
    CFileStruct_DeviceTemplateHeader list;
    int com;

    // The same type goes to the simulator and to the record, so both ends agree. The record has no
    // port holder until Connect runs, a state that the "not connected" case uses.
    CanRig(int type, int comNumber) : device(type), com(comNumber)
    {
        list.CreateDevices(1);
        list.GetDevice(0)->SetTypeCode(type);
    }
    // Block bytes 23 to 27 and a byte elsewhere that the dialog must keep.
    void SetBlock(std::array<std::uint8_t, 5> can)
    {
        device.WithState(
            [&](sim::DeviceState& s)
            {
                // Byte 23 is the identifier kind (0 standard, otherwise extended), 24 and 25 are
                // the identifier with the high byte first, 26 is the index in the speed list and
                // 27 the rate. Thus {0, 0x01, 0x23, 2, 50} opens as standard "0123", speed entry
                // 2, rate "50".
                std::copy(can.begin(), can.end(), s.config.begin() + 23);
                // Two marker values outside the CAN bytes. They show whether a write sends back
                // the rest of the block as it was read.
                s.config[5] = 0x5C;
                s.config[200] = 0xA7;
            });
    }
    bool Connect()
    {
        // The simulator has to be on the port before Reopen is called further down, which must
        // find something to open.
        if (!device.Attach(com))
            return false;
        auto* holder = new PortHolder;
        holder->port = new SerialPort_Velmarist("COM" + std::to_string(com));
        holder->deviceType = list.GetDevice(0)->TypeCode();
        // The record gets the holder before the port is opened, so a failed Reopen leaves the
        // holder with the record and there is nothing to delete here.
        list.GetDevice(0)->SetPortHolder(holder);
        return holder->port->Reopen() == 1;
    }
    std::array<std::uint8_t, 256> Block()
    {
        // Handed out by value: the caller compares a snapshot, which later activity of the device
        // cannot change.
        return device.WithState([](sim::DeviceState& s) { return s.config; });
    }
    int Writes()
    {
        return device.WithState([](sim::DeviceState& s) { return s.configWrites; });
    }
};

// What the callback saw in the open dialog. The speed starts at -2 because -1 is a real answer, an
// empty selection in the combo; driven stays false if the callback never ran.
struct Opened
{
    bool driven = false;
    QString id, rate;
    int speed = -2;
    bool standard = false, extended = false, rateReadOnly = false;
};

// Meant for use inside a driver callback, while the controls show what the user would see.
Opened ReadControls(ui::Dialog& dlg)
{
    Opened o;
    o.driven = true;
    o.id = dlg.GetDlgItemText(1936);
    o.rate = dlg.GetDlgItemText(1937);
    o.speed = dlg.Item<QComboBox>(1938)->currentIndex();
    o.standard = dlg.IsDlgButtonChecked(1954);
    o.extended = dlg.IsDlgButtonChecked(1955);
    o.rateReadOnly = dlg.Item<QLineEdit>(1937)->isReadOnly();
    return o;
}

TEST(CanDialog, OpensWithTheDevicesSettings)
{
    struct Case
    {
        int type;
        std::array<std::uint8_t, 5> block;
        const char* id;
        const char* rate;
        int speed;
        bool extended, readOnly;
    };
    // The identifier is shown as four hex digits with leading zeros: bytes 0x00 and 0x0F give
    // "000F". The third case has 3 in the kind byte and still opens as extended, so the dialog
    // must not test for 1 alone. Type 14 is the one whose rate is locked.
    const Case cases[] = {
        {14, {0, 0x01, 0x23, 2, 50}, "0123", "50", 2, false, true},
        {15, {1, 0x7A, 0xBC, 0, 250}, "7ABC", "250", 0, true, false},
        {13, {3, 0x00, 0x0F, 3, 1}, "000F", "1", 3, true, false},
    };
    int com = 90;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // Each case takes the next COM number, so no case meets a port left from the one before.
        CanRig rig(c.type, com++);
        rig.SetBlock(c.block);
        ASSERT_TRUE(rig.Connect());
        // Both locals stand before the driver, whose callback writes into them by reference, and
        // so outlive it.
        Opened o;
        QImage snapshot;
        ScopedDriver driver(
            [&](ui::Dialog& dlg)
            {
                o = ReadControls(dlg);
                snapshot = dlg.grab().toImage();
                Click(dlg, ui::IDCANCEL);
            });
        CDialog_CAN dlg;
        dlg.m_DeviceList = &rig.list;
        dlg.m_DeviceIndex = 0;
        EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
        // A dialog that gives up at once also returns IDCANCEL. Without this check the defaults of
        // Opened would be compared as if they had been read.
        ASSERT_TRUE(o.driven);
        EXPECT_EQ(o.id, QString::fromUtf8(c.id));
        EXPECT_EQ(o.rate, QString::fromUtf8(c.rate));
        EXPECT_EQ(o.speed, c.speed);
        EXPECT_EQ(o.extended, c.extended);
        EXPECT_EQ(o.standard, !c.extended);
        EXPECT_EQ(o.rateReadOnly, c.readOnly);
        EXPECT_EQ(rig.Writes(), 0);
        // The simulator handles the exit byte in its own time, so the state is waited for instead
        // of being read once.
        EXPECT_TRUE(
            rig.device.WaitFor([](const sim::DeviceState& s) { return s.streaming; }, 10000))
            << "the exit byte follows the read";
        if (c.type == 14)
        {
            EXPECT_TRUE(snapshot.save(SnapshotPath(QStringLiteral("can_dialog.png"))));
        }
    }
}

// One attempt of the user: the identifier kind, both texts and the string id of the message that
// OK should bring.
struct Entry
{
    bool extended;
    const char* id;
    const char* rate;
    unsigned message; // 0: accepted
};

// Types the entries in turn, each followed by OK, in one dialog.
int RunEntries(CanRig& rig, const std::vector<Entry>& entries, int speed,
               ui::MessageBoxRecorder& boxes, std::vector<std::vector<unsigned>>& shownPerEntry)
{
    ScopedDriver driver(
        [&](ui::Dialog& dlg)
        {
            // -2 leaves the selection as the dialog opened it, while -1 is passed on and clears
            // it.
            if (speed >= -1)
                dlg.Item<QComboBox>(1938)->setCurrentIndex(speed);
            for (const Entry& e : entries)
            {
                // Emptied before each entry, so that the ids stored below belong to this entry
                // alone.
                boxes.Clear();
                Click(dlg, e.extended ? 1955 : 1954);
                dlg.SetDlgItemText(1936, QString::fromUtf8(e.id));
                dlg.SetDlgItemText(1937, QString::fromUtf8(e.rate));
                Click(dlg, ui::IDOK);
                // An accepted entry also adds an element, an empty one, which keeps the result in
                // step with the entries.
                shownPerEntry.push_back(ShownIds(boxes));
                // OK closes the dialog once an entry is accepted, and the remaining entries have
                // no dialog to go to. The caller notices an entry accepted too early by the
                // shorter result.
                if (!dlg.isVisible())
                    break;
            }
        });
    CDialog_CAN dlg;
    dlg.m_DeviceList = &rig.list;
    dlg.m_DeviceIndex = 0;
    // If all entries were refused, the callback returns with the dialog still open; the caller
    // expects IDCANCEL then.
    return dlg.DoModal();
}

TEST(CanDialog, RejectsIdentifiersAndRatesOutOfRangeAndWritesValidOnes)
{
    struct Case
    {
        const char* name;
        std::vector<Entry> entries;
        int result;
        std::array<std::uint8_t, 5> written; // bytes 23-27 after an accepted entry
    };
    // The values sit on both sides of the limits: a standard identifier ends at 07FF (2047), so
    // 0800 fails; an extended one ends at 7FFF; the rate runs from 1 to 250. Message 2708 belongs
    // to the identifier and 2707 to the rate. Hex digits may be lower case. In the last case the
    // expected bytes are the starting ones, since nothing may be written.
    const Case cases[] = {
        {"standard: 07FF accepted after the rejects",
         {{false, "0800", "10", 2708},
          {false, "12G4", "10", 2708},
          {false, "", "10", 2708},
          {false, "07FF", "0", 2707},
          {false, "07FF", "251", 2707},
          {false, "07FF", "12x", 2707},
          {false, "07FF", " ", 2707},
          {false, "07FF", "250", 0}},
         ui::IDOK,
         {0, 0x07, 0xFF, 1, 250}},
        {"extended: 7FFF accepted, 8000 not",
         {{true, "8000", "10", 2708}, {true, "-1", "10", 2708}, {true, "7fff", "1", 0}},
         ui::IDOK,
         {1, 0x7F, 0xFF, 1, 1}},
        {"only rejects", {{false, "FFFF", "20", 2708}}, ui::IDCANCEL, {2, 0x11, 0x22, 1, 33}},
    };
    int com = 100;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CanRig rig(13, com++);
        // The kind byte starts at 2, a value the dialog does not write itself: after OK it must be
        // 0 or 1, and after mere rejects still 2.
        rig.SetBlock({2, 0x11, 0x22, 1, 33});
        ASSERT_TRUE(rig.Connect());
        ui::MessageBoxRecorder boxes;
        std::vector<std::vector<unsigned>> shown;
        // The speed is not touched, so byte 26 must keep its 1 in all three cases.
        EXPECT_EQ(RunEntries(rig, c.entries, -2, boxes, shown), c.result);
        // Stops here on a length mismatch, as the loop below indexes both lists with the same i.
        ASSERT_EQ(shown.size(), c.entries.size());
        for (std::size_t i = 0; i < shown.size(); ++i)
        {
            // Comparing whole lists demands exactly one message for a refused entry and none for
            // an accepted one.
            const std::vector<unsigned> expected = c.entries[i].message
                                                       ? std::vector<unsigned>{c.entries[i].message}
                                                       : std::vector<unsigned>{};
            EXPECT_EQ(shown[i], expected) << c.entries[i].id << " / " << c.entries[i].rate;
        }
        const auto block = rig.Block();
        EXPECT_TRUE(std::equal(c.written.begin(), c.written.end(), block.begin() + 23));
        EXPECT_EQ(block[5], 0x5C);
        EXPECT_EQ(block[200], 0xA7);
        // The record's own copy of the block follows a successful write: all 256 bytes equal the
        // device's, or it stays empty.
        const std::vector<std::uint8_t>& kept = rig.list.GetDevice(0)->ConfigBlock();
        if (c.result == ui::IDOK)
        {
            EXPECT_EQ(rig.Writes(), 1);
            ASSERT_EQ(kept.size(), 256u);
            EXPECT_TRUE(std::equal(kept.begin(), kept.end(), block.begin()));
        }
        else
        {
            EXPECT_EQ(rig.Writes(), 0);
            EXPECT_TRUE(kept.empty());
        }
    }
}

TEST(CanDialog, SpeedBeyondTheListIsWrittenAs255)
{
    CanRig rig(13, 110);
    // Speed 9 has no entry in the combo. The identifier 005A and the rate 10 are valid, so OK goes
    // through without the user changing anything.
    rig.SetBlock({0, 0x00, 0x5A, 9, 10});
    ASSERT_TRUE(rig.Connect());
    ui::MessageBoxRecorder boxes;
    std::vector<std::vector<unsigned>> shown;
    int speedAtOpening = -2;
    {
        ScopedDriver driver(
            [&](ui::Dialog& dlg)
            {
                speedAtOpening = dlg.Item<QComboBox>(1938)->currentIndex();
                Click(dlg, ui::IDOK);
            });
        CDialog_CAN dlg;
        dlg.m_DeviceList = &rig.list;
        dlg.m_DeviceIndex = 0;
        EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    }
    EXPECT_EQ(speedAtOpening, -1);
    // The empty selection, -1, becomes 255 when stored in one byte; the original 9 is not kept.
    EXPECT_EQ(rig.Block()[26], 255);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST(CanDialog, DefaultsByDeviceTypeAreShownNotSent)
{
    struct Case
    {
        int type;
        const char* id;
        const char* rate;
        bool readOnly;
    };
    const Case cases[] = {
        {14, "004B", "125", true}, {15, "004C", "100", false}, {3, "005A", "10", false}};
    int com = 120;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        CanRig rig(c.type, com++);
        // Extended, 1234, speed 3 and rate 77 differ from the defaults of all three types, so the
        // values read later can only come from the button.
        rig.SetBlock({1, 0x12, 0x34, 3, 77});
        ASSERT_TRUE(rig.Connect());
        Opened o;
        ScopedDriver driver(
            [&](ui::Dialog& dlg)
            {
                // The defaults button changes the controls alone. They are read before Cancel, and
                // the write count must remain 0.
                Click(dlg, 1939);
                o = ReadControls(dlg);
                Click(dlg, ui::IDCANCEL);
            });
        CDialog_CAN dlg;
        dlg.m_DeviceList = &rig.list;
        dlg.m_DeviceIndex = 0;
        EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
        EXPECT_EQ(o.id, QString::fromUtf8(c.id));
        EXPECT_EQ(o.rate, QString::fromUtf8(c.rate));
        EXPECT_EQ(o.speed, 1);
        EXPECT_TRUE(o.standard);
        EXPECT_FALSE(o.extended);
        EXPECT_EQ(o.rateReadOnly, c.readOnly);
        EXPECT_EQ(rig.Writes(), 0);
    }
}

TEST(CanDialog, MissingDeviceOrSilentDeviceCancelsAtOnce)
{
    struct Case
    {
        const char* name;
        int index;
        bool connect;
        bool keepStreaming;
    };
    const Case cases[] = {
        {"index beyond the list", 1, true, false},
        {"not connected", 0, false, false},
        {"device does not stop its stream", 0, true, true},
    };
    int com = 130;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CanRig rig(13, com++);
        // Set before the dialog starts, because it is the first contact at opening that has to
        // fail.
        rig.device.WithState([&](sim::DeviceState& s) { s.keepStreaming = c.keepStreaming; });
        if (c.connect)
        {
            ASSERT_TRUE(rig.Connect());
        }
        // The return value cannot tell an early end from an open dialog that was cancelled; this
        // flag can.
        bool driven = false;
        ScopedDriver driver([&](ui::Dialog&) { driven = true; });
        CDialog_CAN dlg;
        dlg.m_DeviceList = &rig.list;
        dlg.m_DeviceIndex = c.index;
        EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
        EXPECT_FALSE(driven) << "the dialog ends before anyone could use it";
    }
}

TEST(CanDialog, RefusedWriteShowsTheDeviceErrorAndKeepsTheRecord)
{
    CanRig rig(13, 140);
    rig.SetBlock({0, 0x01, 0x00, 1, 20});
    ASSERT_TRUE(rig.Connect());
    ui::MessageBoxRecorder boxes;
    bool stayed = false;
    ScopedDriver driver(
        [&](ui::Dialog& dlg)
        {
            // Switched on after the dialog has opened, so the opening read still succeeds and the
            // write on OK is what fails.
            rig.device.WithState([](sim::DeviceState& s) { s.wrongAnswers = true; });
            Click(dlg, ui::IDOK);
            stayed = dlg.isVisible();
            Click(dlg, ui::IDCANCEL);
        });
    CDialog_CAN dlg;
    dlg.m_DeviceList = &rig.list;
    dlg.m_DeviceIndex = 0;
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    EXPECT_TRUE(stayed);
    // Checked with ASSERT since the next line takes the first element.
    ASSERT_EQ(ShownIds(boxes), std::vector<unsigned>{2660});
    EXPECT_EQ(boxes.Shown()[0].icon, ui::MsgIcon::Exclamation);
    EXPECT_TRUE(rig.list.GetDevice(0)->ConfigBlock().empty());
}

// Dialog units worked out here from the font's own figures, apart from the layer's code.
struct ExpectedUnits
{
    // Pixels for the average character width and the character height of the font, the base of
    // dialog units.
    double x, y;
    explicit ExpectedUnits(const QFont& f)
    {
        QFontMetrics fm(f);
        // Dividing the width of 52 letters by 26 gives twice the average, and adding 1 before
        // halving rounds it: 338 pixels give 13, then 14 / 2 = 7. The divisions are integer ones
        // on purpose of that rounding, although x is a double.
        const int letters = fm.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        x = ((letters / 26) + 1) / 2;
        y = fm.height();
    }
    // Four horizontal units make one character width, eight vertical ones a character height. With
    // x = 7, 50 units are 87.5 pixels and round to 88.
    int X(int du) const { return static_cast<int>(std::lround(du * x / 4.0)); }
    int Y(int du) const { return static_cast<int>(std::lround(du * y / 8.0)); }
};

TEST(CanDialog, ControlsStandWhereTheTemplateSays)
{
    CDialog_CAN dlg;
    // Build creates the controls without a modal loop, so neither a device nor a driver is needed
    // here.
    ASSERT_TRUE(dlg.Build());
    const ui::DialogTemplate& t = res::dialogs::CanTemplate();
    const ExpectedUnits u(dlg.font());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("CAN Bus Setup Window."));
    EXPECT_EQ(dlg.width(), u.X(t.cx));
    EXPECT_EQ(dlg.height(), u.Y(t.cy));
    EXPECT_NE(dlg.Item<CFEdit>(1936), nullptr);
    EXPECT_NE(dlg.Item<CFEdit>(1937), nullptr);
    for (int id : {1936, 1937, 1939, 1954, 1955, ui::IDOK, ui::IDCANCEL})
    {
        SCOPED_TRACE(id);
        const auto it = std::find_if(t.controls.begin(), t.controls.end(),
                                     [id](const ui::ControlTemplate& c) { return c.id == id; });
        ASSERT_NE(it, t.controls.end());
        QWidget* w = dlg.GetDlgItem(id);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->x(), u.X(it->x));
        EXPECT_EQ(w->y(), u.Y(it->y));
        // The far edge is compared, not the width, because each edge is rounded for itself. With x
        // = 7, a control at 2 units and 1 wide runs from pixel 4 to 5, while one unit alone would
        // round to 2.
        EXPECT_EQ(w->x() + w->width(), u.X(it->x + it->cx));
        EXPECT_EQ(w->y() + w->height(), u.Y(it->y + it->cy));
    }
    EXPECT_EQ(dlg.GetDlgItemText(1954), QStringLiteral("CAN Bus ID Standard"));
    EXPECT_EQ(dlg.GetDlgItemText(1939), QStringLiteral("CANwert"));
}

} // namespace
