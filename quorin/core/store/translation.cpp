/*
 * Routes core texts through one replaceable, process-wide translator function.
 */
#include "quorin/core/store/translation.h"

#include <atomic>

namespace quorin {
namespace {

std::atomic<Translator> installed{nullptr};

} // namespace

void setTranslator(Translator translator)
{
    installed.store(translator);
}

std::string translated(const char *context, const char *source)
{
    // Loaded once, so the null check and the call use the same pointer.
    const Translator translator = installed.load();
    return translator != nullptr ? translator(context, source) : std::string(source);
}

} // namespace quorin
