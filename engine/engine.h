#pragma once

#include "engine/binary_messenger.h"
#include "engine/event_loop.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace engine {

// What a plugin receives from the host: the messenger shared with the
// module, and the event loop.
class PluginRegistrar {
public:
    PluginRegistrar(BinaryMessenger &messenger, EventLoop &loop)
        : _messenger(messenger)
        , _loop(loop)
    {}

    BinaryMessenger &messenger() { return _messenger; }
    EventLoop &loop() { return _loop; }

private:
    BinaryMessenger &_messenger;
    EventLoop &_loop;
};

// The engine of one process: its event loop, the messenger between module
// and plugins, and the plugin registrars handed out by name.
class Engine {
public:
    explicit Engine(EventLoop &loop);
    ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // The engine the module runs on: the most recently created one that
    // still exists.
    static Engine &current();
    static bool hasCurrent();

    // Distinct for every engine created in the process.
    std::uint64_t id() const { return _id; }
    EventLoop &loop() { return _loop; }
    BinaryMessenger &messenger() { return _messenger; }
    // The same registrar for the same name.
    PluginRegistrar &registrarForPlugin(const std::string &name);

private:
    EventLoop &_loop;
    BinaryMessenger _messenger;
    std::map<std::string, std::unique_ptr<PluginRegistrar>> _registrars;
    Engine *_previous = nullptr;
    std::uint64_t _id = 0;
};

} // namespace engine
