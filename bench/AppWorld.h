#pragma once
// The application started for real in a world of its own for the GUI benchmarks: its settings
// file, configuration folder and lock folder in a temporary folder, offscreen, with message
// boxes recorded instead of shown and no dialog left waiting for a user.
#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <string>

#include "app/AppCore.h"
#include "app/ui/CVMRApp.h"
#include "app/ui/CVMRView.h"
#include "app/ui/MainFrame.h"
#include "app/ui/SettingsStoreQt.h"
#include "support_gui/PreferencesFile.h"
#include "HourLog.h"
#include "ui/Dialog.h"
#include "ui/MessageBox.h"
#include "ui/Shell.h"

namespace bench
{

inline QString Q(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Offscreen unless the caller's environment names a platform; numbers in the C locale.
inline void PrepareQt()
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// Counts the paint events that a widget receives.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~PaintCounter() override
    {
        if (m_widget)
            m_widget->removeEventFilter(this);
    }
    int Count() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint)
            ++m_count;
        return false;
    }

private:
    QWidget* m_widget;
    int m_count = 0;
};

// Processes events until the widget has been painted `after` times; false after 60 s.
inline bool PumpUntilPainted(const PaintCounter& counter, int after)
{
    const auto t0 = Clock::now();
    while (counter.Count() <= after)
    {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (Seconds(t0, Clock::now()) > 60)
            return false;
    }
    return true;
}

class AppWorld
{
public:
    AppWorld()
    {
        m_configDir = m_dir.File("config");
        std::filesystem::create_directories(m_configDir);
        m_prefs = test_support::QuietPreferences(m_configDir, m_dir.Path());
        // File choosers answer with the file the benchmark names next.
        ui::ShellServices shell;
        shell.chooseFile = [this](const ui::FileDialogRequest&) -> std::optional<QString>
        {
            if (m_chosen.isEmpty())
                return std::nullopt;
            return std::exchange(m_chosen, QString());
        };
        shell.openWithDesktop = [](const QString&) { return true; };
        m_oldShell = ui::SetShellServices(shell);
        // Whatever dialog opens is driven by the benchmark, or cancelled.
        m_oldDriver = ui::SetModalDriver(
            [this](ui::Dialog& dialog)
            {
                if (m_driver)
                    m_driver(dialog);
                else
                    dialog.EndDialog(ui::IDCANCEL);
            });
    }
    ~AppWorld()
    {
        if (m_app)
            m_app->ExitInstance();
        m_app.reset();
        ui::SetModalDriver(m_oldDriver);
        ui::SetShellServices(m_oldShell);
    }
    AppWorld(const AppWorld&) = delete;
    AppWorld& operator=(const AppWorld&) = delete;

    const TempFolder& Folder() const { return m_dir; }
    const std::string& ConfigDir() const { return m_configDir; }
    std::map<std::string, std::string>& Preferences() { return m_prefs; }
    void SetDriver(std::function<void(ui::Dialog&)> driver) { m_driver = std::move(driver); }
    // The file that the next file chooser answers with.
    void ChooseNext(const std::string& path) { m_chosen = Q(path); }

    // File > Open of path, as the menu runs it.
    void OpenThroughMenu(const std::string& path)
    {
        ChooseNext(path);
        m_app->OnCommand(kFileOpenCommand);
    }
    static constexpr int kFileOpenCommand = 57601;

    // Writes the preferences into the world's settings file.
    void WritePreferences()
    {
        test_support::WritePreferencesFile(Q(m_dir.File("settings.ini")), m_prefs);
    }

    // The application's options for a world in folder.
    static CVMRAppOptions OptionsFor(const std::string& folder)
    {
        CVMRAppOptions options;
        options.settingsFile = Q(folder + "/settings.ini");
        options.runtimeFolder = Q(folder);
        return options;
    }

    // Writes the preferences and starts the application; whether it started.
    bool Start()
    {
        WritePreferences();
        m_app = std::make_unique<CVMRApp>(QStringList{QStringLiteral("vmr")},
                                          OptionsFor(m_dir.Path()), &m_core);
        return m_app->InitInstance() != 0;
    }

    CVMRApp& App() { return *m_app; }
    CVMRView* View() { return m_app ? m_app->GetView() : nullptr; }
    CMainFrame* Frame() { return m_app ? m_app->GetMainWindow() : nullptr; }

    // Sizes the main window so that the view is width x height.
    void SizeViewTo(int width, int height)
    {
        CMainFrame* frame = Frame();
        CVMRView* view = View();
        if (!frame || !view)
            return;
        for (int i = 0; i < 3 && view->size() != QSize(width, height); ++i)
        {
            frame->resize(frame->width() + width - view->width(),
                          frame->height() + height - view->height());
            QApplication::processEvents();
        }
    }

private:
    TempFolder m_dir;
    std::string m_configDir;
    std::map<std::string, std::string> m_prefs;
    CVMRAppCore m_core;
    std::unique_ptr<CVMRApp> m_app;
    ui::MessageBoxRecorder m_boxes;
    std::function<void(ui::Dialog&)> m_driver;
    ui::ModalDriver m_oldDriver;
    QString m_chosen;
    ui::ShellServices m_oldShell;
};

} // namespace bench
