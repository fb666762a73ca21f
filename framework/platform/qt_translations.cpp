#include "framework/platform/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace framework {

bool InstallQtTranslations()
{
    // One translator for the application's life; loaded again, it takes the
    // languages of the moment.
    static QTranslator* translator = nullptr;
    if (!QCoreApplication::instance())
        return false;
    if (!translator)
        translator = new QTranslator(QCoreApplication::instance());
    else
        QCoreApplication::removeTranslator(translator);
    // qtbase_<language>.qm holds the texts of QtWidgets' dialogs and buttons;
    // QLocale() follows LANGUAGE, LC_ALL, LC_MESSAGES and LANG.
    if (!translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(translator);
}

}  // namespace framework
