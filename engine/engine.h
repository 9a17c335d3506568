#pragma once

#include "engine/binary_messenger.h"
#include "engine/event_loop.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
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

using ShutdownHookId = std::uint64_t;

// The engine of one process: its event loop, the messenger between module
// and plugins, and the plugin registrars handed out by name. The loop must
// outlive the engine.
class Engine {
public:
    explicit Engine(EventLoop &loop);
    // Stops being the current engine, then runs the shutdown hooks.
    ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // The engine the module runs on: the most recently created one that
    // still exists.
    static Engine &current();
    static bool hasCurrent();

    EventLoop &loop() { return _loop; }
    BinaryMessenger &messenger() { return _messenger; }
    // The same registrar for the same name.
    PluginRegistrar &registrarForPlugin(const std::string &name);

    // Runs `hook` when this engine ends, while its loop and messenger still
    // exist: objects that live longer than the engine drop there their
    // timers, channels and references to it. Hooks run newest first, each
    // once; a hook may remove hooks that have not run yet.
    ShutdownHookId addShutdownHook(std::function<void()> hook);
    // Forgets a hook that has not run; an unknown id does nothing.
    void removeShutdownHook(ShutdownHookId id);

private:
    EventLoop &_loop;
    BinaryMessenger _messenger;
    std::map<std::string, std::unique_ptr<PluginRegistrar>> _registrars;
    std::map<ShutdownHookId, std::function<void()>> _shutdownHooks;
    ShutdownHookId _nextHook = 1;
};

// How an object that lives longer than engines (one of the module's
// process-wide objects) works on one. It attaches to an engine and starts
// its timers through the attachment; when that engine ends, while its loop
// and messenger still exist, the attachment cancels those timers, forgets
// the engine and runs `onEnd`, where the object lets go of its channels and
// whatever else it holds of the engine. It may then attach to a later one.
class EngineAttachment {
public:
    explicit EngineAttachment(std::function<void()> onEnd = {});
    // Leaves the engine as detach() does.
    ~EngineAttachment();
    EngineAttachment(const EngineAttachment &) = delete;
    EngineAttachment &operator=(const EngineAttachment &) = delete;

    // Attaches to `engine`, leaving an earlier one first.
    void attach(Engine &engine);
    // Leaves the engine without running onEnd: its timers are cancelled.
    void detach();
    // The attached engine; nullptr when there is none.
    Engine *engine() const { return _engine; }

    // Runs `task` once, `delay` from now, on the attached engine's loop,
    // unless the engine ends or is left first; nullopt, and nothing runs,
    // without an engine.
    std::optional<TimerId> startTimer(Milliseconds delay, Task task);
    // A cancelled, finished or unknown timer never runs.
    void cancelTimer(TimerId id);

private:
    void _cancelTimers();

    std::function<void()> _onEnd;
    Engine *_engine = nullptr;
    ShutdownHookId _hook = 0;
    std::set<TimerId> _timers;
};

} // namespace engine
