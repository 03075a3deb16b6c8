#pragma once
// Linear searches over the system's small arrays: each returns the first matching index from 0
// upward, or -1.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using WordArray = std::vector<std::uint16_t>;

int FindWord(const WordArray& array, std::uint16_t value);
int FindPointer(const std::vector<const void*>& array, const void* pointer);
// Case-insensitive comparison (ASCII and the Latin-1 letters of UTF-8 text).
int FindStringNoCase(const std::vector<std::string>& array, std::string_view text);
// Empties destination and appends every element of source in order; 1.
int CopyWordArray(const WordArray& source, WordArray& destination);
