#pragma once
// File-name and folder helpers.
#include <string>
#include <string_view>

// 1 when a file exists at path (it is not touched) or a new file can be created there (it is
// made and removed again at once); else 0.
int FileExistsOrCanBeCreated(const std::string& path);

// out = the text after the last dot of path (separators are not considered, so "a.b/c" gives
// "b/c"); empty for an empty path, a one-character path or a path without a dot.
void GetFileExtension(std::string_view path, std::string& out);

// The folder part of a document's path, as the document-folder lookup uses it: out = everything
// before the last '/' (empty when the path has none) and 1; 0 (out untouched) when out is
// missing or the last '/' is the first character.
int GetDirectoryOfPath(std::string_view path, std::string* out);
