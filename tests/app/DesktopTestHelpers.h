#pragma once
// Small file helpers of the desktop tests: whole files as text, and the keys of a desktop entry.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace desktop_test
{

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes a file, making the folders on its way.
inline void WriteText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The value of a key in a desktop entry's text; empty when it has none.
inline std::string EntryValue(const std::string& entry, const std::string& key)
{
    std::istringstream lines(entry);
    std::string line;
    while (std::getline(lines, line))
        if (line.starts_with(key + "="))
            return line.substr(key.size() + 1);
    return std::string();
}

} // namespace desktop_test
