#include "framework/system/file_access.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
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
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name for the temporary file in the file's own folder (a rename does not
// cross file systems): ".<name>.XXXXXX", the name shortened, at a whole
// UTF-8 character, so that the whole fits where the name itself just fits.
std::string TemporaryNameBeside(const std::string& path)
{
    const std::string folder = DirectoryOf(path);
    const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    constexpr size_t kAdded = sizeof(".") - 1 + sizeof(".XXXXXX") - 1;
    const size_t room = nameMax > static_cast<long>(kAdded) ? static_cast<size_t>(nameMax) - kAdded : 0;
    std::string base = BaseNameOf(path);
    if (base.size() > room) {
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
            --cut;
        base.resize(cut);
    }
    return (folder == "/" ? "" : folder) + "/." + base + ".XXXXXX";
}

bool WriteAll(int fd, std::string_view data)
{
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

std::string LinkTarget(const std::string& path)
{
    std::string target = path;
    // As many links as the system itself follows before it gives up (ELOOP).
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        std::vector<char> buffer(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = ::readlink(target.c_str(), buffer.data(), buffer.size());
        if (n < 0 || static_cast<size_t>(n) >= buffer.size())
            break;
        const std::string next(buffer.data(), static_cast<size_t>(n));
        target = !next.empty() && next.front() == '/' ? next : DirectoryOf(target) + "/" + next;
    }
    if (target == path)
        return path;
    // The folder's real name, so that the user reads where the file is, not
    // how the link spelt the way there.
    char* folder = ::realpath(DirectoryOf(target).c_str(), nullptr);
    if (!folder)
        return target;
    const std::string resolved = std::string(folder) + (std::strcmp(folder, "/") == 0 ? "" : "/") + BaseNameOf(target);
    std::free(folder);
    return resolved;
}

bool ReplaceFileContents(const std::string& path, std::string_view contents, std::string& reason)
{
    // Through a symbolic link the file it points to is replaced, and the link stays.
    const std::string target = LinkTarget(path);
    struct stat existing;
    const bool exists = ::lstat(target.c_str(), &existing) == 0;
    if (exists && S_ISLNK(existing.st_mode)) {
        reason = Reason(ELOOP);
        return false;
    }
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
    if (exists && ::access(target.c_str(), W_OK) != 0) {
        reason = Reason(errno);
        return false;
    }

    const std::string folder = DirectoryOf(target);
    std::string tmpl = TemporaryNameBeside(target);
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        // A folder of a file system such as /proc is there but takes no new
        // names, and says so as if it were missing.
        struct stat st;
        if (err == ENOENT && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            err = EACCES;
        reason = Reason(err);
        return false;
    }
    auto fail = [&](int err) {
        reason = Reason(err);
        ::close(fd);
        ::unlink(name.data());
        return false;
    };
    if (exists) {
        // Owner and group first: a change of owner clears the set-id bits.
        // Only root may give a file away, and only to a group of one's own
        // may an owner change it; otherwise the file becomes the saver's.
        if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
            if (errno != EPERM)
                return fail(errno);
            if (::fchown(fd, static_cast<uid_t>(-1), existing.st_gid) != 0 && errno != EPERM)
                return fail(errno);
        }
        if (::fchmod(fd, existing.st_mode & 07777) != 0)
            return fail(errno);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::fchmod(fd, 0666 & ~mask) != 0)
            return fail(errno);
    }
    if (!WriteAll(fd, contents) || ::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        reason = Reason(errno);
        ::unlink(name.data());
        return false;
    }
    if (::rename(name.data(), target.c_str()) != 0) {
        reason = Reason(errno);
        ::unlink(name.data());
        return false;
    }
    // The new name must reach the disk too, or a crash may bring back the old
    // file or none. The file is saved already: a folder that cannot be synced
    // changes nothing of that.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace framework
