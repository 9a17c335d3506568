/*
 * Replaces a panel's settings whole and notifies even when the new values equal the old; a reset
 * of both notifies once.
 */
#include "quorin/core/session/panel_settings.h"

#include <utility>

namespace quorin {

void PanelSettings::setAutoEq(AutoEqSettings settings)
{
    _autoEq = std::move(settings);
    notifyListeners();
}

void PanelSettings::setSum(SumSettings settings)
{
    _sum = settings;
    notifyListeners();
}

void PanelSettings::reset()
{
    _autoEq = {};
    _sum = {};
    notifyListeners();
}

} // namespace quorin
