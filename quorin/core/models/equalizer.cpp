/*
 * Edits and reads the equalizer bands of the working mode in the store, which holds scaled
 * integers: gain times 100, Q times 10, frequency in plain Hz. Each setter checks its arguments
 * before the first write, so a refused call changes nothing; it then stores, sends its frames and
 * notifies once at the end. The plain getters undo the scaling, and the current ones pass them the
 * output the store names as current. linkedSend copies one output of a linked pair onto the other.
 */
#include "quorin/core/models/equalizer.h"

#include "quorin/core/protocol/message/equalizer_frequency_message.h"
#include "quorin/core/protocol/message/equalizer_gain_message.h"
#include "quorin/core/protocol/message/equalizer_q_value_message.h"
#include "quorin/core/store/data_center.h"

#include <algorithm>

namespace quorin {
namespace {

EqualizerModel &bandOf(int channel, int band)
{
    return DataCenter::instance().activeMode.equalizers[channel][band];
}

// The range test runs before bandOf, so an index out of range yields null and never reaches the
// arrays.
const EqualizerModel *findBand(int channel, int band)
{
    return isChannel(channel) && isBand(band) ? &bandOf(channel, band) : nullptr;
}

// A band with a non-zero gain is switched on only while fewer bands than
// the pair's allowance are on; an active band stays active.
void updateActive(int channel, int band)
{
    auto &store = DataCenter::instance();
    auto &bands = store.activeMode.equalizers[channel];
    if (bands[band].gain == 0) {
        bands[band].active = 0;
        return;
    }
    // The band itself is counted if it is already on. With an allowance of 5 and five bands on, a
    // sixth keeps its 0, while one of the five fails the test as well but keeps its 1.
    const auto activeCount = std::count_if(bands.begin(), bands.end(),
                                           [](const auto &model) { return model.active == 1; });
    // Two neighbouring outputs read the same allowance, channels 4 and 5 both entry 2, while the
    // count covers this channel alone.
    if (activeCount < store.eqValidNumbers[channel / 2])
        bands[band].active = 1;
}

} // namespace

void Equalizer::setGain(const Channels &channels, int band, double dB, bool send)
{
    // -3.5 dB becomes -350. The result is optional, so it is dereferenced only after checkNumber
    // has accepted it.
    const auto gain = rounded(dB * 100);
    if (!checkChannels("Equalizer.setGain", channels) || !checkBand("Equalizer.setGain", band) ||
        !checkNumber("Equalizer.setGain", gain)) {
        return;
    }
    for (const int channel : channels) {
        bandOf(channel, band).gain = *gain;
        // Works from the gain just stored, so it has to follow the write. A band set to 0 frees
        // its place, but a band left off earlier is not switched on here until its own gain is set
        // again.
        updateActive(channel, band);
        // Without `send` the store and the listeners are still updated; only the frame is left
        // out.
        if (send)
            EqualizerGainMessage(channel).send();
    }
    notify();
}

void Equalizer::setFrequency(const Channels &channels, int band, std::int64_t hz, bool send)
{
    if (!checkChannels("Equalizer.setFrequency", channels) ||
        !checkBand("Equalizer.setFrequency", band)) {
        return;
    }
    for (const int channel : channels) {
        bandOf(channel, band).frequency = hz;
        if (send)
            EqualizerFrequencyMessage(channel).send();
    }
    notify();
}

void Equalizer::setQValue(const Channels &channels, int band, double q)
{
    // Stored in tenths: a Q of 1.4 becomes 14.
    const auto value = rounded(q * 10);
    if (!checkChannels("Equalizer.setQValue", channels) ||
        !checkBand("Equalizer.setQValue", band) || !checkNumber("Equalizer.setQValue", value)) {
        return;
    }
    for (const int channel : channels) {
        bandOf(channel, band).qValue = *value;
        EqualizerQValueMessage(channel).send();
    }
    notify();
}

void Equalizer::setBands(int channel, const BandList &bands)
{
    if (!checkChannel("Equalizer.setBands", channel))
        return;
    auto &stored = DataCenter::instance().activeMode.equalizers[channel];
    // Has to be worked out before the assignment below, which overwrites the old bands and with
    // them every difference.
    const auto changes = bandChanges(stored, bands);
    stored = bands;
    if (changes.gain)
        EqualizerGainMessage(channel).send();
    if (changes.frequency)
        EqualizerFrequencyMessage(channel).send();
    if (changes.q)
        EqualizerQValueMessage(channel).send();
    notify();
}

double Equalizer::gain(int channel, int band) const
{
    const auto *model = findBand(channel, band);
    // The divisor is a double, so the fraction survives: -350 reads as -3.5. A band out of range
    // reads as 0, just like a flat one.
    return model ? model->gain / 100.0 : 0.0;
}

std::int64_t Equalizer::frequency(int channel, int band) const
{
    const auto *model = findBand(channel, band);
    return model ? model->frequency : 0;
}

double Equalizer::qValue(int channel, int band) const
{
    const auto *model = findBand(channel, band);
    return model ? model->qValue / 10.0 : 0.0;
}

double Equalizer::currentGain(int band)
{
    return instance().gain(DataCenter::currentEqualizerChannel(), band);
}

std::int64_t Equalizer::currentFrequency(int band)
{
    return instance().frequency(DataCenter::currentEqualizerChannel(), band);
}

double Equalizer::currentQValue(int band)
{
    return instance().qValue(DataCenter::currentEqualizerChannel(), band);
}

bool Equalizer::isEnabled(int band)
{
    return isBandEnabled(DataCenter::instance().eqTotal, band);
}

void Equalizer::linkedSend()
{
    auto &store = DataCenter::instance();
    // Either condition is enough to go on; the copy is skipped only when both are false.
    if (!store.linkEnabled && !DataCenter::isEqualizerLinked())
        return;
    const int channel = DataCenter::currentEqualizerChannel();
    if (!checkChannel("Equalizer.linkedSend", channel))
        return;
    const int partner = partnerOf(channel);
    const auto &source = store.activeMode.equalizers[channel];
    auto &target = store.activeMode.equalizers[partner];
    bool gainChanged = false;
    bool frequencyChanged = false;
    bool qChanged = false;
    // The differences have to be noted before the copy in the same pass erases them. One band is
    // enough to raise a flag: if only the Q of band 7 differs, the partner gets its Q frame and
    // neither of the other two. A second call without an edit in between finds nothing to send.
    for (int band = 0; band < bandCount; ++band) {
        gainChanged |= target[band].gain != source[band].gain;
        frequencyChanged |= target[band].frequency != source[band].frequency;
        qChanged |= target[band].qValue != source[band].qValue;
        target[band].gain = source[band].gain;
        target[band].frequency = source[band].frequency;
        target[band].qValue = source[band].qValue;
    }
    if (gainChanged)
        EqualizerGainMessage(partner).send();
    if (frequencyChanged)
        EqualizerFrequencyMessage(partner).send();
    if (qChanged)
        EqualizerQValueMessage(partner).send();
}

} // namespace quorin
