/*
 * Runs the SSE check on a document, catches the message box through a presenter of its own, and
 * compares the text, the box type, the time and the result plane with what is expected.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/quorvex_doc.h"
#include "framework/platform/message_box.h"
#include "res/resource.h"

// "Check SSE Available" tells the processor's answer in a message box and
// changes nothing else.
TEST(CheckSse, ReportsTheAnswerInAnOkBoxAndTouchesNothing)
{
    CQuorvexDoc doc;
    // A run comes first because on a new document both are zero, and a check that cleared them
    // would go unnoticed.
    doc.OnCmdMsg(ID_RUN_MMX);
    const double elapsed = doc.m_timer.m_dElapsed;
    const std::vector<BYTE> dest(doc.m_pDest, doc.m_pDest + doc.m_nSize);

    std::vector<std::pair<std::string, UINT>> shown;
    auto previous = framework::SetMessageBoxPresenter([&](const std::string& text, UINT type) {
        shown.emplace_back(text, type);
        return IDOK;
    });
    EXPECT_TRUE(doc.OnCmdMsg(ID_CHECK_SSE));
    // The presenter refers to a local list, so it must be replaced before the test returns.
    framework::SetMessageBoxPresenter(previous);

    ASSERT_EQ(shown.size(), 1u);
#if defined(QUORVEX_TEST_PORTABLE)
    EXPECT_EQ(shown[0].first, "SSE is not available");
#else
    __builtin_cpu_init();
    EXPECT_EQ(shown[0].first, __builtin_cpu_supports("sse") ? "SSE Present" : "SSE is not available");
#endif
    EXPECT_EQ(shown[0].second, MB_OK);
    EXPECT_EQ(doc.m_timer.m_dElapsed, elapsed);
    EXPECT_EQ(std::memcmp(dest.data(), doc.m_pDest, dest.size()), 0);
}
