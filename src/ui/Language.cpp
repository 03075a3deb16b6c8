/*
 * Sets the default locale on each call, and loads Qt's own German texts once an application object
 * exists to own the translator.
 */
#include "ui/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace ui
{

bool UseGermanLanguage()
{
    const QLocale german(QLocale::German, QLocale::Germany);
    QLocale::setDefault(german);

    // Owned by the application object; the guard notices when it goes.
    static QPointer<QTranslator> translator;
    if (translator)
        return true;
    if (!QCoreApplication::instance())
        return false;
    auto* t = new QTranslator(QCoreApplication::instance());
    if (!t->load(german, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    {
        // The static pointer stays null on failure, so a later call tries to load again.
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    translator = t;
    return true;
}

} // namespace ui
