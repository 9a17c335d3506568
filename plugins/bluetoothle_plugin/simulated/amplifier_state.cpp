/*
 * Supplies the factory defaults of the amplifier's modes and globals, and the test for a permitted
 * crossover slope. The constructors fill only the equalizer bands and the routing; everything else
 * keeps the initial value from its declaration.
 */
#include "plugins/bluetoothle_plugin/simulated/amplifier_state.h"

#include <algorithm>
#include <initializer_list>

namespace simulated {
namespace {

constexpr std::array<int, bandCount> defaultFrequencies{
    20,   25,   31,   40,   50,   63,   80,   100,  125,   160,   200,   250,
    315,  400,  500,  565,  630,  715,  800,  1000, 1250,  1425,  1600,  2000,
    2500, 3150, 4000, 5000, 6300, 6800, 7300, 8000, 10000, 12500, 16000, 20000};

// Values are Q x 10, so 70 means 7.0. Bands count from 0: 15, 17 and 21 are those at 565, 715 and
// 1425 Hz.
constexpr int defaultQ(int band)
{
    if (band == 15 || band == 17 || band == 21)
        return 90;
    if (band == 29 || band == 30)
        return 100;
    return 70;
}

// The position in the outer list is the input. Outputs not listed stay at 0 percent.
void route(MixMatrix &matrix, std::initializer_list<std::initializer_list<int>> outputsPerInput)
{
    std::size_t input = 0;
    for (const auto &outputs : outputsPerInput) {
        for (const int output : outputs)
            matrix.percent[input][static_cast<std::size_t>(output)] = 100;
        ++input;
    }
}

} // namespace

bool isCrossoverSlope(int slope)
{
    return std::find(crossoverSlopes.begin(), crossoverSlopes.end(), slope) !=
           crossoverSlopes.end();
}

Mode::Mode()
{
    for (auto &output : bands) {
        for (int band = 0; band < bandCount; ++band) {
            output[static_cast<std::size_t>(band)].frequency =
                defaultFrequencies[static_cast<std::size_t>(band)];
            output[static_cast<std::size_t>(band)].q = defaultQ(band);
        }
    }
}

Globals::Globals()
{
    route(mixes[0], {{0, 4, 6}, {1, 5, 7}, {2, 10}, {3, 11}, {8}, {9}});
    route(mixes[1], {{0, 4, 6, 8}, {1, 5, 7, 9}, {2, 10}, {3, 11}});
    route(mixes[2], {{0, 2, 4, 6, 8, 10}, {1, 3, 5, 7, 9, 11}});
}

} // namespace simulated
