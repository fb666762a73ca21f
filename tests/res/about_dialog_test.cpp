#include <gtest/gtest.h>

#include "framework/objects/window_styles.h"
#include "framework/resources/resources.h"
#include "res/resource.h"

TEST(AboutDialog, TemplateFrame)
{
    const DialogResource* dialog = AfxLoadDialogTemplate(IDD_ABOUT);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->x, 0);
    EXPECT_EQ(dialog->y, 0);
    EXPECT_EQ(dialog->cx, 235);
    EXPECT_EQ(dialog->cy, 55);
    // DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU
    EXPECT_EQ(dialog->style, 0x80C800C0u);
    EXPECT_STREQ(dialog->caption, "About Quorvex");
    EXPECT_EQ(dialog->pointSize, 8);
    EXPECT_STREQ(dialog->font, "MS Sans Serif");
}

TEST(AboutDialog, ControlsInTabOrder)
{
    const struct {
        DialogControlClass kind;
        const char* text;  // null: shows icon 128
        int id;
        short x, y, cx, cy;
        DWORD style;
    } controls[] = {
        // WS_CHILD | WS_VISIBLE | SS_ICON
        {DialogControlClass::Static, nullptr, -1, 11, 17, 20, 20, 0x50000003},
        // WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | WS_GROUP
        {DialogControlClass::Static, "Quorvex Version 1.0", -1, 40, 10, 119, 8, 0x50020080},
        // WS_CHILD | WS_VISIBLE | SS_LEFT | WS_GROUP
        {DialogControlClass::Static, "Copyright (C) 2026 Quorvex developers", -1, 40, 25, 119, 8, 0x50020000},
        // WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP
        {DialogControlClass::Button, "OK", 1, 178, 7, 50, 14, 0x50030001},
    };
    const DialogResource* dialog = AfxLoadDialogTemplate(IDD_ABOUT);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->controls.size(), std::size(controls));
    for (std::size_t i = 0; i < std::size(controls); ++i) {
        SCOPED_TRACE(i);
        const DialogControl& got = dialog->controls[i];
        EXPECT_EQ(got.kind, controls[i].kind);
        if (controls[i].text) {
            EXPECT_STREQ(got.text, controls[i].text);
            EXPECT_EQ(got.imageId, 0u);
        } else {
            EXPECT_EQ(got.text, nullptr);
            EXPECT_EQ(got.imageId, IDR_MAIN);
        }
        EXPECT_EQ(got.id, controls[i].id);
        EXPECT_EQ(got.x, controls[i].x);
        EXPECT_EQ(got.y, controls[i].y);
        EXPECT_EQ(got.cx, controls[i].cx);
        EXPECT_EQ(got.cy, controls[i].cy);
        EXPECT_EQ(got.style, controls[i].style);
    }
}

TEST(AboutDialog, NoOtherDialog)
{
    EXPECT_EQ(AfxLoadDialogTemplate(IDR_MAIN), nullptr);
}
