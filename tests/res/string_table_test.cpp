#include "res/StringTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "common/Utf.h"

namespace
{
std::filesystem::path SourceRoot()
{
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "src";
}

// Every string id that code under src/ names in the agreed forms, with the file it was seen in.
std::map<unsigned, std::string> ScanUsedIds()
{
    std::map<unsigned, std::string> used;
    // The core's forms and the widget layer's (texts, formatted texts, message boxes by id).
    const std::regex use(
        R"((?:LoadString|HasString|StringId|LoadText|FormatId|MessageBoxId|MessageBoxFormat)\(\s*([0-9]+)\s*[,)])");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(SourceRoot()))
    {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
            continue;
        std::ifstream in(entry.path());
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string text = ss.str();
        for (std::sregex_iterator it(text.begin(), text.end(), use), end; it != end; ++it)
            used.emplace(static_cast<unsigned>(std::stoul((*it)[1].str())),
                         entry.path().filename().string());
    }
    return used;
}
} // namespace

TEST(StringTable, EveryIdThatCodeUsesExists)
{
    const auto used = ScanUsedIds();
    // The catalogue and the preferences section alone name several fixed ids.
    ASSERT_GE(used.size(), 5u) << "scan of " << SourceRoot() << " found too few uses";
    for (const auto& [id, file] : used)
        EXPECT_TRUE(res::HasString(id)) << "string id " << id << " used in " << file;
}

TEST(StringTable, EntriesAreSortedUniqueAndValidUtf8)
{
    const auto all = res::AllStrings();
    ASSERT_GT(all.size(), 400u);
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        if (i > 0)
        {
            EXPECT_LT(all[i - 1].id, all[i].id);
        }
        EXPECT_TRUE(IsValidUtf8(all[i].text)) << all[i].id;
        // NUL-terminated, so that a text can serve as a printf format.
        EXPECT_EQ(all[i].text.data()[all[i].text.size()], '\0') << all[i].id;
        EXPECT_EQ(res::LoadString(all[i].id), all[i].text);
    }
}

TEST(StringTable, UnknownIdsGiveEmptyText)
{
    for (unsigned id : {0u, 1u, 2988u, 22507u, 22920u, 23331u, 65535u, 4000000000u})
    {
        EXPECT_FALSE(res::HasString(id)) << id;
        EXPECT_TRUE(res::LoadString(id).empty()) << id;
    }
}

TEST(StringTable, EscapesAndSpecialCharactersAreStoredAsMeant)
{
    struct Case
    {
        unsigned id;
        std::string_view text;
    };
    const Case cases[] = {
        // CR LF pairs and format specifiers kept.
        {2638, "Fehlgeschlagen.\r\n"},
        {2636, "Unbekannte Daten auf COM%d.  Ist das ein VELMARIST Gerät?\r\nErneut gelesen = %u.  "
               "Daten erstellt = %u\r\n"},
        {3285, "<\t\t(kleiner als)"},
        {3310, "L\na\nm\nb\nd\na"},
        // Backslashes of a path are plain characters.
        {2565, "C:\\Programme\\VELMARIST\\VELMARIST Data Logger"},
        // Quotes inside a text.
        {23336, "\"Datum_und_Zeit\""},
        {2534, "Die \"%s Low\" und \"%s High\" Alarmwerte können nicht zusammen als Einfach-Alarm "
               "mit diesen Werten genutzt werden.\n- Der untere Alarmwert muss kleiner sein als "
               "der obere Alarmwert."},
        // Umlauts in UTF-8, trailing blanks kept.
        {23327, "Lese Daten...  "},
        {2663, " (Offline)"},
        {23014, "GPS H\xC3\xB6he"},
        {2641, "Text Anzeigegeschwindigkeit: %.2f Sekunden Verzögerung"},
        {23384, "%02u::%02u::%02u.%02u"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(res::LoadString(c.id), c.text) << c.id;
}
