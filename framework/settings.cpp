#include "settings.h"

#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QFile>
#include <memory>
#include <sys/stat.h>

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
QString StorePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
           QString::fromStdString(TheNames().company) + QLatin1Char('/') +
           QString::fromStdString(TheNames().application) + QStringLiteral(".conf");
}

// The program keeps a few short entries; a file far larger is not its own
// doing, and Qt takes seconds to write one of tens of megabytes back.
constexpr off_t kMaxStoreBytes = 1024 * 1024;

// Qt reads the file as soon as the store is made. Something there that is not
// a plain file of a sensible size is left alone, as if no settings were kept:
// a named pipe would hold up the start until someone wrote to it, a folder is
// no store, and a huge file would stall every command that adds a recent file.
std::unique_ptr<QSettings> Store()
{
    const QString path = StorePath();
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 &&
        (!S_ISREG(st.st_mode) || st.st_size > kMaxStoreBytes))
        return nullptr;
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}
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
    std::vector<std::string> values(keys.size());
    const std::unique_ptr<QSettings> store = Named() ? Store() : nullptr;
    if (!store)
        return values;
    store->beginGroup(QString::fromStdString(section));
    for (size_t i = 0; i < keys.size(); ++i) {
        const QVariant v = store->value(QString::fromStdString(keys[i]));
        if (v.typeId() == QMetaType::QString)
            values[i] = v.toString().toStdString();
    }
    return values;
}

void WriteSettingsList(const std::string& section, const std::vector<std::string>& keys,
                       const std::vector<std::string>& values)
{
    const std::unique_ptr<QSettings> store = Named() ? Store() : nullptr;
    if (!store)
        return;
    store->remove(QString::fromStdString(section));
    store->beginGroup(QString::fromStdString(section));
    for (size_t i = 0; i < keys.size() && i < values.size(); ++i)
        if (!values[i].empty())
            store->setValue(QString::fromStdString(keys[i]), QString::fromStdString(values[i]));
    store->endGroup();
    // A store that cannot be written (or read: Qt then writes nothing) keeps
    // the list for this run only.
    store->sync();
}

}  // namespace framework
