/*
 * Feeds a whole parameter image to the receive path and checks what reaches the store, what is
 * published and in which order. ImageBuilder turns a DataCenter into image bytes and frame() wraps
 * them for the link; since the image is public, a test can alter single bytes before wrapping. Six
 * tests send the frame through MessageCenter, in one go or in 20-byte pieces, and two call
 * decodeParameterImage directly to look at single fields. The store and the topic records come
 * from CoreTest, so a test that loads twice clears the records in between.
 */
#include "core_test_support.h"
#include "frame_builder.h"

#include "quorin/core/protocol/message2/load_message.h"

namespace quorin::testing {
namespace {

namespace bus = broadcast_receiver;

// Writes the parameter image of `source` by its documented layout, so the
// test does not share the program's encoders.
class ImageBuilder {
public:
    // Starts from zeros, so an offset that is never written stays 0. Everything before 11530 goes
    // to fixed offsets; the tail is written through a running position, so its order of statements
    // is its layout.
    explicit ImageBuilder(const DataCenter &source, int currentMode)
        : image(parameterImageSize, 0)
    {
        image[0] = 0;
        // The flags fill bytes 2 and 3 with the high byte first. Mix and link without bass give 1
        // | 4, stored as 00 05.
        put16(2, (source.mixEnabled ? 1 : 0) | (source.bassEnabled ? 2 : 0) |
                     (source.linkEnabled ? 4 : 0));
        // The date does not come from the source: bytes 6 to 12 always spell 2023-11-28 09:30:15,
        // which the first test expects back.
        put16(6, 2023);
        image[8] = 11;
        image[9] = 28;
        image[10] = 9;
        image[11] = 30;
        image[12] = 15;
        for (int c = 0; c < 12; ++c) {
            image[21 + c] = static_cast<std::uint8_t>(source.mutes[c]);
            image[33 + c] = static_cast<std::uint8_t>(source.tests[c]);
        }
        image[45] = static_cast<std::uint8_t>(source.eqTotal);
        for (int p = 0; p < 6; ++p)
            image[46 + p] = static_cast<std::uint8_t>(source.eqValidNumbers[p]);
        // Each mode block takes 1913 bytes: 52 + 1913 = 1965, and the sixth ends at 9617 + 1913 =
        // 11530, where the tail begins.
        const std::size_t blocks[] = {52, 1965, 3878, 5791, 7704, 9617};
        for (int j = 0; j < 6; ++j)
            putMode(blocks[j], j, source.modes[j]);

        std::size_t at = 11530;
        image[at++] = static_cast<std::uint8_t>(source.source);
        image[at++] = static_cast<std::uint8_t>(source.masterVolume);
        for (auto combiner : source.combiners)
            image[at++] = static_cast<std::uint8_t>(combiner);
        image[at++] = static_cast<std::uint8_t>(source.stereoMono);
        // Source, master volume, three combiners and stereoMono take six bytes, so the first
        // matrix starts at 11536, the offset that FieldEncodingsOfTheImage patches.
        at = putMatrix(at, source.highMixValues, source.highMixInputs);
        at = putMatrix(at, source.lowMixValues, source.lowMixInputs);
        at = putMatrix(at, source.digitMixValues, source.digitMixInputs);
        // One byte holds all four switches: the top bit for noiseSlave and bits 0 to 2 for the
        // gates. A slave with gates 0 and 2 on gives 0x85.
        std::uint8_t flags = source.noiseSlave ? 0x80 : 0;
        for (int g = 0; g < 3; ++g)
            flags |= static_cast<std::uint8_t>(source.noises[g].isOn << g);
        image[at++] = flags;
        for (const auto &gate : source.noises) {
            image[at++] = static_cast<std::uint8_t>(gate.value);
            image[at++] = static_cast<std::uint8_t>(gate.time);
        }
        for (auto entry : source.frequencyMixs)
            image[at++] = static_cast<std::uint8_t>(entry);
        image[at++] = static_cast<std::uint8_t>(source.modeMask);
        image[at++] = static_cast<std::uint8_t>(currentMode);
        // Catches a table whose length no longer fits the layout, which would shift every tail
        // field after it.
        EXPECT_EQ(at, parameterImageSize);
    }

    Bytes frame() const { return longFrame(image); }

