#include "framework/system/file_access.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// The temporary files being written, so that a signal that ends the program
// removes them instead of leaving ".run.json.Xa3f9q" behind. A handler may
// read only what is already in place: fixed slots, each claimed by a flag.
struct TemporarySlot {
    std::atomic<bool> claimed{false};
    std::atomic<bool> named{false};
    char name[PATH_MAX];
};
TemporarySlot g_temporaries[8];
const int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGXFSZ};

extern "C" void RemoveTemporariesAndEnd(int sig)
{
    for (TemporarySlot& slot : g_temporaries)
        if (slot.named.load())
            ::unlink(slot.name);
    // Then end as the signal would have ended the program.
    ::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
}

// Once, and only for the signals nobody has taken: a program's own handler,
// or a signal it ignores, stays as it is.
void TakeEndingSignals()
{
    static std::atomic<bool> taken{false};
    if (taken.exchange(true))
        return;
    for (const int sig : kEndingSignals) {
        struct sigaction now {};
        if (::sigaction(sig, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL)
            continue;
        struct sigaction ours {};
        ours.sa_handler = RemoveTemporariesAndEnd;
        sigemptyset(&ours.sa_mask);
        ::sigaction(sig, &ours, nullptr);
    }
}

// Makes a temporary file beside `target` and holds its name in a slot while
// it exists. The ending signals wait while the file is made and named, so
// that none comes between the two. On failure fd is -1 and `error` says why.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& target)
    {
        const std::string tmpl = TemporaryNameBeside(target);
        name.assign(tmpl.begin(), tmpl.end());
        name.push_back('\0');
        TakeEndingSignals();
        sigset_t ending, before;
        sigemptyset(&ending);
        for (const int sig : kEndingSignals)
            sigaddset(&ending, sig);
        ::pthread_sigmask(SIG_BLOCK, &ending, &before);
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        const int err = errno;
        if (fd >= 0 && std::strlen(name.data()) < sizeof(TemporarySlot::name)) {
            for (TemporarySlot& slot : g_temporaries) {
                if (slot.claimed.exchange(true))
                    continue;
                std::strcpy(slot.name, name.data());
                slot.named.store(true);
                m_slot = &slot;
                break;
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        error = err;
        // A folder of a file system such as /proc is there but takes no new
        // names, and says so as if it were missing.
        struct stat st;
        if (fd < 0 && err == ENOENT && ::stat(DirectoryOf(target).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            error = EACCES;
    }
    const char* Name() const { return name.data(); }
    // Once the file is renamed or removed.
    ~TemporaryFile()
    {
        if (!m_slot)
            return;
        m_slot->named.store(false);
        m_slot->claimed.store(false);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd = -1;
    int error = 0;

private:
    std::vector<char> name;
    TemporarySlot* m_slot = nullptr;
};

// The descriptor that /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N
// names, or -1: writing to one goes to the descriptor itself, after what is
// already written there, as a shell's redirection to it does.
int DescriptorNamed(const std::string& path)
{
    if (path == "/dev/stdin")
        return STDIN_FILENO;
    if (path == "/dev/stdout")
        return STDOUT_FILENO;
    if (path == "/dev/stderr")
        return STDERR_FILENO;
    for (const std::string_view prefix : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/")}) {
        if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size())
            continue;
        int fd = -1;
        const char* begin = path.data() + prefix.size();
        const char* end = path.data() + path.size();
        const auto [ptr, ec] = std::from_chars(begin, end, fd);
        if (ec == std::errc() && ptr == end && fd >= 0)
            return fd;
    }
    return -1;
}

// A socket's name is connected to, and the text sent, without a SIGPIPE.
int ConnectTo(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    for (const int type : {SOCK_STREAM, SOCK_SEQPACKET, SOCK_DGRAM}) {
        const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
            return fd;
        const int err = errno;
        ::close(fd);
        if (err != EPROTOTYPE) {
            errno = err;
            return -1;
        }
    }
    return -1;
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
    const TemporaryFile temporary(target);
    const int fd = temporary.fd;
    const char* name = temporary.Name();
    if (fd < 0) {
        reason = Reason(temporary.error);
        return false;
    }
    auto fail = [&](int err) {
        reason = Reason(err);
        ::close(fd);
        ::unlink(name);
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
        ::unlink(name);
        return false;
    }
    if (::rename(name, target.c_str()) != 0) {
        reason = Reason(errno);
        ::unlink(name);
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

OutputKind KindOfOutput(const std::string& path)
{
    if (DescriptorNamed(path) >= 0)
        return OutputKind::descriptor;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return OutputKind::file;
    return S_ISDIR(st.st_mode) ? OutputKind::folder : OutputKind::stream;
}

bool CheckOutput(const std::string& path, std::string& reason)
{
    if (path.empty()) {
        reason = Reason(ENOENT);
        return false;
    }
    switch (KindOfOutput(path)) {
    case OutputKind::folder:
        reason = Reason(EISDIR);
        return false;
    case OutputKind::descriptor: {
        const int flags = ::fcntl(DescriptorNamed(path), F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
            reason = Reason(EBADF);
            return false;
        }
        return true;
    }
    case OutputKind::stream: {
        struct stat st;
        // A socket is connected to only when written; a FIFO or a device is
        // not opened here, which could block or have effects of its own.
        if (::stat(path.c_str(), &st) == 0 && !S_ISSOCK(st.st_mode) && ::access(path.c_str(), W_OK) != 0) {
            reason = Reason(errno);
            return false;
        }
        return true;
    }
    case OutputKind::file:
        break;
    }
    const std::string target = LinkTarget(path);
    if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0) {
        reason = Reason(errno);
        return false;
    }
    // Whether the folder takes a new file is known only by making one: a
    // folder of /proc, or of a file system mounted read-only, looks writable.
    const TemporaryFile probe(target);
    if (probe.fd < 0) {
        reason = Reason(probe.error);
        return false;
    }
    ::close(probe.fd);
    ::unlink(probe.Name());
    return true;
}

bool WriteOutput(const std::string& path, std::string_view contents, std::string& reason, bool& writeError)
{
    writeError = false;
    switch (KindOfOutput(path)) {
    case OutputKind::file:
        return ReplaceFileContents(path, contents, reason);
    case OutputKind::folder:
        reason = Reason(EISDIR);
        return false;
    case OutputKind::descriptor: {
        const int fd = DescriptorNamed(path);
        std::fflush(nullptr);  // what the program printed there comes first
        if (!WriteAll(fd, contents)) {
            reason = Reason(errno);
            writeError = errno != EBADF;
            return false;
        }
        return true;
    }
    case OutputKind::stream:
        break;
    }
    struct stat st;
    const bool socket = ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
    // A FIFO's open waits for its reader, as a shell's redirection does.
    const int fd = socket ? ConnectTo(path) : ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = Reason(errno);
        return false;
    }
    bool written = true;
    if (socket) {
        for (std::string_view rest = contents; written && !rest.empty();) {
            const ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            written = n >= 0;
            if (written)
                rest.remove_prefix(static_cast<size_t>(n));
        }
    } else {
        written = WriteAll(fd, contents);
    }
    const int err = errno;
    // A device's close may report what its writes did not (a file system behind it).
    if (::close(fd) != 0 && written) {
        written = false;
        reason = Reason(errno);
    } else if (!written) {
        reason = Reason(err);
    }
    writeError = !written;
    return written;
}

bool SameOutput(const std::string& a, const std::string& b)
{
    const int fdA = DescriptorNamed(a), fdB = DescriptorNamed(b);
    struct stat stA, stB;
    const bool hasA = fdA >= 0 ? ::fstat(fdA, &stA) == 0 : ::stat(a.c_str(), &stA) == 0;
    const bool hasB = fdB >= 0 ? ::fstat(fdB, &stB) == 0 : ::stat(b.c_str(), &stB) == 0;
    if (hasA && hasB)
        return stA.st_dev == stB.st_dev && stA.st_ino == stB.st_ino;
    if (hasA != hasB)
        return false;
    // Neither there yet: the same name once the links and the folders' own
    // names are followed.
    auto named = [](const std::string& path) {
        const std::string target = LinkTarget(path);
        char* folder = ::realpath(DirectoryOf(target).c_str(), nullptr);
        if (!folder)
            return AbsolutePath(target);
        const std::string resolved = std::string(folder) + "/" + BaseNameOf(target);
        std::free(folder);
        return resolved;
    };
    return named(a) == named(b);
}

}  // namespace framework
