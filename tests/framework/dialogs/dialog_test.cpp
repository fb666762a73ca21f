// Dialogs from templates: every static text shows all of its text, whatever
// font the system puts in place of the template's.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "framework/dialogs/dialog.h"
#include "framework/objects/standard_ids.h"
#include "framework/objects/window_styles.h"
#include "framework/resources/resource_module.h"
#include "framework/resources/resources.h"

namespace {

constexpr UINT kCramped = 1;
constexpr UINT kRoomy = 2;
constexpr UINT kButtonOnly = 3;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kFrame = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// A long text in a box of one short line, with a word wider than the box,
// and a text and a button below it.
constexpr DialogControl kCrampedControls[] = {
    {DialogControlClass::Static, "A text far too long for one line of its box: internationalisation", 0,
     IDC_STATIC, 7, 7, 40, 8, kChild | SS_LEFT},
    {DialogControlClass::Static, "Below it", 0, IDC_STATIC, 7, 17, 40, 8, kChild | SS_LEFT},
    {DialogControlClass::Button, "Under", 0, 2, 7, 28, 40, 14, kChild | BS_PUSHBUTTON},
    {DialogControlClass::Button, "OK", 0, IDOK, 110, 7, 40, 14, kChild | BS_DEFPUSHBUTTON},
};
constexpr DialogControl kRoomyControls[] = {
    {DialogControlClass::Static, "Short", 0, IDC_STATIC, 7, 7, 80, 20, kChild | SS_LEFT},
    {DialogControlClass::Button, "OK", 0, IDOK, 110, 7, 40, 14, kChild | BS_DEFPUSHBUTTON},
};
constexpr DialogControl kButtonOnlyControls[] = {
    {DialogControlClass::Button, "OK", 0, IDOK, 110, 7, 40, 14, kChild | BS_DEFPUSHBUTTON},
};
constexpr DialogResource kDialogs[] = {
    {kCramped, 0, 0, 160, 48, kFrame, "Cramped", 8, "MS Sans Serif", kCrampedControls},
    {kRoomy, 0, 0, 160, 48, kFrame, "Roomy", 8, "MS Sans Serif", kRoomyControls},
    {kButtonOnly, 0, 0, 160, 48, kFrame, "Button only", 8, "MS Sans Serif", kButtonOnlyControls},
};

class DialogTemplate : public ::testing::Test {
protected:
    void SetUp() override { AfxSetResourceHandle(&m_module); }
    void TearDown() override { AfxSetResourceHandle(nullptr); }

    // Opens the dialog, hands it to `look` once it is up, then closes it.
    static void Inspect(UINT id, const std::function<void(QDialog&)>& look)
    {
        bool looked = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || looked)
                return;
            looked = true;
            look(*dialog);
            dialog->reject();
        });
        poll.start(5);
        CDialog dialog(id);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_TRUE(looked);
    }

private:
    ResourceModule m_module{.dialogs = kDialogs};
};

// Whether the label's text, wrapped at word boundaries, fits inside it.
bool ShowsAll(const QLabel& label)
{
    const QRect room = label.contentsRect();
    const QRect needed = label.fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000),
                                                          Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                                                          label.text());
    return needed.width() <= room.width() && needed.height() <= room.height();
}

}  // namespace

TEST_F(DialogTemplate, ATextTooLongForItsBoxGrowsAndWhatIsBelowMovesDown)
{
    Inspect(kCramped, [](QDialog& dialog) {
        std::vector<QWidget*> controls;
        for (int i = 0; i < 4; ++i)
            controls.push_back(dialog.findChild<QWidget*>(QStringLiteral("control%1").arg(i)));
        ASSERT_TRUE(std::all_of(controls.begin(), controls.end(), [](QWidget* c) { return c; }));
        for (int i : {0, 1})
            EXPECT_TRUE(ShowsAll(*static_cast<QLabel*>(controls[i]))) << i << " " << controls[i]->width() << "x"
                                                                         << controls[i]->height();
        EXPECT_GT(controls[0]->height(), controls[1]->height()) << "the long text takes more lines";
        for (size_t i = 0; i < controls.size(); ++i) {
            EXPECT_TRUE(dialog.rect().contains(controls[i]->geometry())) << i;
            for (size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry())) << i << " and " << j;
        }
        // In the template's order down the dialog.
        EXPECT_LT(controls[0]->y(), controls[1]->y());
        EXPECT_LT(controls[1]->y(), controls[2]->y());
    });
}

TEST_F(DialogTemplate, TextsThatFitLeaveTheTemplatesGeometry)
{
    QSize plain, withText;
    QRect label;
    Inspect(kButtonOnly, [&](QDialog& dialog) { plain = dialog.size(); });
    Inspect(kRoomy, [&](QDialog& dialog) {
        withText = dialog.size();
        label = dialog.findChild<QLabel*>(QStringLiteral("control0"))->geometry();
    });
    EXPECT_EQ(withText, plain);
    // Its box as the template gives it, twice as tall as a line: not shrunk to the text.
    EXPECT_GT(label.height(), QFontMetrics(QApplication::font()).height());
}
