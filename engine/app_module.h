#pragma once

// The seam between the host program and the application module it loads
// from "data/app.so" (app.dll on Windows) beside the executable.

class QWidget;

namespace engine {
class Engine;
}

// Creates the module's root view as a child of `parent`. `engine` is the
// host's engine (event loop, messenger, plugin registrars) with the plugins
// already registered; `arguments` are the command-line arguments after the
// program name (and after the host's own options), UTF-8. Returns nullptr
// after printing the reason to standard error when the view cannot be made.
using NorvaneCreateView = QWidget *(*)(engine::Engine *engine, const char *const *arguments,
                                       int argumentCount, QWidget *parent);

// The exported name of the entry point (extern "C").
inline constexpr const char *norvaneCreateViewSymbol = "norvaneCreateView";
