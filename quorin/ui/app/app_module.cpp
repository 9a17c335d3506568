// The entry point of the application module, loaded by the host.

#include "engine/app_module.h"
#include "engine/engine.h"
#include "quorin/core/models/device.h"
#include "quorin/ui/app/main.h"
#include "quorin/ui/shared/language.h"

#include <QWidget>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// The language the command line asks for ("--language=zh" or "--language=en", which the host
// checked and passes first), up to a "--".
std::optional<quorin::language::Language> askedLanguage(const char *const *arguments, int count)
{
    static constexpr const char option[] = "--language=";
    for (int index = 0; arguments != nullptr && index < count && arguments[index] != nullptr;
         ++index) {
        if (std::strcmp(arguments[index], "--") == 0)
            break;
        if (std::strncmp(arguments[index], option, sizeof option - 1) == 0)
            return quorin::language::fromCode(
                QString::fromUtf8(arguments[index] + sizeof option - 1));
    }
    return std::nullopt;
}

} // namespace

extern "C" Q_DECL_EXPORT QWidget *norvaneCreateView(engine::Engine *engine,
                                                    const char *const *arguments, int argumentCount,
                                                    QWidget *parent)
{
    if (engine == nullptr || !engine::Engine::hasCurrent() ||
        &engine::Engine::current() != engine) {
        std::fprintf(stderr, "Norvane: the application module got no running engine\n");
        return nullptr;
    }
    // The device state listens to the link from the first plugin event on.
    quorin::Device::instance();
    quorin::language::use(quorin::language::atStart(askedLanguage(arguments, argumentCount)));
    return new quorin::QuorinApp(parent);
}