    Bytes image;

private:
    // Big-endian; a negative value comes out in two's complement.
    void put16(std::size_t at, std::int64_t value)
    {
        image[at] = static_cast<std::uint8_t>(value >> 8);
        image[at + 1] = static_cast<std::uint8_t>(value);
    }

    void putMode(std::size_t at, int number, const ModeModel &mode)
    {
        image[at] = static_cast<std::uint8_t>(number);
        for (int c = 0; c < 12; ++c) {
            // Volumes are kept in hundredths of a dB but travel in quarter dB: -2000 / 25 = -80,
            // stored as 0xB0. The division drops any remainder, so a source must use multiples of
            // 25 to compare equal after a load. Gains below follow the same rule.
            image[at + 1 + c] = static_cast<std::uint8_t>(mode.volumes[c] / 25);
            put16(at + 13 + 2 * c, mode.delays[c]);
            image[at + 37 + c] = static_cast<std::uint8_t>(mode.phases[c]);
            std::uint64_t mask = 0;
            for (int b = 0; b < 36; ++b)
                mask |= static_cast<std::uint64_t>(mode.equalizers[c][b].active) << b;
            // The 36 band switches go into five bytes, highest bands first. The first byte holds
            // only bands 32 to 35 in its low half and the last holds bands 0 to 7, so all bands on
            // reads 0F FF FF FF FF.
            for (int i = 0; i < 5; ++i)
                image[at + 49 + 5 * c + i] = static_cast<std::uint8_t>(mask >> (32 - 8 * i));
            const auto &x = mode.crossOvers[c];
            put16(at + 109 + 6 * c, x.highFrequency);
            image[at + 111 + 6 * c] = static_cast<std::uint8_t>(x.highSlope);
            put16(at + 112 + 6 * c, x.lowFrequency);
            image[at + 114 + 6 * c] = static_cast<std::uint8_t>(x.lowSlope);
            for (int b = 0; b < 36; ++b) {
                const auto &band = mode.equalizers[c][b];
                image[at + 181 + 36 * c + b] = static_cast<std::uint8_t>(band.gain / 25);
                image[at + 613 + 36 * c + b] = static_cast<std::uint8_t>(band.qValue);
                put16(at + 1045 + 72 * c + 2 * b, band.frequency);
            }
        }
        for (int i = 0; i < 4; ++i)
            image[at + 1909 + i] = static_cast<std::uint8_t>(mode.bass[i]);
    }

    template<typename Table, typename Inputs>
    std::size_t putMatrix(std::size_t at, const Table &values, const Inputs &inputs)
    {
        // Every cell of a row repeats the input's phase in its top bit and keeps the percentage in
        // the lower seven: 10 % inverted is 10 | 0x80 = 0x8A.
        for (std::size_t i = 0; i < values.size(); ++i) {
            for (auto cell : values[i])
                image[at++] = static_cast<std::uint8_t>(cell | (inputs[i].phase << 7));
        }
        return at;
    }
};

// The values are chosen so that a mix-up shows: the mute pattern reads differently backwards, each
// output has its own test value, and bassEnabled is not switched on here, so the middle flag
// differs from its neighbours.
DataCenter distinctDevice()
{
    DataCenter expected;
    fillDistinct(expected, 11);
    expected.mixEnabled = true;
    expected.linkEnabled = true;
    expected.mutes = {1, 0, 1, 1, 0, 0, 0, 1, 0, 1, 0, 1};
    expected.tests = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11, 12};
    expected.eqTotal = 31;
    expected.eqValidNumbers = {36, 30, 24, 20, 12, 10};
    expected.frequencyMixs = {1, 35, 65};
    return expected;
}

class BulkLoadTest : public CoreTest {
protected:
    // Sends the frame as a series of notifications and records the progress at each Device
    // notification. The listener captures this fixture, so it must be removed before the fixture
    // goes away. The last piece may be shorter than the others.
    void deliverInPieces(const Bytes &frame, std::size_t piece = 20)
    {
        progress.clear();
        const auto id =
            Device::instance().addListener([this] { progress.push_back(store.initProgress); });
        for (std::size_t at = 0; at < frame.size(); at += piece) {
            const std::size_t size = std::min(piece, frame.size() - at);
            receive(Bytes(frame.begin() + at, frame.begin() + at + size));
        }
        Device::instance().removeListener(id);
    }

