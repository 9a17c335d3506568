#pragma once

// The simulated amplifier's state in the program's units, for comparing the two.

#include "plugins/bluetoothle_plugin/simulated/amplifier.h"
#include "quorin/core/protocol/message2/load_message.h"
#include "quorin/core/store/data_center.h"

#include <string>

namespace simulated::testing {

// A mode of the amplifier as the program's store holds it.
inline quorin::ModeModel toAppMode(const Mode &mode)
{
    quorin::ModeModel app;
    for (std::size_t c = 0; c < static_cast<std::size_t>(channelCount); ++c) {
        app.volumes[c] = mode.volumes[c] * 25;
        app.delays[c] = mode.delays[c];
        app.phases[c] = mode.phases[c];
        const Crossover &crossover = mode.crossovers[c];
        app.crossOvers[c] = {crossover.highFrequency, crossover.highSlope, crossover.lowFrequency,
                             crossover.lowSlope};
        for (std::size_t band = 0; band < static_cast<std::size_t>(bandCount); ++band) {
            const Band &source = mode.bands[c][band];
            app.equalizers[c][band] = {source.active, source.gain * 25, source.frequency, source.q};
        }
    }
    for (std::size_t i = 0; i < mode.bass.size(); ++i)
        app.bass[i] = mode.bass[i];
    return app;
}

// The amplifier's working parameters as a store: its globals from its parameter image, its
// working mode converted; false with the reason when the image does not decode.
inline bool appView(const Amplifier &amplifier, quorin::DataCenter &view, std::string *reason)
{
    if (!quorin::decodeParameterImage(amplifier.parameterImage(), view, reason))
        return false;
    view.activeMode = toAppMode(amplifier.workingMode());
    return true;
}

} // namespace simulated::testing
