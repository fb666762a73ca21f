/*
 * Checks three separate helpers: printf-style formatting into a CString, message boxes answered by
 * a replaceable presenter, and an archive that reads back what another one wrote to the same
 * stream.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "framework/objects/archive.h"
#include "framework/objects/cstring.h"
#include "framework/platform/message_box.h"

TEST(CStringFormat, FormatsShortAndLongTexts)
{
    CString s;
    s.Format("Time = %.3fms", 12.3456);
    EXPECT_EQ(s, "Time = 12.346ms");
    EXPECT_EQ(s.GetLength(), 15);
    // With the brackets the result is 302 characters, more than a small fixed buffer would hold.
    const std::string long_text(300, 'x');
    s.Format("[%s]", long_text.c_str());
    EXPECT_EQ(s.str(), "[" + long_text + "]");
}

TEST(MessageBox, PresenterReceivesTextAndTypeAndAnswers)
{
    std::string seen;
    UINT seenType = 99;
    auto previous = framework::SetMessageBoxPresenter([&](const std::string& text, UINT type) {
        seen = text;
        seenType = type;
        return IDNO;
    });
    EXPECT_EQ(AfxMessageBox("Replace it?", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(seen, "Replace it?");
    EXPECT_EQ(seenType, MB_YESNO | MB_DEFBUTTON2);
    // The presenter captures this test's locals by reference, so it must be replaced before they
    // go away. The headless test also relies on the default being back.
    framework::SetMessageBoxPresenter(previous);
}

TEST(MessageBox, HeadlessDefaultPrintsAndTakesTheDefaultButton)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(AfxMessageBox("hello"), IDOK);
    // The second of Yes and No is the default here, so the answer is No; without the flag it is
    // the first, Yes.
    EXPECT_EQ(AfxMessageBox("sure?", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(AfxMessageBox("sure?", MB_YESNO), IDYES);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "quorvex: hello\nquorvex: sure?\nquorvex: sure?\n");
}

TEST(Archive, DirectionAndBytes)
{
    std::stringstream stream;
    CArchive out(stream, CArchive::store);
    EXPECT_TRUE(out.IsStoring());
    EXPECT_FALSE(out.IsLoading());
    out.Write("abc", 3);
    CArchive in(stream, CArchive::load);
    EXPECT_TRUE(in.IsLoading());
    char buf[8] = {};
    // Eight bytes are asked for and three are there, so the count is 3 and the zeroed buffer ends
    // the string.
    EXPECT_EQ(in.Read(buf, sizeof buf), 3u);
    EXPECT_STREQ(buf, "abc");
}