    std::vector<double> progress;
};

TEST_F(BulkLoadTest, ImageInTwentyBytePiecesFillsTheStoreWithExactlyItsValues)
{
    DataCenter expected = distinctDevice();
    const ImageBuilder builder(expected, 4);
    const Bytes frame = builder.frame();
    ASSERT_EQ(frame.size(), 11745U);

    // 11745 bytes make 587 full pieces and one of 5 bytes. These 588 notifications and the final
    // refresh give the 589 progress values expected below.
    deliverInPieces(frame);

    expectSameParameters(store, expected);
    EXPECT_EQ(store.activeMode, expected.modes[4]);
    EXPECT_EQ(store.effect, 4);
    EXPECT_EQ(store.frequencyMixs, expected.frequencyMixs);
    EXPECT_EQ(store.mutes, expected.mutes);
    EXPECT_EQ(store.tests, expected.tests);
    EXPECT_EQ(store.eqTotal, 31);
    EXPECT_EQ(store.eqValidNumbers, expected.eqValidNumbers);
    EXPECT_TRUE(store.mixEnabled);
    EXPECT_FALSE(store.bassEnabled);
    EXPECT_TRUE(store.linkEnabled);
    EXPECT_EQ(store.activationDate, (LocalDateTime{2023, 11, 28, 9, 30, 15}));
    EXPECT_TRUE(store.inited);

    // One progress value per notification (the first already holds the
    // frame's code byte), rising to exactly 1.0, and one more when the
    // loaded store refreshes every view.
    ASSERT_EQ(progress.size(), (frame.size() + 19) / 20 + 1);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.front(), 20.0 / 11745.0);
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);

    // The order matters as well as the content: the image is reported complete first, then
    // connection state 3, then the refresh of the data.
    EXPECT_EQ(topics.events(),
              (std::vector<std::pair<std::string, int>>{{bus::topicInitFinished, 0},
                                                        {bus::topicConnection, 3},
                                                        {bus::topicDataUpdated, 0}}));
}

TEST_F(BulkLoadTest, ActiveModeIsASeparateCopyOfTheReportedMode)
{
    const DataCenter expected = distinctDevice();
    receive(ImageBuilder(expected, 2).frame());
    // Changing the active mode must not write through to the stored mode it was loaded from.
    store.activeMode.volumes[0] += 25;
    EXPECT_NE(store.activeMode, store.modes[2]);
    EXPECT_EQ(store.modes[2], expected.modes[2]);
}

TEST_F(BulkLoadTest, FrameArrivingWithTheNextFrameBehindItStillFinishesOnce)
{
    receive(ImageBuilder(DataCenter(), 0).frame()); // an earlier login
    // Drops the topics of the first load, so that the counts below belong to the second image
    // alone.
    topics.clear();
    Bytes notification = ImageBuilder(distinctDevice(), 0).frame();
    const Bytes reply = hex("ef f6 03 00 00 00 00");
    notification.insert(notification.end(), reply.begin(), reply.end());

    // The buffer now holds 7 bytes more than the image needs. The load must still finish, and
    // exactly once, and the reply behind it must be handled too.
    receive(notification);

    EXPECT_EQ(topics.values(bus::topicInitFinished), std::vector<int>{0});
    EXPECT_EQ(topics.values(bus::topicConnection), std::vector<int>{3});
    EXPECT_EQ(topics.values(bus::topicAuthenticate), std::vector<int>{1});
}

