#pragma once
// Text layout helpers.
#include <string>

// out = text padded with blanks on both sides to width characters (the extra blank of an odd
// padding goes to the right), or the first width characters of a longer text; 1. 0 (out
// untouched) when text is missing or width is above 100. Characters are code points of the
// UTF-8 text.
int CenterPadText(const std::string* text, std::string& out, int width);
