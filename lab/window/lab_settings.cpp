#include "lab/window/lab_settings.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace lab {

namespace {

// The company name the program keeps its settings under.
constexpr const char* kCompany = "Local AppWizard-Generated Applications";
// A few short entries; a file far larger is not the lab's doing.
constexpr qint64 kMaxStoreBytes = 1024 * 1024;

}  // namespace

std::unique_ptr<QSettings> OpenLabSettings()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/%1/Quorvex Lab.conf").arg(QString::fromLatin1(kCompany));
    const QFileInfo there(path);
    if (there.exists() && (!there.isFile() || there.size() > kMaxStoreBytes))
        return nullptr;
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

}  // namespace lab
