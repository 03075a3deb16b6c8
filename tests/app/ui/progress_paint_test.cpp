// Long work shows its progress: while a log is opened or exported, which runs without the
// event loop, the status bar's message pane is painted with the progress texts.
#include "AppShellFixture.h"

#include <QEvent>
#include <QLabel>

#include "app/ui/MainFrame.h"
#include "logdata/FileStructDataHeader.h"

using namespace shell_test;

namespace
{

// The texts that a label showed whenever it was painted while the work still ran (until the
// work's end is seen).
class PaintedTexts : public QObject
{
public:
    PaintedTexts(QLabel* label, std::function<bool()> workEnded)
        : m_label(label), m_workEnded(std::move(workEnded))
    {
        label->installEventFilter(this);
    }
    ~PaintedTexts() override { m_label->removeEventFilter(this); }
    const std::vector<QString>& Texts() const { return m_texts; }
    void Clear() { m_texts.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_label && event->type() == QEvent::Paint && !m_workEnded())
            m_texts.push_back(m_label->text());
        return false;
    }

private:
    QLabel* m_label;
    std::function<bool()> m_workEnded;
    std::vector<QString> m_texts;
};

class ProgressPaintTest : public AppShellTest
{
protected:
    // A log of one meter with `frames` frames of seven channels: enough rows that reading,
    // feeding and exporting each report progress more than once.
    void WriteLog(const std::string& path, std::uint32_t frames)
    {
        CLogFileHolder holder;
        ASSERT_EQ(holder.CreateHeader(), 1);
        CFileStruct_DeviceRecord* d = holder.CreateDeviceRecord(4);
        ASSERT_NE(d, nullptr);
        d->SetComPort(7);
        ASSERT_EQ(holder.Header()->DeviceTemplateHeader()->AddDevice(d), 1);
        ASSERT_EQ(holder.CreateDefaultScreens(1), 1);
        CFileStruct_DataHeader* data = holder.Header()->DataHeader();
        data->SetSampleType(kTypeSingleValue);
        data->SetSampleSize(SingleValueRecord::kSize);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(frames) * 7 *
                                        SingleValueRecord::kSize);
        for (std::uint32_t f = 0; f < frames; ++f)
            for (int k = 0; k < 7; ++k)
            {
                SingleValueRecord r;
                r.time = f * 14 + static_cast<std::uint32_t>(k);
                r.parameterId = d->GetParameter(k)->ParameterId();
                r.value = static_cast<float>((f + k) % 50);
                r.ToBytes(bytes.data() + (static_cast<std::size_t>(f) * 7 + k) *
                                             SingleValueRecord::kSize);
            }
        ASSERT_EQ(data->AppendSamples(bytes.data(), frames * 7, 0), 1);
        ASSERT_EQ(WriteLogFile(*holder.Header(), path), 1);
    }

    // Whether one of the texts is a progress text ("n% " and the string) of the string id.
    static bool HasProgressText(const std::vector<QString>& texts, unsigned id)
    {
        const QString name = Text(id);
        for (const QString& t : texts)
        {
            const qsizetype percent = t.indexOf(QStringLiteral("% "));
            if (percent > 0 && t.mid(percent + 2) == name)
                return true;
        }
        return false;
    }
};

TEST_F(ProgressPaintTest, OpenAndExportPaintTheirProgressIntoTheStatusBarWhileTheyRun)
{
    const std::string log = m_dir.File("long.vmr");
    WriteLog(log, 20000);
    ASSERT_EQ(Start(), 1);
    CMainFrame* frame = m_app->GetMainWindow();
    ASSERT_NE(frame, nullptr);
    QLabel* pane = frame->Pane(0);
    ASSERT_NE(pane, nullptr);
    WaitFor([] { return false; }, 100); // the start-up's own paints
    // The open's work ends when its command returns (it processes no events); the export's
    // when it reports the rows written, before its dialog's event loop runs again.
    auto exportReported = [&]
    {
        for (const QString& shown : Shown())
            if (shown.contains(Text(23338).mid(3)))
                return true;
        return false;
    };
    PaintedTexts painted(pane, exportReported);
    struct Case
    {
        const char* what;
        std::function<void()> run;
        std::vector<unsigned> progressIds;
    };
    const std::string csv = m_dir.File("long.csv");
    const std::vector<Case> cases = {
        {"open",
         [&]
         {
             m_chosenFiles = {Q(log)};
             EXPECT_TRUE(frame->OnCommand(57601));
         },
         {23501, 23502}},
        {"export",
         [&]
         {
             m_driver = [&](ui::Dialog& d)
             {
                 d.SetDlgItemText(22801, Q(csv));
                 d.SendCommand(ui::IDOK);
             };
             EXPECT_TRUE(frame->OnCommand(2181));
             m_driver = nullptr;
         },
         {29041}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        painted.Clear();
        c.run();
        for (const unsigned id : c.progressIds)
            EXPECT_TRUE(HasProgressText(painted.Texts(), id))
                << "no paint showed the progress of " << Text(id).toStdString();
    }
    EXPECT_EQ(View()->SampleTable().GetRowCount(), 20000u);
    EXPECT_TRUE(std::filesystem::exists(csv));
}

} // namespace
