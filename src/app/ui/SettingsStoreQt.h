#pragma once
// The application's settings store: an INI file through QSettings, by default the file of
// organisation "VELMARIST", application "VELMARIST Data Logger v3" in the user's config folder.
// A section is an INI group, a name its key. Integers and strings are kept as text, byte blocks
// in QSettings' own byte-array form. Use it from one thread (the UI thread).
#include <QSettings>
#include <QString>

#include "platform/SettingsStore.h"

namespace platform
{

class QtSettingsStore final : public SettingsStore
{
public:
    // The application's own file in the user's config folder.
    QtSettingsStore();
    // The INI file at the given path (created when first written).
    explicit QtSettingsStore(const QString& iniFilePath);

    std::optional<std::int32_t> ReadInt(std::string_view section,
                                        std::string_view name) const override;
    std::optional<std::string> ReadString(std::string_view section,
                                          std::string_view name) const override;
    std::optional<std::vector<std::uint8_t>> ReadBinary(std::string_view section,
                                                        std::string_view name) const override;
    bool WriteInt(std::string_view section, std::string_view name, std::int32_t value) override;
    bool WriteString(std::string_view section, std::string_view name,
                     std::string_view value) override;
    bool WriteBinary(std::string_view section, std::string_view name,
                     const std::vector<std::uint8_t>& value) override;
    bool RemoveValue(std::string_view section, std::string_view name) override;

    // Writes pending changes to the file and reloads changes made by others; false when the
    // file could not be written or read.
    bool Sync();
    // The path of the INI file.
    QString FileName() const { return m_settings.fileName(); }

private:
    static QString Key(std::string_view section, std::string_view name);

    QSettings m_settings;
};

} // namespace platform
