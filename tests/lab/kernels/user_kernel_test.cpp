// Loading a learner's routine: the example of docs/, and each way it can fail.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "lab/kernels/user_kernel.h"
#include "lab/kernels/verify.h"

namespace {

TEST(LoadUserKernel, LoadsTheExampleWhichIsRight)
{
    const lab::LoadedKernel k = lab::LoadUserKernel(EXAMPLE_KERNEL_PATH);
    ASSERT_TRUE(k.ok()) << k.error;
    EXPECT_EQ(k.kernel.name, "saturating_add");
    EXPECT_EQ(k.kernel.how, EXAMPLE_KERNEL_PATH);
    ASSERT_NE(k.kernel.fn, nullptr);
    EXPECT_FALSE(lab::VerifyKernel(k.kernel.fn));
}

TEST(LoadUserKernel, TakesTheSymbolAfterTheColon)
{
    const lab::LoadedKernel k = lab::LoadUserKernel(std::string(EXAMPLE_KERNEL_PATH) + ":saturating_add");
    ASSERT_TRUE(k.ok()) << k.error;
    EXPECT_EQ(k.kernel.how, EXAMPLE_KERNEL_PATH);
}

// A library whose file's name has a colon in it: the request made of its
// path and a symbol, or of its path alone, names that file, not a shorter path.
TEST(LoadUserKernel, ARequestMadeOfAPathWithAColonNamesThatFile)
{
    const std::string path = testing::TempDir() + "lib:" + std::to_string(::getpid()) + ".so";
    {
        std::ifstream in(EXAMPLE_KERNEL_PATH, std::ios::binary);
        std::ofstream out(path, std::ios::binary);
        out << in.rdbuf();
    }
    for (const std::string symbol : {"", "saturating_add"}) {
        const lab::LoadedKernel k = lab::LoadUserKernel(lab::KernelRequest(path, symbol));
        EXPECT_TRUE(k.ok()) << "symbol '" << symbol << "': " << k.error;
        EXPECT_EQ(k.kernel.how, path);
        EXPECT_EQ(lab::KernelSymbol(k), "saturating_add");
    }
    std::remove(path.c_str());
}

struct Refusal {
    const char* name;
    std::string request;
    std::string says;
};

void PrintTo(const Refusal& r, std::ostream* os)
{
    *os << r.request;
}

class LoadUserKernelRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(LoadUserKernelRefuses, WithAReadableReason)
{
    const lab::LoadedKernel k = lab::LoadUserKernel(GetParam().request);
    EXPECT_FALSE(k.ok());
    EXPECT_EQ(k.kernel.fn, nullptr);
    EXPECT_EQ(k.error, GetParam().says);
}

// A text file named like a library. Each test process makes its own, named by
// its process id, since ctest runs the cases of this table in processes of their
// own at once; it goes when the process ends.
struct TextFileOfThisProcess {
    std::string path = testing::TempDir() + "not-a-library-" + std::to_string(::getpid()) + ".so";
    TextFileOfThisProcess()
    {
        std::ofstream out(path);
        for (int i = 0; i < 64; ++i)  // long enough to be read as a header, not "file too short"
            out << "void saturating_add(void) {}\n";
    }
    ~TextFileOfThisProcess() { std::remove(path.c_str()); }
};

const std::string& TextFile()
{
    static const TextFileOfThisProcess file;
    return file.path;
}

INSTANTIATE_TEST_SUITE_P(
    Lab, LoadUserKernelRefuses,
    testing::Values(Refusal{"missing", "/nonexistent/k.so", "/nonexistent/k.so: No such file or directory"},
                    Refusal{"not_a_library", TextFile(), TextFile() + " is not a shared library that can be loaded (invalid ELF header)"},
                    Refusal{"folder", "/tmp", "/tmp is not a shared library (not a regular file)"},
                    Refusal{"no_symbol", std::string(EXAMPLE_KERNEL_PATH) + ":add_them",
                            std::string(EXAMPLE_KERNEL_PATH) + " has no function named add_them"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
