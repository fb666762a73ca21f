/*
 * Reads, checks and replaces files by path, handing failures back as text in a caller's reason
 * string. OpenForReading gives out a descriptor for a regular file only, which the caller must
 * close. ReplaceFileContents writes a temporary file beside the target and renames it into place,
 * so a failure before the rename leaves the old contents as they were. FileErrorText turns a verb,
 * a path and such a reason into one sentence.
 */
#include "file_access.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace framework {

namespace {

std::string Reason(int err)
{
    return std::strerror(err);
}

std::string DirectoryOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // "/a.txt" has its slash at 0, where the prefix would be empty, so the root is named outright.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(int fd, std::string_view data)
{
    // write may take fewer bytes than offered, so the rest is offered again; an interrupted call
    // is simply repeated.
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

std::string AbsolutePath(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

std::string FileErrorText(std::string_view verb, const std::string& path, const std::string& reason)
{
    return "Cannot " + std::string(verb) + " \"" + path + "\": " + reason + ".";
}

int OpenForReading(const std::string& path, std::string& reason)
{
    // O_NONBLOCK: a named pipe with no writer would otherwise hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reason = Reason(errno);
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        reason = Reason(errno);
        ::close(fd);
        return -1;
    }
    // The check is made on the open descriptor, so it concerns the very file that will be read
    // even if the path is changed meanwhile.
    if (!S_ISREG(st.st_mode)) {
        reason = S_ISDIR(st.st_mode) ? Reason(EISDIR) : "Not a regular file";
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool IsNonEmptyFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

bool ReplaceFileContents(const std::string& path, std::string_view contents, std::string& reason)
{
    struct stat existing;
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        reason = Reason(EISDIR);
        return false;
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        reason = "Not a regular file";
        return false;
    }
    // Refuse a file we may not write, as writing in place would, although the
    // rename alone only needs the folder to be writable.
    if (exists && ::access(path.c_str(), W_OK) != 0) {
        reason = Reason(errno);
        return false;
    }

    // For "docs/a.txt" this gives "docs/.a.txt.XXXXXX". The temporary shares the target's folder
    // because rename cannot cross file systems.
    std::string tmpl = DirectoryOf(path) + "/." + BaseNameOf(path) + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        reason = Reason(errno);
        return false;
    }
    // The error code comes in as an argument, taken before close and unlink can overwrite errno.
    auto fail = [&](int err) {
        reason = Reason(err);
        ::close(fd);
        ::unlink(name.data());
        return false;
    };
    // mkostemp creates the file with mode 0600, so the old file's mode is copied, or a new file
    // gets the usual default: a mask of 022 gives 0644.
    if (exists) {
        if (::fchmod(fd, existing.st_mode & 07777) != 0)
            return fail(errno);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::fchmod(fd, 0666 & ~mask) != 0)
            return fail(errno);
    }
    // The data must reach the disk before the rename makes it visible under the real name.
    if (!WriteAll(fd, contents) || ::fsync(fd) != 0)
        return fail(errno);
    // This does not go through fail, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        reason = Reason(errno);
        ::unlink(name.data());
        return false;
    }
    if (::rename(name.data(), path.c_str()) != 0) {
        reason = Reason(errno);
        ::unlink(name.data());
        return false;
    }
    return true;
}

}  // namespace framework
