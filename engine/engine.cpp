#include "engine/engine.h"

#include <stdexcept>

namespace engine {
namespace {

Engine *&currentEngine()
{
    static Engine *engine = nullptr;
    return engine;
}

} // namespace

Engine::Engine(EventLoop &loop)
    : _loop(loop)
    , _messenger(loop)
    , _previous(currentEngine())
{
    static std::uint64_t created = 0;
    _id = ++created;
    currentEngine() = this;
}

Engine::~Engine()
{
    if (currentEngine() == this)
        currentEngine() = _previous;
}

Engine &Engine::current()
{
    if (currentEngine() == nullptr)
        throw std::logic_error("no engine has been created");
    return *currentEngine();
}

bool Engine::hasCurrent()
{
    return currentEngine() != nullptr;
}

PluginRegistrar &Engine::registrarForPlugin(const std::string &name)
{
    auto &registrar = _registrars[name];
    if (!registrar)
        registrar = std::make_unique<PluginRegistrar>(_messenger, _loop);
    return *registrar;
}

} // namespace engine
