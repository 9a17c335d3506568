/*
 * Keeps the list of live engines, hands out plugin registrars by name and runs shutdown hooks as
 * an engine ends. An attachment puts one such hook on its engine and records the timers it starts
 * there, so the engine's end and detach() both cancel them. Either way the engine pointer is
 * cleared, and the attachment can then be attached again.
 */
#include "engine/engine.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace engine {
namespace {

// The engines alive now, oldest first; the last one is the current engine.
std::vector<Engine *> &liveEngines()
{
    static std::vector<Engine *> engines;
    return engines;
}

} // namespace

Engine::Engine(EventLoop &loop)
    : _loop(loop)
    , _messenger(loop)
{
    liveEngines().push_back(this);
}

Engine::~Engine()
{
    // Nothing a hook runs may take this engine for the current one again.
    std::erase(liveEngines(), this);
    // Ids only grow, so the last key is the newest hook: 1, 2 and 3 run as 3, 2, 1. Each hook
    // leaves the map before it runs and the end is looked up afresh, so a hook may change the map.
    while (!_shutdownHooks.empty()) {
        const auto newest = std::prev(_shutdownHooks.end());
        const auto hook = std::move(newest->second);
        _shutdownHooks.erase(newest);
        if (hook)
            hook();
    }
}

Engine &Engine::current()
{
    if (liveEngines().empty())
        throw std::logic_error("no engine has been created");
    return *liveEngines().back();
}

bool Engine::hasCurrent()
{
    return !liveEngines().empty();
}

PluginRegistrar &Engine::registrarForPlugin(const std::string &name)
{
    auto &registrar = _registrars[name];
    if (!registrar)
        registrar = std::make_unique<PluginRegistrar>(_messenger, _loop);
    return *registrar;
}

ShutdownHookId Engine::addShutdownHook(std::function<void()> hook)
{
    const ShutdownHookId id = _nextHook++;
    _shutdownHooks.emplace(id, std::move(hook));
    return id;
}

void Engine::removeShutdownHook(ShutdownHookId id)
{
    _shutdownHooks.erase(id);
}

EngineAttachment::EngineAttachment(std::function<void()> onEnd)
    : _onEnd(std::move(onEnd))
{}

EngineAttachment::~EngineAttachment()
{
    detach();
}

void EngineAttachment::attach(Engine &engine)
{
    if (_engine == &engine)
        return;
    detach();
    _engine = &engine;
    _hook = engine.addShutdownHook([this] {
        // The engine has forgotten the hook already.
        _hook = 0;
        // Cancelling goes through the engine pointer, so it comes before the pointer is cleared.
        _cancelTimers();
        _engine = nullptr;
        if (_onEnd)
            _onEnd();
    });
}

void EngineAttachment::detach()
{
    if (_engine == nullptr)
        return;
    _cancelTimers();
    // The hook captures this attachment, so it must not stay behind on an engine that was left.
    _engine->removeShutdownHook(_hook);
    _hook = 0;
    _engine = nullptr;
}

std::optional<TimerId> EngineAttachment::startTimer(Milliseconds delay, Task task)
{
    if (_engine == nullptr)
        return std::nullopt;
    // The timer forgets itself before its task runs, which may start the
    // next one.
    auto id = std::make_shared<TimerId>(0);
    *id = _engine->loop().startTimer(delay, [this, id, task = std::move(task)] {
        // The id is shared because the closure is built before the loop returns the id.
        _timers.erase(*id);
        task();
    });
    _timers.insert(*id);
    return *id;
}

void EngineAttachment::cancelTimer(TimerId id)
{
    if (_engine == nullptr || _timers.erase(id) == 0)
        return;
    _engine->loop().cancelTimer(id);
}

void EngineAttachment::_cancelTimers()
{
    for (const TimerId id : std::exchange(_timers, {}))
        _engine->loop().cancelTimer(id);
}

} // namespace engine
