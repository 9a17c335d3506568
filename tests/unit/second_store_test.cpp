#include "core_test_support.h"

#include "quorin/core/dsp/equalizer_response.h"
#include "quorin/core/files/config.h"
#include "quorin/core/protocol/message2/import_message.h"

#include <filesystem>
#include <unistd.h>

namespace quorin::testing {
namespace {

namespace fs = std::filesystem;

// Computations from a store other than the program's (a file being compared, a candidate,
// offline work kept aside) while the program's store holds other values: each must compute
// from the store it is given and leave the program's store as it was.
class SecondStoreTest : public CoreTest {
protected:
    SecondStoreTest()
    {
        fillDistinct(store, 1);
        store.selectMode(1);
        Selection::instance().setEqualizerChannel(2);
        fillDistinct(other, 7);
        other.selectMode(3);
        programs = store;
    }

    // What the program computes from `values` when they are its own store.
    template<typename Compute>
    auto asProgramsStore(const DataCenter &values, Compute compute)
    {
        const DataCenter kept = store;
        store = values;
        auto result = compute();
        store = kept;
        return result;
    }

    DataCenter other;
    DataCenter programs;
};

TEST_F(SecondStoreTest, CurveIsTheGivenStoresOutput)
{
    EqualizerResponse fromOther;
    fromOther.initFilters(other, 5);
    const auto expected = asProgramsStore(other, [] {
        Selection::instance().setEqualizerChannel(5);
        EqualizerResponse response;
        response.initFilters();
        Selection::instance().setEqualizerChannel(2);
        return response.freqGainPairs;
    });
    EXPECT_EQ(fromOther.freqGainPairs, expected);

    EqualizerResponse fromProgram;
    fromProgram.initFilters();
    EXPECT_NE(fromProgram.freqGainPairs, expected);

    // Following the program's store after the other one recomputes what changed.
    fromOther.followStore();
    EXPECT_EQ(fromOther.freqGainPairs, fromProgram.freqGainPairs);
    expectSameParameters(store, programs);
}

TEST_F(SecondStoreTest, PresetIsSavedAndLoadedFromTheGivenStore)
{
    const fs::path file = fs::temp_directory_path() /
                          ("norvane-second-store-" + std::to_string(::getpid()) + ".tuner");
    ASSERT_TRUE(Config::save(file, other));
    DataCenter loaded;
    ASSERT_TRUE(Config::load(file, loaded));
    fs::remove(file);
    expectSameParameters(loaded, other);
    expectSameParameters(store, programs);
    EXPECT_EQ(Config::encode(loaded), Config::encode(other));
}

TEST_F(SecondStoreTest, ImportSlicesCarryTheGivenStore)
{
    for (int slice = 0; slice < importSliceCount; ++slice) {
        SCOPED_TRACE(slice);
        const auto expected =
            asProgramsStore(other, [slice] { return ImportMessage(slice).data(); });
        EXPECT_EQ(ImportMessage(slice, other).data(), expected);
        EXPECT_NE(ImportMessage(slice).data(), expected);
    }
}

} // namespace
} // namespace quorin::testing
