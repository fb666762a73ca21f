// The program near the end of its memory: painting that fails for want of
// memory says so once, not at every paint.

#include <QCoreApplication>
#include <QImage>
#include <QMainWindow>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

#include "app_fixture.h"
#include "tests/support/test_files.h"

using namespace apptest;

namespace {

// What the process writes on standard error while this lives goes to a file.
class StandardErrorCapture {
public:
    explicit StandardErrorCapture(std::filesystem::path file) : m_file(std::move(file))
    {
        std::fflush(stderr);
        m_saved = ::dup(2);
        const int fd = ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StandardErrorCapture() { Stop(); }
    // Standard error as it was; what was written, line by line.
    std::vector<std::string> Stop()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, 2);
            ::close(m_saved);
            m_saved = -1;
        }
        std::vector<std::string> lines;
        std::istringstream in(testing_support::Slurp(m_file));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    std::filesystem::path m_file;
    int m_saved = -1;
};

// While this lives the process may map only `headroom` bytes more than it has.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(long headroom)
    {
        ::getrlimit(RLIMIT_AS, &m_saved);
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit limit = m_saved;
        limit.rlim_cur = static_cast<rlim_t>(pages * ::sysconf(_SC_PAGESIZE) + headroom);
        ::setrlimit(RLIMIT_AS, &limit);
    }
    ~AddressSpaceLimit() { ::setrlimit(RLIMIT_AS, &m_saved); }

private:
    rlimit m_saved{};
};

using MemoryLimit = QuorvexTest;

// A window too big for the memory left cannot have its pixels, and Qt warns
// at each of its paints, in a dozen words each time.
TEST_F(MemoryLimit, PaintingThatFailsSaysSoOnce)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer maps its own memory: a limit on the address space stops it first";
#endif
    ASSERT_TRUE(Start({}, {1280, 1024}));
    QMainWindow& main = MainWindow();
    main.showNormal();
    main.resize(800, 600);
    QCoreApplication::processEvents();
    std::vector<std::string> lines;
    {
        StandardErrorCapture capture(Folder() / "stderr.txt");
        {
            AddressSpaceLimit limit(1024 * 1024);
            // A bigger window needs more pixels than there is memory for, at
            // every paint.
            main.resize(1200, 1000);
            for (int paint = 0; paint < 200; ++paint) {
                main.update();
                QCoreApplication::processEvents();
            }
        }
        lines = capture.Stop();
    }
    std::map<std::string, int> counts;
    int painterLines = 0, notActive = 0;
    for (const std::string& line : lines) {
        ++counts[line];
        painterLines += line.find("QPainter") != std::string::npos;
        notActive += line.find("Painter not active") != std::string::npos;
    }
    EXPECT_GT(painterLines, 0) << "painting did not fail: the limit was not reached";
    // One failure, whichever of the painter's calls meets it first.
    EXPECT_EQ(notActive, 1);
    EXPECT_LT(lines.size(), 20u) << "as many paints, as many messages";
    for (const auto& [line, count] : counts)
        EXPECT_EQ(count, 1) << line;

    // With memory back, the window paints again.
    QCoreApplication::processEvents();
    const QImage shown = main.grab().toImage();
    EXPECT_FALSE(shown.isNull());
    EXPECT_EQ(shown.size(), main.size() * main.devicePixelRatio());
}

}  // namespace
