// Correlation, ratio and on-balance volume against their literal loops, bit for bit, over pairs of
// random series full of odd values and of series of a few values (ties, both zeros, NaN).
#include "indicators/indicators.h"
#include "tests/differential.h"
#include "tests/literal.h"

namespace {

using namespace differential;

using PairCalc = void (*)(const double*, const double*, double*, int32_t);

// Runs both loops over the same pair for each length and compares the outputs. Each length gets
// its own two seeds, so x and y differ: with seedBase 0x8000 and 5 rows they are 0x800A and
// 0x800B.
void ExpectPairsSame(const char* name, PairCalc fast, PairCalc literal, SeriesMaker make, uint64_t seedBase) {
    int failures = 0;
    for (int32_t rows : Lengths()) {
        const std::vector<double> x = make(seedBase + 2 * static_cast<uint64_t>(rows), rows);
        const std::vector<double> y = make(seedBase + 2 * static_cast<uint64_t>(rows) + 1, rows);
        Output expected = Fresh(x.size()), actual = Fresh(x.size());
        literal(x.data(), y.data(), expected.data(), rows);
        fast(x.data(), y.data(), actual.data(), rows);
        ::testing::AssertionResult same = Same(actual, expected, y, 1);
        // The count goes up only on a mismatch. Three are reported in full; the fourth ends the
        // run without a message, so a broken loop does not flood the log.
        if (!same && ++failures <= 3) ADD_FAILURE() << name << ": " << same.message();
        if (failures > 3) return;
    }
}

TEST(DifferentialTwoSeries, RatioAndOnBalVolumeOverRandomSeries) {
    for (SeriesMaker make : {RandomSeries, FewValues}) {
        ExpectPairsSame("Ratio", CalcRatio, LiteralRatio, make, 0x8000);
        ExpectPairsSame("OnBalVolume", CalcOnBalVolume, LiteralOnBalVolume, make, 0x8100);
    }
}

TEST(DifferentialTwoSeries, CorrelationOverRandomSeries) {
    RandomBits random{0x8200};
    for (int32_t length : Lengths()) {
        const std::vector<double> x = RandomSeries(0x8300 + 2 * static_cast<uint64_t>(length), length);
        const std::vector<double> y = RandomSeries(0x8301 + 2 * static_cast<uint64_t>(length), length);
        // The windows cover the smallest sizes, the whole series, one row more than there is, and
        // a drawn one. Each length draws once from the shared generator, so reordering the lengths
        // changes the later windows.
        for (int32_t window : {1, 2, length, length + 1, 1 + NextBelow(random, length)}) {
            // A correlation answers four values whatever the length, unlike the row-by-row outputs
            // above.
            Output expected = Fresh(4), actual = Fresh(4);
            LiteralCorrelation(x.data(), y.data(), expected.data(), length, window);
            CalcCorrelation(x.data(), y.data(), actual.data(), length, window);
            ASSERT_TRUE(Same(actual, expected, y, 0)) << "length " << length << ", window " << window;
        }
    }
}

}  // namespace
