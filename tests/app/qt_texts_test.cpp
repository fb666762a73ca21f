// In the user's language Qt's own buttons are translated (Debian's
// qt6-translations-l10n), while the program's own texts stay as they are.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <fstream>

#include "app_fixture.h"
#include "framework/objects/standard_ids.h"

using namespace apptest;
namespace fs = std::filesystem;

class QtTexts : public QuorvexTest {};

TEST_F(QtTexts, TheReplaceQuestionHasGermanButtonsAndTheProgramsOwnText)
{
    // Without the German catalogue the buttons would keep their English texts, so the test is
    // skipped, not failed.
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm")))
        GTEST_SKIP() << "Qt's translations are not installed (Debian: qt6-translations-l10n)";
    const fs::path file = Folder() / "came-from.img";
    // The file must have something in it for the question to come up. The unnamed stream closes at
    // the end of the statement, so the text is on disk before the program starts.
    std::ofstream(file) << "keep me";
    MakeApplication();
    // As LANG=de_DE.UTF-8 would give it; the application reads it at start.
    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    ASSERT_TRUE(Start({"--", file.string()}));
    ASSERT_EQ(Documents().size(), 1u);

    std::string text, yes, no;
    // Set up before the click that brings up the box. The texts are copied out here, while the box
    // is still open.
    WhenModal<QMessageBox> answer([&](QMessageBox& box) {
        text = box.text().toStdString();
        yes = box.button(QMessageBox::Yes)->text().toStdString();
        no = box.button(QMessageBox::No)->text().toStdString();
        box.button(QMessageBox::No)->click();
    });
    Click(ID_FILE_SAVE);
    ASSERT_TRUE(WaitFor([&] { return answer.Answered() == 1 && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(yes, "&Ja");
    EXPECT_EQ(no, "&Nein");
    EXPECT_EQ(text, "\"" + file.string() + "\" is not empty.\nReplace it with this document?");
    std::ifstream in(file);
    // The answer was No, so the file must be untouched.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
    // The default locale belongs to the whole process, so later tests would otherwise run in
    // German.
    QLocale::setDefault(before);
}
