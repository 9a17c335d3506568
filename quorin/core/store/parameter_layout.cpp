/*
 * Turns parts of the parameter model into a fixed run of bytes and back. Each write function has a
 * read function taking the same fields in the same order. Nothing in the bytes names a field, so a
 * change on one side must be mirrored on the other, or all that follows is read shifted.
 */
#include "quorin/core/store/parameter_layout.h"

namespace quorin {
namespace {

// Every cell goes out combined with its row's phase, so `inputs` needs at least as many entries as
// `values` has rows.
template<typename Table, typename Inputs>
void writeMatrix(ByteWriter &out, const Table &values, const Inputs &inputs)
{
    for (std::size_t input = 0; input < values.size(); ++input) {
        for (const auto cell : values[input])
            out.byte(encodeMixByte(cell, inputs[input].phase));
    }
}

// Every byte of a row writes the input's phase, so the byte of the last
// output decides it.
template<typename Table, typename Inputs>
void readMatrix(ByteReader &in, Table &values, Inputs &inputs, MixBytes mixBytes)
{
    for (std::size_t input = 0; input < values.size(); ++input) {
        for (auto &cell : values[input]) {
            const std::uint8_t byte = in.byte();
            // Under EmptyMarker 0xFF gives cell 0 and phase 0; under Plain it gives 127 and phase
            // 1. 0xE4 gives 100 percent and phase 1 either way.
            const bool empty = mixBytes == MixBytes::EmptyMarker && byte == 0xFF;
            cell = empty ? 0 : byte & 0x7F;
            inputs[input].phase = empty ? 0 : byte >> 7;
        }
    }
}

} // namespace

std::uint8_t noiseFlags(const DataCenter &store)
{
    // Gates 0 and 2 on in slave mode give 0x80 | 0x01 | 0x04 = 0x85.
    std::uint8_t flags = store.noiseSlave ? 0x80 : 0x00;
    for (int gate = 0; gate < gateCount; ++gate) {
        if (store.noises[gate].isOn != 0)
            flags |= static_cast<std::uint8_t>(1U << gate);
    }
    return flags;
}

void writeCrossOvers(ByteWriter &out, const ModeModel &mode)
{
    for (const auto &crossOver : mode.crossOvers) {
        out.word(crossOver.highFrequency);
        out.byte(crossOver.highSlope);
        out.word(crossOver.lowFrequency);
        out.byte(crossOver.lowSlope);
    }
}

void readCrossOvers(ByteReader &in, ModeModel &mode)
{
    for (auto &crossOver : mode.crossOvers) {
        crossOver.highFrequency = in.word();
        // Slopes run from 0 down to -24, so they are read signed; unsigned, -24 would come back as
        // 232.
        crossOver.highSlope = in.signedByte();
        crossOver.lowFrequency = in.word();
        crossOver.lowSlope = in.signedByte();
    }
}

void writeBandMasks(ByteWriter &out, const ModeModel &mode)
{
    for (const auto &bands : mode.equalizers)
        out.bandMask(bandMask(bands));
}

void readBandMasks(ByteReader &in, ModeModel &mode)
{
    for (auto &bands : mode.equalizers)
        applyBandMask(bands, in.bandMask());
}

void writeGlobalSettings(ByteWriter &out, const DataCenter &store)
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
}

void readGlobalSettings(ByteReader &in, DataCenter &store, MixBytes mixBytes)
{
    store.source = in.byte();
    store.masterVolume = in.signedByte();
    for (auto &combiner : store.combiners)
        combiner = in.signedByte();
    store.stereoMono = in.byte();
    readMatrix(in, store.highMixValues, store.highMixInputs, mixBytes);
    readMatrix(in, store.lowMixValues, store.lowMixInputs, mixBytes);
    readMatrix(in, store.digitMixValues, store.digitMixInputs, mixBytes);
    // The on bits of all gates share this one byte ahead of the thresholds and times, hence the
    // two passes over the gates.
    const std::uint8_t flags = in.byte();
    for (int gate = 0; gate < gateCount; ++gate)
        store.noises[gate].isOn = (flags >> gate) & 1;
    store.noiseSlave = (flags & 0x80) != 0;
    for (auto &gate : store.noises) {
        gate.value = in.signedByte();
        gate.time = in.signedByte();
    }
}

} // namespace quorin
