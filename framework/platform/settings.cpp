#include "framework/platform/settings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryFile>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "framework/system/file_access.h"

namespace framework {

namespace {
struct Names {
    std::string company, application;
};
Names& TheNames()
{
    static Names names;
    return names;
}

// Settings are off until the program has named its store.
bool Named()
{
    return !TheNames().company.empty() && !TheNames().application.empty();
}

// The one file of the store, in the place and format Qt gives a user's
// settings on Linux. Only it is read: none of the system's or the company's
// files besides.
std::string StorePath()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QLatin1Char('/') + QString::fromStdString(TheNames().company) + QLatin1Char('/') +
                         QString::fromStdString(TheNames().application) + QStringLiteral(".conf");
    return QFile::encodeName(path).toStdString();
}

std::string FolderOf(const std::string& path)
{
    return path.substr(0, path.rfind('/'));
}

// The program keeps a few short entries; a file far larger is not its own
// doing, and Qt takes seconds to write one of tens of megabytes back.
constexpr off_t kMaxStoreBytes = 1024 * 1024;

enum class Stored { missing, read, unusable };

// Something there that is not a plain file of a sensible size is left alone,
// as if no settings were kept: a named pipe would hold up the start until
// someone wrote to it, a folder is no store, and a huge file would stall
// every command that adds a recent file.
Stored ReadStore(const std::string& path, std::string& bytes)
{
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT ? Stored::missing : Stored::unusable;
    struct stat st;
    Stored result = Stored::unusable;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxStoreBytes) {
        std::vector<char> buffer(static_cast<size_t>(kMaxStoreBytes) + 1);
        size_t got = 0;
        ssize_t n = 0;
        while (got < buffer.size() && (n = ::read(fd, buffer.data() + got, buffer.size() - got)) != 0) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            got += static_cast<size_t>(n);
        }
        if (n >= 0 && got <= static_cast<size_t>(kMaxStoreBytes)) {
            bytes.assign(buffer.data(), got);
            result = Stored::read;
        }
    }
    ::close(fd);
    return result;
}

bool WriteBytes(int fd, const std::string& bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Qt keeps what it read of a settings file and, when asked again, reads the
// file anew only if its size or time of change differs, a time the file
// system gives in steps of milliseconds. Another program's list of the same
// length stored within the same step would go unseen. So Qt is handed a copy
// of the store's bytes under a name never used before, and only reads and
// writes the format; the store itself is read and replaced here.
std::unique_ptr<QSettings> SettingsOver(const std::string& copy)
{
    return std::make_unique<QSettings>(QFile::decodeName(copy.c_str()), QSettings::IniFormat);
}

QVariant Encoded(const std::string& value)
{
    const QByteArray bytes(value.data(), static_cast<qsizetype>(value.size()));
    const QString text = QString::fromUtf8(bytes);
    // Older settings and older versions of the program hold names as text.
    if (text.toUtf8() == bytes)
        return text;
    return bytes;
}

std::string Decoded(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString)
        return v.toString().toStdString();
    if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = v.toByteArray();
        return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    return {};
}

std::vector<std::string> ValuesOf(QSettings& settings, const std::string& section, const std::vector<std::string>& keys)
{
    std::vector<std::string> values(keys.size());
    settings.beginGroup(QString::fromStdString(section));
    for (size_t i = 0; i < keys.size(); ++i)
        values[i] = Decoded(settings.value(QString::fromStdString(keys[i])));
    settings.endGroup();
    return values;
}

// An exclusive lock on a file beside the store, held while it lives. Not
// Qt's own lock file (<store>.lock), which Qt makes and removes as it writes.
class StoreLock {
public:
    explicit StoreLock(const std::string& store)
    {
        const std::string name = FolderOf(store) + "/." + store.substr(store.rfind('/') + 1) + ".lock";
        m_fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
        int locked = -1;
        while (m_fd >= 0 && (locked = ::flock(m_fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (m_fd >= 0 && locked != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~StoreLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);  // and with it the lock
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// A working copy of the store beside it, for Qt to read and write the format
// in; removed again when done.
class Beside {
public:
    explicit Beside(const std::string& store)
        : m_name(FolderOf(store) + "/." + store.substr(store.rfind('/') + 1) + ".XXXXXX")
    {
        m_fd = ::mkostemp(m_name.data(), O_CLOEXEC);
    }
    ~Beside()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            ::unlink(m_name.c_str());
        }
    }
    Beside(const Beside&) = delete;
    Beside& operator=(const Beside&) = delete;
    int fd() const { return m_fd; }
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
    int m_fd = -1;
};
}  // namespace

void SetSettingsNames(const std::string& company, const std::string& application)
{
    TheNames() = {company, application};
}

const std::string& SettingsCompany()
{
    return TheNames().company;
}

const std::string& SettingsApplication()
{
    return TheNames().application;
}

std::vector<std::string> ReadSettingsList(const std::string& section, const std::vector<std::string>& keys)
{
    std::string bytes;
    if (!Named() || ReadStore(StorePath(), bytes) != Stored::read)
        return std::vector<std::string>(keys.size());
    QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/quorvex-settings-XXXXXX"));
    const auto size = static_cast<qint64>(bytes.size());
    if (!copy.open() || copy.write(bytes.data(), size) != size || !copy.flush()) {
        // No room for a copy: Qt reads the store itself, as good as ever but
        // for another program's change within the same step of the clock.
        return ValuesOf(*SettingsOver(StorePath()), section, keys);
    }
    return ValuesOf(*SettingsOver(QFile::encodeName(copy.fileName()).toStdString()), section, keys);
}

bool UpdateSettingsList(const std::string& section, const std::vector<std::string>& keys,
                        const std::function<void(std::vector<std::string>&)>& change)
{
    if (!Named())
        return false;
    // Through a link, the file it points to; a link to nowhere is left alone.
    const std::string path = StorePath();
    const std::string store = LinkTarget(path);
    struct stat st;
    const bool exists = ::lstat(store.c_str(), &st) == 0;
    if (store != path && (!exists || S_ISLNK(st.st_mode)))
        return false;
    std::error_code ec;
    std::filesystem::create_directories(FolderOf(store), ec);
    const StoreLock lock(store);
    if (!lock.Held())
        return false;

    std::string bytes;
    const Stored stored = ReadStore(store, bytes);
    if (stored == Stored::unusable)
        return false;
    // A file that may not be written stays as it is, as Qt leaves it.
    if (stored == Stored::read && ::access(store.c_str(), W_OK) != 0)
        return false;
    Beside copy(store);
    if (copy.fd() < 0 || !WriteBytes(copy.fd(), bytes))
        return false;
    {
        const std::unique_ptr<QSettings> settings = SettingsOver(copy.name());
        std::vector<std::string> values = ValuesOf(*settings, section, keys);
        change(values);
        settings->remove(QString::fromStdString(section));
        settings->beginGroup(QString::fromStdString(section));
        for (size_t i = 0; i < keys.size() && i < values.size(); ++i)
            if (!values[i].empty())
                settings->setValue(QString::fromStdString(keys[i]), Encoded(values[i]));
        settings->endGroup();
        settings->sync();
        // A format error is what Qt found in the file it read; it writes the
        // file anew all the same.
        if (settings->status() == QSettings::AccessError)
            return false;
    }
    // Qt has written the copy through a file of its own: the name is the
    // same, the file is not. Its bytes replace the store as a saved document
    // replaces its file.
    std::string updated;
    if (ReadStore(copy.name(), updated) != Stored::read)
        return false;
    std::string reason;
    return ReplaceFileContents(store, updated, reason);
}

}  // namespace framework
