#include "quorin/message2/import_message.h"

#include "quorin/byte_io.h"
#include "quorin/data_center.h"
#include "quorin/message/noise_message.h"

namespace quorin {
namespace {

// Hundredths of a dB to quarter-dB steps, rounded to nearest (halves away
// from zero).
std::int64_t quarterSteps(std::int64_t hundredths)
{
    // Adding 12 before dividing rounds to nearest: 37 gives 49 / 25 = 1, 38 gives 50 / 25 = 2, and
    // -38 gives -2.
    return hundredths >= 0 ? (hundredths + 12) / 25 : -((-hundredths + 12) / 25);
}

void writeMode(ByteWriter &out, const ModeModel &mode)
{
    for (const auto volume : mode.volumes)
        out.byte(quarterSteps(volume));
    for (const auto delay : mode.delays)
        out.word(delay);
    for (const auto phase : mode.phases)
        out.byte(phase);
    for (const auto &bands : mode.equalizers)
        out.bandMask(bandMask(bands));
    for (const auto &crossOver : mode.crossOvers) {
        out.word(crossOver.highFrequency);
        out.byte(crossOver.highSlope);
        out.word(crossOver.lowFrequency);
        out.byte(crossOver.lowSlope);
    }
    for (const auto &bands : mode.equalizers) {
        for (const auto &band : bands)
            out.byte(quarterSteps(band.gain));
    }
    for (const auto &bands : mode.equalizers) {
        for (const auto &band : bands)
            out.byte(band.qValue);
    }
    for (const auto &bands : mode.equalizers) {
        for (const auto &band : bands)
            out.word(band.frequency);
    }
    for (const auto entry : mode.bass)
        out.byte(entry);
}

template<typename Table, typename Inputs>
void writeMatrix(ByteWriter &out, const Table &values, const Inputs &inputs)
{
    for (std::size_t input = 0; input < values.size(); ++input) {
        for (const auto cell : values[input])
            out.byte(encodeMixByte(cell, inputs[input].phase));
    }
}

void writeGlobals(ByteWriter &out, const DataCenter &store)
{
    out.byte(store.source);
    out.byte(store.masterVolume);
    for (const auto combiner : store.combiners)
        out.byte(combiner);
    out.byte(store.stereoMono);
    writeMatrix(out, store.highMixValues, store.highMixInputs);
    writeMatrix(out, store.lowMixValues, store.lowMixInputs);
    writeMatrix(out, store.digitMixValues, store.digitMixInputs);
    out.byte(noiseFlags(store));
    for (const auto &gate : store.noises) {
        out.byte(gate.value);
        out.byte(gate.time);
    }
    // The amplifier takes the frequency mix from its own settings: the
    // slice always carries off, 50 %, 50 %.
    out.byte(0);
    out.byte(50);
    out.byte(50);
    out.byte(store.modeMask);
}

} // namespace

Bytes ImportMessage::payload() const
{
    if (_payload)
        return *_payload;
    Bytes out;
    if (isValid()) {
        ByteWriter writer(out);
        writer.byte(2);
        writer.byte(slice);
        const auto &store = DataCenter::instance();
        if (slice < modeCount)
            writeMode(writer, store.modes[slice]);
        else
            writeGlobals(writer, store);
    }
    _payload = out;
    return out;
}

} // namespace quorin
