#include <gtest/gtest.h>

#include <string>

#include "framework/objects/standard_ids.h"
#include "framework/objects/window_styles.h"
#include "framework/resources/resources.h"
#include "res/resource.h"
#include "res/version.h"

namespace {

const DialogResource& About()
{
    const DialogResource* dialog = AfxLoadDialogTemplate(IDD_ABOUT);
    if (!dialog)
        throw std::logic_error("no dialog IDD_ABOUT");
    return *dialog;
}

bool Overlap(const DialogControl& a, const DialogControl& b)
{
    return a.x < b.x + b.cx && b.x < a.x + a.cx && a.y < b.y + b.cy && b.y < a.y + a.cy;
}

}  // namespace

// A fixed-size modal box with a caption and a close button.
TEST(AboutDialog, IsAModalBoxWithItsCaption)
{
    const DialogResource& dialog = About();
    EXPECT_EQ(dialog.style, DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    EXPECT_STREQ(dialog.caption, "About Quorvex");
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_STREQ(dialog.font, "MS Sans Serif");
}

// What it says, in tab order: the program's icon, its name and version (the
// version the program has), the copyright, and OK.
TEST(AboutDialog, ShowsTheIconTheVersionTheCopyrightAndOk)
{
    const auto& controls = About().controls;
    ASSERT_EQ(controls.size(), 4u);
    EXPECT_EQ(controls[0].kind, DialogControlClass::Static);
    EXPECT_EQ(controls[0].style & SS_TYPEMASK, SS_ICON);
    EXPECT_EQ(controls[0].text, nullptr);
    EXPECT_EQ(controls[0].imageId, IDR_MAIN);

    const std::string version = std::to_string(kQuorvexVersionParts[0]) + "." + std::to_string(kQuorvexVersionParts[1]);
    EXPECT_STREQ(controls[1].text, ("Quorvex Version " + version).c_str());
    EXPECT_EQ(controls[1].style & SS_NOPREFIX, SS_NOPREFIX) << "an '&' in the name is shown as it is";
    EXPECT_STREQ(controls[2].text, kQuorvexCopyright);
    for (const DialogControl* text : {&controls[1], &controls[2]}) {
        EXPECT_EQ(text->kind, DialogControlClass::Static);
        EXPECT_EQ(text->style & SS_TYPEMASK, SS_LEFT);
        EXPECT_EQ(text->imageId, 0u);
    }

    EXPECT_EQ(controls[3].kind, DialogControlClass::Button);
    EXPECT_STREQ(controls[3].text, "OK");
    EXPECT_EQ(controls[3].id, IDOK);
    EXPECT_EQ(controls[3].style & BS_TYPEMASK, BS_DEFPUSHBUTTON) << "Enter presses OK";
}

// Every control is shown, lies inside the box, overlaps no other, and only OK
// takes the focus; nothing but OK has an id to be found by.
TEST(AboutDialog, ControlsLieApartInsideTheBoxAndOnlyOkTakesTheFocus)
{
    const DialogResource& dialog = About();
    for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
        const DialogControl& c = dialog.controls[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(c.style & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
        EXPECT_TRUE(c.x > 0 && c.y > 0 && c.x + c.cx < dialog.cx && c.y + c.cy < dialog.cy);
        EXPECT_EQ((c.style & WS_TABSTOP) != 0, c.id == IDOK);
        EXPECT_TRUE(c.id == IDOK || c.id == IDC_STATIC) << c.id;
        for (std::size_t j = i + 1; j < dialog.controls.size(); ++j)
            EXPECT_FALSE(Overlap(c, dialog.controls[j])) << "with " << j;
    }
    // The texts stand to the right of the icon, OK to the right of the texts.
    EXPECT_GT(dialog.controls[1].x, dialog.controls[0].x + dialog.controls[0].cx);
    EXPECT_GT(dialog.controls[3].x, dialog.controls[1].x + dialog.controls[1].cx);
}

TEST(AboutDialog, NoOtherDialog)
{
    EXPECT_EQ(AfxLoadDialogTemplate(IDR_MAIN), nullptr);
}
