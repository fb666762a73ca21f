// Qt's standard buttons and dialogs speak the user's language once the
// framework has loaded Qt's catalogue; without one they stay in English.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QPushButton>

#include "framework/platform/qt_translations.h"

TEST(QtTranslations, StandardButtonsFollowTheUsersLanguage)
{
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(dir + QStringLiteral("/qtbase_de.qm")) || !QFile::exists(dir + QStringLiteral("/qtbase_fr.qm")))
        GTEST_SKIP() << "Qt's translations are not installed in " << dir.toStdString()
                     << " (Debian: qt6-translations-l10n)";
    struct Case {
        const char* locale;
        bool loaded;
        const char* yes;
        const char* no;
        const char* cancel;
    };
    // English last: a language with no catalogue takes the previous one away.
    const Case cases[] = {
        {"de_DE", true, "&Ja", "&Nein", "Abbrechen"},
        {"fr_FR", true, "&Oui", "&Non", "Annuler"},
        {"en_US", false, "&Yes", "&No", "Cancel"},
    };
    const QLocale before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(framework::InstallQtTranslations(), c.loaded);
        QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
        EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text().toStdString(), c.yes);
        EXPECT_EQ(box.button(QDialogButtonBox::No)->text().toStdString(), c.no);
        EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().toStdString(), c.cancel);
    }
    QLocale::setDefault(before);
    framework::InstallQtTranslations();
}
