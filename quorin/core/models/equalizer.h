#pragma once

#include "quorin/core/models/change_notifier.h"
#include "quorin/core/store/data_center.h"

#include <cstdint>

namespace quorin {

// The 36-band parametric equalizer of each output of the working mode.
class Equalizer : public Notifier<Equalizer> {
public:
    // Gain in dB, stored in hundredths; a zero gain switches the band off,
    // a non-zero gain switches it on while the pair's allowance permits.
    static void setGain(const Channels &channels, int band, double dB, bool send = true);
    // Centre frequency in Hz.
    static void setFrequency(const Channels &channels, int band, std::int64_t hz, bool send = true);
    // Q as a real number, stored as Q x 10.
    static void setQValue(const Channels &channels, int band, double q);
    // All bands of one output at once (a file taken in), sending each of its gain,
    // frequency and Q frames once if anything in it changed.
    static void setBands(int channel, const BandList &bands);

    double gain(int channel, int band) const;
    std::int64_t frequency(int channel, int band) const;
    double qValue(int channel, int band) const;

    // The same for the output shown on the equalizer page.
    static double currentGain(int band);
    static std::int64_t currentFrequency(int band);
    static double currentQValue(int band);

    // False for the five bands a 31-band amplifier lacks (1, 8, 15, 29, 30).
    bool enabled(int band) const { return isEnabled(band); }
    static bool isEnabled(int band);

    // Copies gain, frequency and Q of every band of the current output to
    // its stereo partner when the pair is linked, sending what changed.
    static void linkedSend();
};

} // namespace quorin
