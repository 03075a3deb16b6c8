/*
 * Reads and writes typed settings through a single QSettings object in INI format. Reads and
 * writes build their key the same way from section and name, so a value is found again only under
 * the same pair. Reads check the stored type and give nullopt for a missing or unsuitable value,
 * which keeps "absent" distinct from zero or empty text. Writes give up when the storage is not
 * writable; otherwise they change QSettings' pending state, and only Sync tells whether the file
 * took it.
 */
#include "app/ui/SettingsStoreQt.h"

#include <QByteArray>
#include <QMetaType>
#include <QVariant>
#include <charconv>

#include "res/StringTable.h"

namespace platform
{
namespace
{
QString FromUtf8(std::string_view s)
{
    // The size is passed because a string_view need not end in a null.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string ToUtf8(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// The whole text as a decimal 32-bit integer, independent of any locale.
std::optional<std::int32_t> ParseInt32(const QString& text)
{
    const std::string s = ToUtf8(text);
    std::int32_t v = 0;
    const char* end = s.data() + s.size();
    const auto r = std::from_chars(s.data(), end, v);
    // "12ms" stops at the m, short of end, and 2147483648 sets the range error; both give nullopt,
    // as do "+5" and " 5", since from_chars takes neither a plus sign nor leading blanks.
    if (s.empty() || r.ec != std::errc() || r.ptr != end)
        return std::nullopt;
    return v;
}

bool IsIntegerType(int typeId)
{
    return typeId == QMetaType::Int || typeId == QMetaType::UInt || typeId == QMetaType::LongLong ||
           typeId == QMetaType::ULongLong || typeId == QMetaType::Long ||
           typeId == QMetaType::ULong || typeId == QMetaType::Short || typeId == QMetaType::UShort;
}
} // namespace

// The two resource texts, organisation first, determine the file's path; changing either one opens
// a different file.
QtSettingsStore::QtSettingsStore()
    : m_settings(QSettings::IniFormat, QSettings::UserScope, FromUtf8(res::LoadString(57348)),
                 FromUtf8(res::LoadString(57344)))
{
}

QtSettingsStore::QtSettingsStore(const QString& iniFilePath)
    : m_settings(iniFilePath, QSettings::IniFormat)
{
}

QString QtSettingsStore::Key(std::string_view section, std::string_view name)
{
    // Without this test the key would start with a slash. "View" and "Width" give "View/Width".
    if (section.empty())
        return FromUtf8(name);
    return FromUtf8(section) + QLatin1Char('/') + FromUtf8(name);
}

std::optional<std::int32_t> QtSettingsStore::ReadInt(std::string_view section,
                                                     std::string_view name) const
{
    const QVariant v = m_settings.value(Key(section, name));
    if (!v.isValid())
        return std::nullopt;
    const int type = v.typeId();
    if (type == QMetaType::QString)
        return ParseInt32(v.toString());
    if (IsIntegerType(type))
    {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        // Checked in 64 bits before narrowing, so 4294967295 is refused instead of turning into
        // -1.
        if (ok && n >= INT32_MIN && n <= INT32_MAX)
            return static_cast<std::int32_t>(n);
    }
    return std::nullopt;
}

std::optional<std::string> QtSettingsStore::ReadString(std::string_view section,
                                                       std::string_view name) const
{
    const QVariant v = m_settings.value(Key(section, name));
    if (!v.isValid())
        return std::nullopt;
    const int type = v.typeId();
    if (type == QMetaType::QString)
        return ToUtf8(v.toString());
    if (IsIntegerType(type))
        return std::to_string(v.toLongLong());
    // An unquoted comma list in the file arrives as a string list and ends here.
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> QtSettingsStore::ReadBinary(std::string_view section,
                                                                     std::string_view name) const
{
    const QVariant v = m_settings.value(Key(section, name));
    if (!v.isValid() || v.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    const QByteArray b = v.toByteArray();
    return std::vector<std::uint8_t>(b.begin(), b.end());
}

bool QtSettingsStore::WriteInt(std::string_view section, std::string_view name, std::int32_t value)
{
    if (!m_settings.isWritable())
        return false;
    // Kept as text so that the file reads the same whatever wrote it.
    m_settings.setValue(Key(section, name), QString::number(value));
    return true;
}

bool QtSettingsStore::WriteString(std::string_view section, std::string_view name,
                                  std::string_view value)
{
    if (!m_settings.isWritable())
        return false;
    m_settings.setValue(Key(section, name), FromUtf8(value));
    return true;
}

bool QtSettingsStore::WriteBinary(std::string_view section, std::string_view name,
                                  const std::vector<std::uint8_t>& value)
{
    if (!m_settings.isWritable())
        return false;
    // QByteArray copies the bytes, so the caller's vector may change afterwards.
    m_settings.setValue(Key(section, name), QByteArray(reinterpret_cast<const char*>(value.data()),
                                                       static_cast<qsizetype>(value.size())));
    return true;
}

bool QtSettingsStore::RemoveValue(std::string_view section, std::string_view name)
{
    if (!m_settings.isWritable())
        return false;
    // Keys nested below this one go too; an absent key still gives true.
    m_settings.remove(Key(section, name));
    return true;
}

bool QtSettingsStore::Sync()
{
    m_settings.sync();
    // QSettings keeps the first error it met, so an earlier failure also gives false here.
    return m_settings.status() == QSettings::NoError;
}

} // namespace platform
