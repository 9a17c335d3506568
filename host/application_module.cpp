/*
 * Loads a shared library at run time, looks up one entry point in it and calls that to build the
 * root widget. load() must have succeeded before createView(), which calls the stored pointer
 * without testing it. Both report failure through their return value and leave the text in _error,
 * which a later success does not clear.
 */
#include "host/application_module.h"

#include <QWidget>

#include <exception>

namespace host {

QString applicationModulePath(const QString &executableDirectory)
{
#ifdef _WIN32
    return executableDirectory + QStringLiteral("/data/app.dll");
#else
    return executableDirectory + QStringLiteral("/data/app.so");
#endif
}

ApplicationModule::ApplicationModule(const QString &fileName)
    : _library(fileName)
{}

bool ApplicationModule::load()
{
    if (!_library.load()) {
        _error = QStringLiteral("cannot load the application module %1: %2")
                     .arg(_library.fileName(), _library.errorString());
        return false;
    }
    // resolve() gives an untyped function pointer, so the module must define the entry point with
    // exactly the signature of NorvaneCreateView.
    _createView = reinterpret_cast<NorvaneCreateView>(_library.resolve(norvaneCreateViewSymbol));
    if (_createView == nullptr) {
        _error = QStringLiteral("the application module %1 has no entry point %2: %3")
                     .arg(_library.fileName(), QLatin1String(norvaneCreateViewSymbol),
                          _library.errorString());
        return false;
    }
    return true;
}

QWidget *ApplicationModule::createView(engine::Engine &engine,
                                       const std::vector<std::string> &arguments, QWidget *parent)
{
    // These pointers borrow the strings of `arguments`, and the array itself ends with this call,
    // so the module must copy what it wants to keep.
    std::vector<const char *> pointers;
    pointers.reserve(arguments.size() + 1);
    for (const std::string &argument : arguments)
        pointers.push_back(argument.c_str());
    // Ends the array as argv ends, but is not counted: two arguments give three pointers and a
    // count of 2.
    pointers.push_back(nullptr);

    QWidget *view = nullptr;
    try {
        view = _createView(&engine, pointers.data(), static_cast<int>(arguments.size()), parent);
    } catch (const std::exception &exception) {
        _error = QStringLiteral("the application module %1 failed while creating its view: %2")
                     .arg(_library.fileName(), QString::fromUtf8(exception.what()));
        return nullptr;
    } catch (...) {
        _error = QStringLiteral("the application module %1 failed while creating its view")
                     .arg(_library.fileName());
        return nullptr;
    }
    if (view == nullptr) {
        _error = QStringLiteral("the application module %1 could not create its view")
                     .arg(_library.fileName());
    }
    return view;
}

} // namespace host
