#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace host {

// The settings files QSettings() reads for the application and organization names set now:
// the user's and the system's, the application's and the organization's, whether they exist
// or not.
QStringList settingsFiles();

// When one of settingsFiles() is there but is no regular file (a pipe, a device, a folder),
// QSettings would wait in open() for ever or write into it: the process's settings then go to
// a fresh folder, which the returned object holds for the run and removes after it, so the run
// starts from the defaults and leaves that file alone. `refused` names the file. Nothing
// (and settings where they always are) when every file is regular or absent.
std::unique_ptr<QTemporaryDir> keepAwayFromIrregularSettings(QString &refused);

} // namespace host
