#pragma once
// Number formatting and parsing that does not depend on the user's locale: the decimal point is
// always '.', whatever LC_NUMERIC says (a German locale would give a comma).
#include <string>
#include <string_view>

// text = value (widened to double) with 0, 1, 3, 4, 5 or 6 decimals for those counts, and with
// 2 decimals for 2 and for any other count (negative ones included), like "%.Nf"; 1.
int FormatFloat(int decimals, std::string& text, float value);

// printf-style formatting in the C locale (for example of a string-table format such as
// "%.2f Sekunden"); the caller's thread locale is restored afterwards.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The number at the start of text (after blanks), as the C library's atof/atoi read it in the
// C locale: 0 for text that is no number. An integer out of range saturates.
double TextToDouble(std::string_view text);
int TextToInt(std::string_view text);
// Strict forms: the whole text (apart from surrounding blanks) must be the number.
bool ParseDouble(std::string_view text, double& value);
bool ParseInt(std::string_view text, int& value);
