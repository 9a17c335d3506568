#include "quorin/core/protocol/message2/import_message.h"

#include "quorin/core/store/byte_io.h"
#include "quorin/core/store/data_center.h"
#include "quorin/core/store/parameter_layout.h"

namespace quorin {
namespace {

// Hundredths of a dB to quarter-dB steps, rounded to nearest (halves away
// from zero).
std::int64_t quarterSteps(std::int64_t hundredths)
{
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
    writeBandMasks(out, mode);
    writeCrossOvers(out, mode);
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

void writeGlobals(ByteWriter &out, const DataCenter &store)
{
    writeGlobalSettings(out, store);
    // The slice carries a fixed frequency mix (off, 50 %, 50 %), never the
    // store's.
    out.byte(0);
    out.byte(50);
    out.byte(50);
    out.byte(store.modeMask);
}

} // namespace

ImportMessage::ImportMessage(int slice)
    : ImportMessage(slice, DataCenter::instance())
{}

Bytes ImportMessage::payload() const
{
    if (_payload)
        return *_payload;
    Bytes out;
    if (isValid()) {
        ByteWriter writer(out);
        writer.byte(2);
        writer.byte(slice);
        const auto &store = *_store;
        if (slice < modeCount)
            writeMode(writer, store.modes[slice]);
        else
            writeGlobals(writer, store);
    }
    _payload = out;
    return out;
}

} // namespace quorin
