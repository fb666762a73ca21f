#include "settings.h"

#include <QSettings>
#include <QString>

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

QSettings Store()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(TheNames().company),
                     QString::fromStdString(TheNames().application));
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
    if (!Named())
        return values;
    QSettings store = Store();
    store.beginGroup(QString::fromStdString(section));
    for (size_t i = 0; i < keys.size(); ++i) {
        const QVariant v = store.value(QString::fromStdString(keys[i]));
        if (v.typeId() == QMetaType::QString)
            values[i] = v.toString().toStdString();
    }
    return values;
}

void WriteSettingsList(const std::string& section, const std::vector<std::string>& keys,
                       const std::vector<std::string>& values)
{
    if (!Named())
        return;
    QSettings store = Store();
    store.remove(QString::fromStdString(section));
    store.beginGroup(QString::fromStdString(section));
    for (size_t i = 0; i < keys.size() && i < values.size(); ++i)
        if (!values[i].empty())
            store.setValue(QString::fromStdString(keys[i]), QString::fromStdString(values[i]));
    store.endGroup();
    store.sync();  // a store that cannot be written keeps the list for this run only
}

}  // namespace framework