TEST_F(BulkLoadTest, FieldEncodingsOfTheImage)
{
    DataCenter source;
    ImageBuilder builder(source, 0);
    auto &image = builder.image;
    image[2] = 0x00;
    image[3] = 0x05;                     // routing editable, equalizer pairs linked
    image[52 + 1] = 0xB0;                // mode 0, output 0 volume -80 quarter dB
    image[52 + 181 + 36 * 1 + 3] = 0x0C; // mode 0, output 1, band 3 gain +12
    for (int i = 0; i < 5; ++i)
        image[52 + 49 + 5 * 2 + i] = i == 0 ? 0x0F : 0xFF; // output 2: all bands on
    image[11536] = 0x8A;                                   // high input 0 -> output 0
    image[11536 + 1] = 0xFF;
    // 0x64 is 100 % with the top bit clear, so the row's phase is 0 even though its first cell,
    // 0x8A, has that bit set. The 0xFF between them reads as 0 %, not as 127.
    image[11536 + 11] = 0x64;      // last byte of the row decides the phase
    image[11536 + 12 + 11] = 0xFF; // high input 1 -> output 11: empty cell
    image[11536 + 24 + 11] = 0x8A; // high input 2 -> output 11: 10 %, inverted

    ASSERT_TRUE(decodeParameterImage(image, store));

    EXPECT_TRUE(store.mixEnabled);
    EXPECT_FALSE(store.bassEnabled);
    EXPECT_TRUE(store.linkEnabled);
    EXPECT_EQ(store.modes[0].volumes[0], -2000);
    EXPECT_EQ(store.modes[0].equalizers[1][3].gain, 300);
    for (const auto &band : store.modes[0].equalizers[2])
        EXPECT_EQ(band.active, 1);
    EXPECT_EQ(store.highMixValues[0][0], 10);
    EXPECT_EQ(store.highMixValues[0][1], 0);
    EXPECT_EQ(store.highMixValues[0][11], 100);
    EXPECT_EQ(store.highMixInputs[0].phase, 0);
    EXPECT_EQ(store.highMixValues[1][11], 0);
    EXPECT_EQ(store.highMixValues[2][11], 10);
    EXPECT_EQ(store.highMixInputs[2].phase, 1);
}

// Decodes twice: with no date in the store none may appear, and a date already there must survive.
TEST_F(BulkLoadTest, YearZeroLeavesTheActivationDateAsItWas)
{
    ImageBuilder builder(DataCenter(), 0);
    builder.image[6] = builder.image[7] = 0;

    ASSERT_TRUE(decodeParameterImage(builder.image, store));
    EXPECT_FALSE(store.activationDate.has_value());

    store.activationDate = LocalDateTime{2021, 6, 15, 0, 0, 0};
    ASSERT_TRUE(decodeParameterImage(builder.image, store));
    EXPECT_EQ(store.activationDate, (LocalDateTime{2021, 6, 15, 0, 0, 0}));
}

// Mode 9 does not exist, so the load goes on with mode 0 and logs the replacement instead of
// refusing the image.
TEST_F(BulkLoadTest, CurrentModeAboveFiveSelectsModeZero)
{
    DataCenter source = distinctDevice();
    ImageBuilder builder(source, 9);
    receive(builder.frame());
    EXPECT_EQ(store.effect, 0);
    EXPECT_EQ(store.activeMode, source.modes[0]);
    EXPECT_TRUE(logged("LoadMessage: current mode 9 out of range, selecting mode 0"));
}

TEST_F(BulkLoadTest, ShortImageChangesNothingAndPublishesNothingOfTheLoad)
{
    const DataCenter before = store;
    Bytes image = ImageBuilder(distinctDevice(), 1).image;
    // The frame is built around the shortened image, so the length is the only thing that differs
    // from a normal load.
    image.resize(parameterImageSize - 1);

    receive(longFrame(image));

    EXPECT_EQ(store.modes, before.modes);
    EXPECT_EQ(store.source, before.source);
    EXPECT_FALSE(store.inited);
    EXPECT_TRUE(topics.values(bus::topicConnection).empty());
    EXPECT_TRUE(topics.values(bus::topicDataUpdated).empty());
}

TEST_F(BulkLoadTest, CorruptedImageIsDroppedAndTheLinkKeepsWorking)
{
    Bytes frame = ImageBuilder(distinctDevice(), 1).frame();
    // Flips one bit far inside the image. The damaged frame has to be discarded as a whole, or the
    // reply behind it would not be recognised.
    frame[5000] ^= 0x01;
    const Bytes reply = hex("ef f6 03 00 00 00 00");
    frame.insert(frame.end(), reply.begin(), reply.end());

    // The last piece holds 12 bytes: the final 5 of the damaged image and the whole 7-byte reply.
    // The reply must be answered and nothing may remain buffered.
    deliverInPieces(frame);

    EXPECT_EQ(store.modes, DataCenter().modes);
    EXPECT_TRUE(topics.values(bus::topicConnection).empty());
    EXPECT_EQ(topics.values(bus::topicAuthenticate), std::vector<int>{1});
    EXPECT_EQ(MessageCenter::bufferedSize(), 0U);
}

} // namespace
} // namespace quorin::testing
