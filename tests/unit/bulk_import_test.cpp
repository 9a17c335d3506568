/*
 * Pins down the bytes of the bulk import, which sends the store in eight numbered slices, and the
 * exchange that sends them. The tests fill the fixture's store, build an ImportMessage for a slice
 * and compare its payload at fixed offsets. Slices 0 and 3 are checked as mode slices, 6 and 7 as
 * shorter ones with the global settings. The last test drives the whole sequence through the
 * broadcast bus.
 */
#include "core_test_support.h"

#include "quorin/core/protocol/message/volume_message.h"
#include "quorin/core/protocol/message2/import_message.h"

namespace quorin::testing {
namespace {

namespace bus = broadcast_receiver;

using BulkImportTest = CoreTest;

TEST_F(BulkImportTest, SliceZeroOfTheDefaultStore)
{
    const Bytes payload = ImportMessage(0).payload();
    ASSERT_EQ(payload.size(), 1914U);
    EXPECT_EQ(ImportMessage(0).data().size(), 1919U);
    EXPECT_EQ(engine::toHex(ByteView(payload).first(3)), "020000");
    // These 60 bytes end where the crossovers begin, at 110. From there the blocks follow without
    // gaps: 110 + 12 * 6 = 182 for gains, + 432 = 614, + 432 = 1046 for frequencies, + 864 = 1910
    // for the bass.
    for (std::size_t i = 50; i < 110; ++i)
        EXPECT_EQ(payload[i], 0) << "band mask byte " << i;
    for (int c = 0; c < 12; ++c) {
        for (int b = 0; b < 36; ++b) {
            const int expected = (b == 15 || b == 17 || b == 21) ? 90
                                 : (b == 29 || b == 30)          ? 100
                                                                 : 70;
            EXPECT_EQ(payload[614 + 36 * c + b], expected) << "output " << c << " band " << b;
        }
    }
    // Frequencies of output 0: 20 Hz first, 20000 Hz last.
    EXPECT_EQ(engine::toHex(ByteView(payload).subspan(1046, 2)), "0014");
    // Two bytes per band, high byte first, so band 35 lies 70 bytes in; 0x4e20 is 20000.
    EXPECT_EQ(engine::toHex(ByteView(payload).subspan(1046 + 70, 2)), "4e20");
}

TEST_F(BulkImportTest, ModeSliceRoundsVolumesAndGainsToQuarterDecibels)
{
    // -3.13 dB is -12.52 quarter steps, which rounds to -13, or 0xF3 as a signed byte.
    store.modes[3].volumes[0] = -313;
    store.modes[3].volumes[1] = 313;
    store.modes[3].equalizers[2][5].gain = -1262;
    store.modes[3].crossOvers[4] = {80, -12, 20000, -24};
    store.modes[3].bass = {1, 2, 30, 40};
    // VolumeMessage reads the active mode, so it needs the same volume for the comparison at the
    // end.
    store.activeMode.volumes[0] = -313;

    const Bytes payload = ImportMessage(3).payload();

    EXPECT_EQ(payload[1], 3);
    EXPECT_EQ(payload[2], 0xF3); // -13, where the volume message sends -12
    EXPECT_EQ(payload[3], 0x0D);
    EXPECT_EQ(payload[182 + 36 * 2 + 5], 0xCE); // -50.48 quarter dB -> -50
    EXPECT_EQ(engine::toHex(ByteView(payload).subspan(110 + 6 * 4, 6)), "0050f44e20e8");
    EXPECT_EQ(engine::toHex(ByteView(payload).subspan(1910, 4)), "01021e28");
    EXPECT_EQ(VolumeMessage(0).payload(), Bytes{0xF4});
}

TEST_F(BulkImportTest, GlobalSlicesCarryTheGlobalsAndDifferOnlyInTheSliceNumber)
{
    // Must come first, or it could overwrite the values set below.
    fillDistinct(store, 5);
    store.frequencyMixs = {1, 10, 90};
    store.highMixValues[0][0] = 100;
    store.highMixInputs[0].phase = 1;

    const Bytes six = ImportMessage(6).payload();
    const Bytes seven = ImportMessage(7).payload();
    ASSERT_EQ(six.size(), 211U);
    ASSERT_EQ(seven.size(), 211U);
    EXPECT_EQ(six[1], 6);
    EXPECT_EQ(seven[1], 7);
    EXPECT_TRUE(std::equal(six.begin() + 2, six.end(), seven.begin() + 2));

    EXPECT_EQ(six[2], store.source);
    EXPECT_EQ(static_cast<std::int8_t>(six[3]), store.masterVolume);
    // 0x64 is 100 and the top bit, 0x80, carries the phase.
    EXPECT_EQ(six[8], 0xE4); // 100 % with the input's phase
    EXPECT_EQ(engine::toHex(ByteView(six).subspan(207, 3)), "003232"); // never the store's mix
    EXPECT_EQ(six[210], store.modeMask);
}

TEST_F(BulkImportTest, PayloadIsBuiltOnceAndKept)
{
    const ImportMessage slice(0);
    const Bytes first = slice.data();
    // The change comes after the first data() call, so the kept bytes must differ from those of a
    // new message.
    store.modes[0].volumes[0] = 500;
    EXPECT_EQ(slice.data(), first);
    EXPECT_NE(ImportMessage(0).data(), first);
}

TEST_F(BulkImportTest, SevenAcknowledgementsDriveEightSlices)
{
    // The import dialog's sequence: send slice 0, then the next slice on
    // every acknowledgement until the counter reaches 7.
    int counter = 0;
    bool finished = false;
    // The handler captures locals by reference and the bus outlives the test, so it must be
    // unsubscribed before they go out of scope.
    bus::BroadcastReceiver::instance().subscribe<int>(bus::topicImport, [&](int) {
        ++counter;
        ImportMessage(counter).send();
        if (counter == 7)
            finished = true;
    });
    ImportMessage(0).send();
    const Bytes ack = hex("fa 00 03 fd 01 5a 5b"); // the rest of the payload is not read
    for (int i = 0; i < 7; ++i)
        receive(ack);
    bus::BroadcastReceiver::instance().unsubscribe(bus::topicImport);

    // Slice 0 goes out unasked and seven acknowledgements bring slices 1 to 7. The check waits
    // until after the unsubscribe because a failed ASSERT returns at once.
    ASSERT_EQ(link->frames.size(), 8U);
    for (int slice = 0; slice < 8; ++slice)
        EXPECT_EQ(link->frames[slice][5], slice);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(logged("AckMessageV2 1"));
}

} // namespace
} // namespace quorin::testing
