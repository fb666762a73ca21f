/*
 * Checks what a document holds when new, how its three byte planes are replaced, and what saving,
 * loading, clearing and running leave behind. The tests drive a real CQuorvexDoc, largely by
 * sending command numbers through OnCmdMsg, and then read its planes and timer directly. Plane and
 * ExpectedSum supply contents to compare with, FakeClock makes a measured time exact, and
 * CountingView counts the updates that commands cause. Each test makes its own documents, so the
 * tests need no order among themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "core/quorvex_doc.h"
#include "counting_view.h"
#include "fake_clock.h"
#include "framework/objects/archive.h"
#include "framework/platform/message_box.h"
#include "res/resource.h"
#include "tests/support/unprivileged.h"

namespace {

std::vector<BYTE> Plane(const BYTE* p, int n)
{
    return {p, p + n};
}

// What every Run command leaves on a new document.
std::vector<BYTE> ExpectedSum()
{
    std::vector<BYTE> v(1024 * 1024);
    // The first source is 255 on every tenth column, and 255 plus anything saturates at 255.
    // Elsewhere it is 0, so the second source's row value comes through: row 300 gives 300 % 256 =
    // 44 at column 7, but 255 at column 10.
    for (int r = 0; r < 1024; ++r)
        for (int c = 0; c < 1024; ++c)
            v[r * 1024 + c] = c % 10 == 0 ? 255 : static_cast<BYTE>(r % 256);
    return v;
}

}  // namespace

TEST(QuorvexDoc, NewDocumentHoldsThePatternsAndABlankResult)
{
    CQuorvexDoc doc;
    ASSERT_EQ(doc.m_nWidth, 1024);
    ASSERT_EQ(doc.m_nHeight, 1024);
    ASSERT_EQ(doc.m_nSize, 1024 * 1024);
    EXPECT_TRUE(std::all_of(doc.m_pDest, doc.m_pDest + doc.m_nSize, [](BYTE b) { return b == 0; }));
    int lines = 0;
    for (int r = 0; r < 1024; ++r) {
        for (int c = 0; c < 1024; ++c) {
            const int i = r * 1024 + c;
            ASSERT_EQ(doc.m_pSrc1[i], c % 10 == 0 ? 255 : 0) << "row " << r << " column " << c;
            ASSERT_EQ(doc.m_pSrc2[i], r % 256) << "row " << r << " column " << c;
            lines += r == 0 && doc.m_pSrc1[i] == 255;
        }
    }
    // Lines stand at columns 0, 10, ... 1020, which makes 1020 / 10 + 1 = 103. Counting row 0 is
    // enough, because the loop has already checked every row.
    EXPECT_EQ(lines, 103);
    // The OR is 0 only if all three bytes are 0, so no line follows the one at column 1020.
    EXPECT_EQ(doc.m_pSrc1[1021] | doc.m_pSrc1[1022] | doc.m_pSrc1[1023], 0);
    // The row value wraps after 255: row 256 starts again at 0, and row 1023 = 3 * 256 + 255 ends
    // the fourth band.
    EXPECT_EQ(doc.m_pSrc2[255 * 1024], 255);
    EXPECT_EQ(doc.m_pSrc2[256 * 1024], 0);
    EXPECT_EQ(doc.m_pSrc2[1023 * 1024 + 1023], 255);
    EXPECT_EQ(doc.m_timer.m_dElapsed, 0.0);
}

// Bytes the heap has handed out and not had back, mapped blocks included.
std::size_t HeapInUse()
{
    // glibc may serve a block as large as a plane by mmap. It then counts in hblkhd and not in
    // uordblks, so a lost plane could be missed without the sum.
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Allocating again gives planes of the new size, drawn as the constructor draws
// them, and frees the old ones: no call leaks its three planes (the heap's own
// count here; the sanitizer build and valgrind see the same leak).
TEST(QuorvexDoc, AllocatingAgainReplacesThePlanes)
{
    CQuorvexDoc doc;
    // AllocatePlanes takes its size from these two fields, so they must be set before the call; 16
    // * 8 gives the 128 bytes below.
    doc.m_nWidth = 16;
    doc.m_nHeight = 8;
    doc.AllocatePlanes();
    ASSERT_EQ(doc.m_nSize, 128);
    EXPECT_EQ(Plane(doc.m_pDest, 128), std::vector<BYTE>(128, 0));
    EXPECT_EQ(doc.m_pSrc1[10], 255);
    EXPECT_EQ(doc.m_pSrc1[11], 0);
    EXPECT_EQ(doc.m_pSrc2[7 * 16], 7);

    doc.m_nWidth = doc.m_nHeight = 1024;
    doc.AllocatePlanes();
    // The baseline is read once the planes have their full size again, so that each call below
    // swaps planes for others of equal size. One lost plane alone would add 1024 * 1024 bytes and
    // reach the limit, while small changes in the heap stay under it.
    const std::size_t before = HeapInUse();
    for (int i = 0; i < 4; ++i)
        doc.AllocatePlanes();
    EXPECT_LT(HeapInUse(), before + 1024 * 1024) << "four calls kept " << HeapInUse() - before << " bytes more";
    EXPECT_EQ(doc.m_nSize, 1024 * 1024);
    EXPECT_EQ(doc.m_pSrc2[1023 * 1024 + 1023], 255);
}

// The source windows come from the classes the program's template names; a
// document without that template, as here with no display, is still new and
// whole, with no source window.
TEST(QuorvexDoc, ANewDocumentWithoutTheProgramsTemplateOpensNoSourceWindow)
{
    CQuorvexDoc doc;
    EXPECT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.m_pSrcView1, nullptr);
    EXPECT_EQ(doc.m_pSrcView2, nullptr);
    EXPECT_EQ(doc.CreateSourceFrame(RUNTIME_CLASS(CDocument)), nullptr);
    // The planes survive OnNewDocument: row 1023 still holds 1023 % 256 = 255.
    EXPECT_EQ(doc.m_pSrc2[1023 * 1024], 255);
}

TEST(QuorvexDoc, ClassRecordMakesDocuments)
{
    const CRuntimeClass* rc = RUNTIME_CLASS(CQuorvexDoc);
    EXPECT_STREQ(rc->m_lpszClassName, "CQuorvexDoc");
    EXPECT_EQ(rc->m_wSchema, 0xFFFFu);
    EXPECT_EQ(rc->m_pBaseClass, RUNTIME_CLASS(CDocument));
    // The caller owns what CreateObject returns, hence the unique_ptr.
    std::unique_ptr<CObject> obj(rc->CreateObject());
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->GetRuntimeClass(), rc);
    EXPECT_TRUE(obj->IsKindOf(RUNTIME_CLASS(CDocument)));
}

// Nothing of the document is written, so it saves even where not one byte
// more fits on the disk (a file-size limit of 0 stands in for a full disk).
TEST(QuorvexDoc, SavesWhereNotOneByteFits)
{
    // mkdtemp writes the final name over the six X's, so it needs a string it can change. A folder
    // of its own also lets the test count the files at the end.
    std::string tmpl = (std::filesystem::temp_directory_path() / "quorvex-doc-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const std::filesystem::path folder = tmpl, file = folder / "saved.img";
    std::ofstream(file) << "old contents";
    // The size limit and the ignored signal hold for a whole process, so they are set in a child
    // and the other tests can still write files.
    const auto outcome = testing_support::RunInChild([&] {
        std::vector<std::string> messages;
        framework::SetMessageBoxPresenter([&](const std::string& text, UINT) {
            messages.push_back(text);
            return IDYES;  // yes, replace it
        });
        // Writing beyond the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored the write fails with an error instead, and the save can report it.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
            return false;
        limit.rlim_cur = 0;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return false;
        CQuorvexDoc doc;
        EXPECT_TRUE(doc.DoSave(file.c_str()));
        EXPECT_EQ(messages.size(), 1u) << "only the question before replacing the file";
        return true;
    });
    EXPECT_TRUE(outcome.ran && outcome.passed) << outcome.why;
    // The twelve old bytes are gone: the save really replaced the file, with an empty one.
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    // One entry in the folder means that no temporary file was left beside the saved one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    std::filesystem::remove_all(folder);
}

TEST(QuorvexDoc, StoredFormIsEmpty)
{
    CQuorvexDoc doc;
    std::stringstream saved;
    CArchive store(saved, CArchive::store);
    doc.Serialize(store);
    EXPECT_EQ(saved.str().size(), 0u);

    // Loading reads nothing, whatever the file holds, and changes no plane.
    std::stringstream file("not an image at all");
    CArchive load(file, CArchive::load);
    doc.Serialize(load);
    // A position of 0 shows that not one byte was consumed.
    EXPECT_EQ(file.tellg(), 0);
    CQuorvexDoc fresh;
    EXPECT_EQ(std::memcmp(doc.m_pSrc1, fresh.m_pSrc1, doc.m_nSize), 0);
    EXPECT_EQ(std::memcmp(doc.m_pSrc2, fresh.m_pSrc2, doc.m_nSize), 0);
    EXPECT_EQ(std::memcmp(doc.m_pDest, fresh.m_pDest, doc.m_nSize), 0);
}

TEST(QuorvexDoc, MessageMapBindsTheSixCommandsInOrder)
{
    CQuorvexDoc doc;
    const AFX_MSGMAP* map = doc.GetMessageMap();
    ASSERT_EQ(map, CQuorvexDoc::GetThisMessageMap());
    EXPECT_EQ(map->pfnGetBaseMap, &CDocument::GetThisMessageMap);
    // The third and second numbers are swapped against numeric order, so this checks the order of
    // the table itself and would fail on a sorted one.
    const UINT ids[] = {61216, 61218, 61217, 61219, 61220, 61221};
    ASSERT_EQ(map->entries.size(), std::size(ids));
    for (size_t i = 0; i < std::size(ids); ++i) {
        const AFX_MSGMAP_ENTRY& e = map->entries[i];
        EXPECT_EQ(e.nMessage, WM_COMMAND);
        EXPECT_EQ(e.nCode, 0u);
        EXPECT_EQ(e.nID, ids[i]);
        // Equal first and last numbers mean that an entry binds one command and not a range.
        EXPECT_EQ(e.nLastID, ids[i]);
        EXPECT_EQ(e.nSig, AfxSig::vv);
    }
    // The numbers just outside 61216 to 61221 must be refused, which catches an entry that reaches
    // too far.
    EXPECT_FALSE(doc.OnCmdMsg(61222, false));
    EXPECT_FALSE(doc.OnCmdMsg(61215, false));
}

TEST(ClearScreen, BlanksTheResultKeepsTheTimeAndUpdatesTheViews)
{
    // With these values a run measures 0.125 seconds, which a double holds exactly, so the
    // comparisons below need no tolerance.
    FakeClock clock(1000, 0, 125);
    CQuorvexDoc doc;
    CountingView view;
    doc.AddView(&view);

    doc.OnCmdMsg(ID_CLEAR_SCREEN);  // before any run: the time stays 0.0
    EXPECT_EQ(doc.m_timer.m_dElapsed, 0.0);
    doc.OnCmdMsg(ID_RUN_OPTIMISE);
    EXPECT_EQ(doc.m_timer.m_dElapsed, 0.125);
    const int reads = clock.reads;
    doc.OnCmdMsg(ID_CLEAR_SCREEN);
    // An unchanged count of clock reads shows that clearing does not touch the stopwatch.
    EXPECT_EQ(clock.reads, reads);
    EXPECT_EQ(doc.m_timer.m_dElapsed, 0.125);
    EXPECT_TRUE(std::all_of(doc.m_pDest, doc.m_pDest + doc.m_nSize, [](BYTE b) { return b == 0; }));
    // Clear, run and clear again give one update each.
    EXPECT_EQ(view.updates, 3);
    // The view is destroyed before the document, being declared after it, so it is taken off while
    // both still exist.
    doc.RemoveView(&view);
}

TEST(QuorvexDoc, TwoDocumentsAreIndependent)
{
    CQuorvexDoc a, b;
    EXPECT_NE(a.m_pDest, b.m_pDest);
    EXPECT_NE(a.m_pSrc1, b.m_pSrc1);
    a.OnCmdMsg(ID_RUN_MMX);
    EXPECT_GT(a.m_timer.m_dElapsed, 0.0);
    EXPECT_EQ(b.m_timer.m_dElapsed, 0.0);
    EXPECT_TRUE(std::all_of(b.m_pDest, b.m_pDest + b.m_nSize, [](BYTE v) { return v == 0; }));
    b.OnCmdMsg(ID_RUN_BASIC);
    // Clearing one document after the other has run must leave the other's sum whole, which shared
    // planes would not.
    a.OnCmdMsg(ID_CLEAR_SCREEN);
    EXPECT_EQ(Plane(b.m_pDest, b.m_nSize), ExpectedSum());
}

TEST(QuorvexDoc, CommandsNeverMarkTheDocumentModified)
{
    CQuorvexDoc doc;
    for (UINT id : {ID_RUN_BASIC, ID_RUN_OPTIMISE, ID_RUN_ASM, ID_RUN_MMX, ID_CLEAR_SCREEN})
        doc.OnCmdMsg(id);
    EXPECT_FALSE(doc.IsModified());
}
