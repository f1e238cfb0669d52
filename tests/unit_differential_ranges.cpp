// Percent range, momentum and the oscillator against their literal loops, bit for bit: the sliding
// extremes against the rescanned windows, over random series full of odd values and over series of
// a few values that tie all the time, and again with the working buffer refused.
#include "indicators/indicators.h"
#include "tests/differential.h"
#include "tests/literal.h"

namespace {

using namespace differential;

class DifferentialRanges : public HostTest {};  // the working buffer is counted back

TEST_F(DifferentialRanges, PercRangeOverRandomSeries) {
    ExpectSameOverSeries("PercRange", CalcPercRange, LiteralPercRange, 2, RandomSeries, 0x4000);
    ExpectSameOverSeries("PercRange", CalcPercRange, LiteralPercRange, 2, FewValues, 0x4100);
}

TEST_F(DifferentialRanges, OscillatorOverRandomSeries) {
    ExpectSameOverSeries("Oscillator", CalcOscillator, LiteralOscillator, 2, RandomSeries, 0x4200);
    ExpectSameOverSeries("Oscillator", CalcOscillator, LiteralOscillator, 2, FewValues, 0x4300);
}

TEST_F(DifferentialRanges, MomentumOverRandomSeries) {
    ExpectSameOverSeries("Momentum", CalcMomentum, LiteralMomentum, 2, RandomSeries, 0x4400);
}

// The shapes whose windows lose their extreme at every row, or never.
TEST_F(DifferentialRanges, PercRangeAndOscillatorOverTrends) {
    auto falling = [](uint64_t, int32_t rows) { return Falling(rows); };
    auto rising = [](uint64_t, int32_t rows) {
        std::vector<double> series = Falling(rows);
        return std::vector<double>(series.rbegin(), series.rend());
    };
    for (SeriesMaker make : {SeriesMaker(falling), SeriesMaker(rising), SeriesMaker(RandomWalk)}) {
        ExpectSameOverSeries("PercRange", CalcPercRange, LiteralPercRange, 2, make, 0x4500);
        ExpectSameOverSeries("Oscillator", CalcOscillator, LiteralOscillator, 2, make, 0x4600);
    }
}

TEST_F(DifferentialRanges, WithoutWorkingBufferTheWindowsAreScanned) {
    ExpectSameOverSeries("PercRange", CalcPercRange, LiteralPercRange, 2, RandomSeries, 0x4700, BUFFER_REFUSED);
    ExpectSameOverSeries("Oscillator", CalcOscillator, LiteralOscillator, 2, RandomSeries, 0x4800, BUFFER_REFUSED);
}

}  // namespace
