/*
 * Writes the text to a temporary file beside the target and renames it over the target once the
 * mode, the writing, the flush and the close have all succeeded. Fail words the reason and returns
 * false, so that a caller can return it directly.
 */
#include "lab/report/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace lab {

namespace {

bool Fail(const std::string& path, int error, std::string& why)
{
    why = "cannot write " + path + ": " + std::strerror(error);
    return false;
}

}  // namespace

bool WriteFileSafely(const std::string& path, const std::string& text, std::string& why)
{
    if (path.empty()) {
        why = "no file name to write to";
        return false;
    }
    // In the same folder, so that the rename is within one file system and atomic.
    std::string pattern = path + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return Fail(path, errno, why);
    const std::string temp(name.data());
    // The error comes in by value, before close and unlink can change errno. It closes the
    // descriptor, so the steps from the final close on do their own clean-up.
    auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(temp.c_str());
        return Fail(path, error, why);
    };
    // mkstemp makes the file 0600; a report is as readable as any other file the user writes.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a mask of 022 this gives 0644.
    if (::fchmod(fd, 0666 & ~mask) != 0)
        return abandon(errno);
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon(errno);
        }
        // A write may take fewer bytes than asked; the loop goes on from there.
        done += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, or a crash could leave the name on unfinished contents.
    if (::fsync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return Fail(path, error, why);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return Fail(path, error, why);
    }
    return true;
}

}  // namespace lab
