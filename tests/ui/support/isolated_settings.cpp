// Built into every UI test program: its settings (the folders of the file dialogs, the
// distances, the curve's choices) live in a folder of its own that goes with the process, so
// nothing a tuner set on this machine reaches a test and no test program's choices reach
// another running beside it. ui_test::freshSettings() empties them between tests.

#include <QSettings>
#include <QTemporaryDir>

namespace {

struct IsolatedSettings {
    QTemporaryDir folder;

    IsolatedSettings()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
    }
};

const IsolatedSettings isolated;

} // namespace
