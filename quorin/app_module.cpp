// The entry point of the application module, loaded by the host.

#include "engine/app_module.h"
#include "engine/engine.h"
#include "quorin/main.h"
#include "quorin/models/device.h"

#include <QWidget>

#include <cstdio>

extern "C" Q_DECL_EXPORT QWidget *norvaneCreateView(engine::Engine *engine,
                                                    const char *const * /*arguments*/,
                                                    int /*argumentCount*/, QWidget *parent)
{
    if (engine == nullptr || !engine::Engine::hasCurrent() ||
        &engine::Engine::current() != engine) {
        std::fprintf(stderr, "Norvane: the application module got no running engine\n");
        return nullptr;
    }
    // The device state listens to the link from the first plugin event on.
    quorin::Device::instance();
    return new quorin::QuorinApp(parent);
}
