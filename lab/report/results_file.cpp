/*
 * Reads a saved run into memory under a size cap and hands the text to FromJson. ReadResultsFile
 * does this through ReadCapped, which opens one descriptor and makes its checks and reads on that
 * same descriptor. ReadBaseline wraps ReadResultsFile and puts the file's name in front of a
 * refusal. A failure travels back as text in the result's `error`, and the cancel flag is looked
 * at before each read and then passed on to FromJson.
 */
#include "lab/report/results_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lab {

namespace {

// Bounds one read to 1 MiB, and so how much is read between two looks at the cancel flag.
constexpr std::size_t kChunk = std::size_t{1} << 20;

std::string TooLarge(std::uint64_t maxBytes)
{
    // Whole MiB are rounded down: a cap of 128 << 20 reads "128 MiB", one of 1000 reads "1000
    // bytes".
    const std::string size = maxBytes >= (1u << 20) ? std::to_string(maxBytes >> 20) + " MiB"
                                                    : std::to_string(maxBytes) + " bytes";
    return "larger than " + size + ", more than a saved run takes";
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Two copies would close the same descriptor twice.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// The whole file into `text`, or the reason it cannot be had.
bool ReadCapped(const std::string& path, std::uint64_t maxBytes, std::string& text, std::string& why,
                const std::atomic<bool>* cancel)
{
    // O_NONBLOCK: the open of a FIFO with no writer would wait for one.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        why = std::strerror(EISDIR);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return false;
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        why = TooLarge(maxBytes);
        return false;
    }
    // The size is checked again as the file is read: it may grow meanwhile.
    text.clear();
    text.reserve(static_cast<std::size_t>(st.st_size) + 1);
    for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            why = "cancelled";
            return false;
        }
        // One byte past the cap is allowed for, so that a longer file shows itself: with a cap of
        // 10, room starts at 11. It cannot fall to 0, since a text over the cap has already
        // returned below; a read of 0 bytes would look like the end of the file.
        const std::size_t room = static_cast<std::size_t>(maxBytes) + 1 - text.size();
        const std::size_t want = room < kChunk ? room : kChunk;
        const std::size_t at = text.size();
        text.resize(at + want);
        const ssize_t n = ::read(fd.get(), text.data() + at, want);
        if (n < 0) {
            // Takes back the zero bytes the resize added, or a retry would leave them in the text.
            text.resize(at);
            if (errno == EINTR)
                continue;
            why = std::strerror(errno);
            return false;
        }
        text.resize(at + static_cast<std::size_t>(n));
        if (n == 0)
            return true;
        if (text.size() > maxBytes) {
            why = TooLarge(maxBytes);
            return false;
        }
    }
}

}  // namespace

LoadedResults ReadResultsFile(const std::string& path, const std::atomic<bool>* cancel, std::uint64_t maxBytes)
{
    std::string text, why;
    if (!ReadCapped(path, maxBytes, text, why, cancel)) {
        LoadedResults refused;
        refused.error = why;
        return refused;
    }
    return FromJson(text, cancel);
}

LoadedResults ReadBaseline(const std::string& path)
{
    LoadedResults loaded = ReadResultsFile(path);
    if (!loaded.ok())
        loaded.error = "cannot compare with " + path + ": " + loaded.error;
    return loaded;
}

}  // namespace lab
