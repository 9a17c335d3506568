#pragma once

#include "quorin/core/store/byte_io.h"
#include "quorin/core/store/data_center.h"

namespace quorin {

// Field groups that the parameter image, the import slices and the preset
// file lay out the same way.

// Per output: high-pass frequency (2 bytes), slope (signed byte), low-pass
// frequency (2 bytes), slope (signed byte).
void writeCrossOvers(ByteWriter &out, const ModeModel &mode);
void readCrossOvers(ByteReader &in, ModeModel &mode);

// Per output: the 5-byte band mask.
void writeBandMasks(ByteWriter &out, const ModeModel &mode);
void readBandMasks(ByteReader &in, ModeModel &mode);

// How a routing byte is read: in the parameter image 0xFF marks an empty
// cell; preset files store every byte as percent plus phase bit.
enum class MixBytes { EmptyMarker, Plain };

// Source, master volume, combiners, stereo/mono, the three routing matrices
// (input-major; bit 7 of every byte is the row's input phase), the noise
// flags (bit g = gate g on, bit 7 = slave mode) and each gate's threshold
// and time. 206 bytes.
void writeGlobalSettings(ByteWriter &out, const DataCenter &store);
void readGlobalSettings(ByteReader &in, DataCenter &store, MixBytes mixBytes);

// The noise flags byte (bit g = gate g on, bit 7 = slave mode), shared by the noise message,
// the import slices and the preset file.
std::uint8_t noiseFlags(const DataCenter &store);

} // namespace quorin
