#pragma once
// The temporary world the benchmarks of the running program start it in: a folder with its
// settings file (quiet: no start-up notice, no port scanner, no quick start, no maximised
// window) and its configuration folder; removed with the object.
#include <QApplication>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/ui/CVMRApp.h"
#include "app/ui/MainFrame.h"
#include "app/ui/SettingsStoreQt.h"

struct UiBenchWorld
{
    std::filesystem::path folder;
    std::string configDir;
    QString ini;

    // prefix: the start of the folder's name under /tmp. ok is false when it cannot be made.
    explicit UiBenchWorld(const std::string& prefix)
    {
        std::string name = "/tmp/" + prefix + "-XXXXXX";
        if (!mkdtemp(name.data()))
            return;
        folder = name;
        configDir = (folder / "config").string();
        std::filesystem::create_directories(configDir);
        ini = QString::fromStdString((folder / "settings.ini").string());
        platform::QtSettingsStore store(ini);
        store.WriteString("Preferences", "ConfigPath", configDir);
        store.WriteString("Preferences", "VMRInstallPath", folder.string());
        for (const char* entry : {"ShowWarmUpWarning", "AutoDetectDevices", "Quickstart",
                                  "Win_ShowAs"})
            store.WriteInt("Preferences", entry, 0);
        store.Sync();
        ok = true;
    }
    ~UiBenchWorld()
    {
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
    UiBenchWorld(const UiBenchWorld&) = delete;
    UiBenchWorld& operator=(const UiBenchWorld&) = delete;

    // The options that start the program in this world.
    CVMRAppOptions Options() const
    {
        CVMRAppOptions options;
        options.settingsFile = ini;
        options.runtimeFolder = QString::fromStdString(folder.string());
        return options;
    }

    // The program started in this world with the command line's arguments after its name,
    // its main window 1920 x 1080 with the splash window gone; null when it did not start.
    std::unique_ptr<CVMRApp> Start(CVMRAppCore& core, const QStringList& arguments = {}) const
    {
        auto app = std::make_unique<CVMRApp>(QStringList{QStringLiteral("vmr")} + arguments,
                                             Options(), &core);
        if (!app->InitInstance())
            return nullptr;
        app->HideSplashWindow();
        app->GetMainWindow()->resize(1920, 1080);
        QApplication::processEvents();
        return app;
    }

    bool ok = false;
};
