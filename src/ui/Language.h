#pragma once
// The program speaks German whatever the user's locale says: the platform's own dialogs and
// buttons (file, colour and folder choosers, Yes/No/Cancel) take Qt's German translations, and
// dates formatted through the platform take the German form. Numbers stay in the C locale.

namespace ui
{

// Makes German the default locale of the program's texts and installs Qt's German
// translations once per process; whether the translations were found.
bool UseGermanLanguage();

} // namespace ui
