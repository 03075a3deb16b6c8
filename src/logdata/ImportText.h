#pragma once
// The importer of foreign text logs (".txt", ".csv", ".dif"): a preamble that may name the
// flavour ("Simple CSV" or "Max-XY CSV"), one definition line per signal, two or one header
// lines, then data lines of comma-separated numbers. Text is read as UTF-8 where it is valid and
// as the Windows-1252 code page otherwise.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "logdata/Catalogue.h"

class CLogFileHolder;

namespace platform
{
class File;
}

// Parameter kinds of imported text signals, by flavour.
constexpr std::int32_t kImportKindSimpleCsv = ParameterKind::CsvSimple;
constexpr std::int32_t kImportKindMaxXyCsv = ParameterKind::CsvMaxXy;
constexpr std::int32_t kImportKindPlainText = ParameterKind::CsvUnknown;

// Reads a file line by line: the bytes up to each line feed, without the line feed and without a
// carriage return directly before it, as UTF-8. What was read beyond a line is kept for the next
// call. One reader serves one import, so nothing of an earlier file is left over.
class CTextLineReader
{
public:
    // Lines longer than this are returned empty (no line of an importable file comes near it).
    static constexpr std::size_t kMaxLineBytes = 64 * 1024;
    static constexpr std::size_t kDefaultPieceSize = 4096;

    // pieceSize: how many bytes each read of the file asks for (at least 1).
    explicit CTextLineReader(platform::File* file, std::size_t pieceSize = kDefaultPieceSize);

    // 1 and the next line; 0 at the end of the file or on a read error. A last line that no line
    // feed ends is not given (a file that was cut off mid-line loses nothing but that line).
    int ReadTextLine(std::string& line);

private:
    int FillKept();

    platform::File* m_file;
    std::size_t m_pieceSize;
    std::string m_kept; // bytes read behind the last line given
    std::size_t m_keptPos = 0;
    bool m_atStart = true; // a byte-order mark may come first
    bool m_ended = false;
};

// The bytes of one line as UTF-8: kept when they are valid UTF-8, else read as Windows-1252.
std::string DecodeImportedText(std::string_view bytes);

// "#RRGGBB" as red + 256 x green + 65536 x blue; a digit that is no hex digit counts as 0, and a
// text shorter than seven characters gives 0.
std::uint32_t ParseHexColour(std::string_view text);

// 1 for a line of at least five characters whose characters are a decimal digit, a comma, a
// letter and '-'; else 0.
int IsDefinitionLine(std::string_view line);

// Splits at commas: without a comma the line is one field; otherwise each text before, between
// and after commas is a field, the one after the last comma only when it is not empty. Returns
// the number of fields.
int SplitCommaFields(std::string_view line, std::vector<std::string>& fields);
// The same without copying: the fields point into line.
int SplitCommaFields(std::string_view line, std::vector<std::string_view>& fields);

// Fills the holder's log (which must have its device template header and data header) from the
// text file, read from its current position. 1 imported, 0 failed.
int ImportTextLog(CLogFileHolder* log, platform::File* file);
// The same with a chosen read piece size (tests).
int ImportTextLog(CLogFileHolder* log, platform::File* file, std::size_t pieceSize);

// Progress of reading an imported file, as the part of its length read so far.
void ShowImportFileProgress(const platform::File* file);
