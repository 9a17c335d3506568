#include "host/settings_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace host {
namespace {

bool readNothing(QIODevice &, QSettings::SettingsMap &)
{
    return true;
}

bool writeNothing(QIODevice &, const QSettings::SettingsMap &)
{
    return true;
}

// The folder QSettings keeps a scope's native files in: asked of a format of its own whose
// files never exist, since a native QSettings opens its files as it is made.
QString settingsFolder(QSettings::Scope scope)
{
    static const QSettings::Format probe = QSettings::registerFormat(
        QStringLiteral("norvane-folder-probe"), readNothing, writeNothing);
    const QString organization = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    const QString file = QSettings(probe, scope, organization, application).fileName();
    if (file.isEmpty())
        return {};
    // <folder>/<organization>/<application>.norvane-folder-probe
    return QFileInfo(QFileInfo(file).absolutePath()).absolutePath();
}

} // namespace

QStringList settingsFiles()
{
    const QString organization = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    QStringList folders{settingsFolder(QSettings::UserScope),
                        settingsFolder(QSettings::SystemScope)};
#ifdef Q_OS_UNIX
    // Unless a folder was set for them, the system's files are looked for in every XDG
    // configuration folder after the user's.
    QStringList system = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    if (!system.isEmpty())
        system.removeFirst();
    folders += system;
#endif
    QStringList files;
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        files << QDir(folder).filePath(organization + '/' + application + ".conf")
              << QDir(folder).filePath(organization + ".conf");
    }
    files.removeDuplicates();
    return files;
}

std::unique_ptr<QTemporaryDir> keepAwayFromIrregularSettings(QString &refused)
{
    for (const QString &file : settingsFiles()) {
        const QFileInfo info(file);
        if (!info.exists() || info.isFile())
            continue;
        refused = file;
        auto folder = std::make_unique<QTemporaryDir>();
        for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
            for (const auto scope : {QSettings::UserScope, QSettings::SystemScope})
                QSettings::setPath(format, scope, folder->path());
        }
        return folder;
    }
    return nullptr;
}

} // namespace host
