// Saving onto a disk that is full: the file-size limit of the process stands
// in for it (with SIGXFSZ ignored, a write past the limit fails with EFBIG as
// a write to a full disk fails with ENOSPC). The save fails with a message
// that names the file and the reason, the file that was there is untouched,
// and no temporary file is left.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

#include "framework/docview/document.h"
#include "framework/objects/archive.h"
#include "framework/platform/message_box.h"
#include "tests/support/test_files.h"
#include "tests/support/unprivileged.h"

namespace fs = std::filesystem;
using testing_support::NamesIn;
using testing_support::Slurp;

namespace {

// A document whose stored form is a number of bytes.
class BytesDocument : public CDocument {
public:
    explicit BytesDocument(size_t bytes) : m_bytes(bytes, 'q') {}
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar.Write(m_bytes.data(), static_cast<UINT>(m_bytes.size()));
    }

private:
    std::string m_bytes;
};

// In this process from now on, no file grows past `bytes`.
bool LimitFileSize(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    limit.rlim_cur = bytes;
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

struct FullDiskCase {
    const char* label;
    rlim_t room;           // the largest file that fits
    size_t bytes;          // what the document stores
    const char* existing;  // what the file holds before; null: no file
    bool saved;
};

class SaveOntoAFullDisk : public ::testing::TestWithParam<FullDiskCase> {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "quorvex-full-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        folder = tmpl;
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_P(SaveOntoAFullDisk, FailsCleanlyWhenTheDocumentDoesNotFit)
{
    const FullDiskCase& c = GetParam();
    const fs::path file = folder / "doc.img";
    if (c.existing)
        std::ofstream(file) << c.existing;
    const auto outcome = testing_support::RunInChild([&] {
        std::vector<std::string> messages;
        framework::SetMessageBoxPresenter([&](const std::string& text, UINT type) {
            messages.push_back(text);
            return (type & 0xF) == MB_YESNO ? IDYES : IDOK;  // yes, replace it
        });
        if (!LimitFileSize(c.room))
            return false;
        BytesDocument doc(c.bytes);
        EXPECT_EQ(doc.DoSave(file.c_str()) != FALSE, c.saved);
        if (!c.saved) {
            EXPECT_EQ(messages.empty() ? "" : messages.back(),
                      "Cannot save \"" + file.string() + "\": File too large.");
            EXPECT_TRUE(doc.GetPathName().IsEmpty());
        }
        return true;
    });
    ASSERT_TRUE(outcome.ran) << outcome.why;
    EXPECT_TRUE(outcome.passed);
    EXPECT_EQ(NamesIn(folder), (c.saved || c.existing) ? std::vector<std::string>{"doc.img"}
                                                        : std::vector<std::string>{});
    if (c.saved) {
        EXPECT_EQ(fs::file_size(file), c.bytes);
    } else if (c.existing) {
        EXPECT_EQ(Slurp(file), c.existing);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveOntoAFullDisk,
    ::testing::Values(FullDiskCase{"NewFileTooBig", 1024, 4096, nullptr, false},
                      FullDiskCase{"ReplacingAFileTooBig", 1024, 4096, "keep me", false},
                      FullDiskCase{"OneByteWhereNoneFits", 0, 1, "keep me", false},
                      FullDiskCase{"Fits", 1024, 1000, "old", true},
                      // The program's documents store nothing: they save where not a byte fits.
                      FullDiskCase{"NothingWhereNoneFits", 0, 0, nullptr, true},
                      FullDiskCase{"NothingOverAFileWhereNoneFits", 0, 0, "old contents", true}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
