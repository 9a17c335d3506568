#pragma once

#include "engine/app_module.h"

#include <QLibrary>
#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace engine {
class Engine;
}

namespace host {

// Where the application module lies: data/app.so (data/app.dll on Windows)
// in `executableDirectory`.
QString applicationModulePath(const QString &executableDirectory);

// The application module, loaded at run time. It is never unloaded: its
// widgets and static objects live until the process ends.
class ApplicationModule {
public:
    explicit ApplicationModule(const QString &fileName);

    // Loads the library and resolves its entry point. On failure returns
    // false, and errorString() names the file and the reason.
    bool load();

    // The module's root view as a child of `parent`, handed the engine and
    // the arguments (UTF-8); nullptr, with errorString(), when the module
    // cannot make it. Only after a successful load().
    QWidget *createView(engine::Engine &engine, const std::vector<std::string> &arguments,
                        QWidget *parent);

    const QString &errorString() const { return _error; }

private:
    QLibrary _library;
    NorvaneCreateView _createView = nullptr;
    QString _error;
};

} // namespace host
