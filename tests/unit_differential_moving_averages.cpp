// The moving averages against their literal loops, bit for bit, over random series full of odd
// values: every short series at every period, longer ones at the periods where fast paths turn.

#include "indicators/indicators.h"
#include "indicators/moving_averages.h"
#include "tests/differential.h"
#include "tests/literal.h"
#include "tests/random_series.h"
#include "tests/support.h"

namespace {

using differential::EVERY_PERIOD_UP_TO;
using differential::Fresh;
using differential::GUARD;
using differential::Hex;
using differential::Lengths;
using differential::Output;

// Fast and literal outputs, guards included, compared bit for bit; a failure shows the input rows
// that the differing row rests on (`reach` rows above it and its own).
::testing::AssertionResult SameToTheBit(Output& fast, Output& literal, const std::vector<double>& input, int32_t reach) {
    for (size_t i = 0; i < fast.cells.size(); ++i) {
        if (Bits(fast.cells[i]) == Bits(literal.cells[i])) continue;
        const long row = static_cast<long>(i) - GUARD;
        auto failure = ::testing::AssertionFailure();
        failure << "rows " << input.size() << ": ";
        if (row < 0 || row >= static_cast<long>(input.size())) return failure << "wrote outside the output";
        const long from = row >= reach ? row - reach : 0;
        failure << "row " << row << " is " << Hex(fast.cells[i]) << ", literal " << Hex(literal.cells[i])
                << "; input from row " << from << ":";
        for (long j = from; j <= row; ++j) failure << " " << Hex(input[j]);
        return failure;
    }
    return ::testing::AssertionSuccess();
}

// Every period for short series; for longer ones the small periods, and the periods that leave one
// window, or one more than one or two of the kernels' blocks (6 to 32 windows a pass).
std::vector<int32_t> PeriodsFor(int32_t rows, RandomBits& random) {
    std::vector<int32_t> periods;
    if (rows <= EVERY_PERIOD_UP_TO) {
        for (int32_t p = 1; p <= rows; ++p) periods.push_back(p);
        return periods;
    }
    for (int32_t p : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33}) periods.push_back(p);
    for (int32_t windows : {1, 9, 17, 33, 65}) periods.push_back(rows - windows + 1);
    periods.push_back(1 + NextBelow(random, rows));
    return periods;
}

struct Variant {
    const char* name;
    PeriodCalc fast;
};

template <WeightedKernel kernel>
void WeightMovAvgWith(const double* input, double* output, int32_t rows, int32_t period) {
    CalcWeightMovAvgWith(kernel, input, output, rows, period);
}

// The routine itself, and each of its kernels that the processor has, against one literal run.
void ExpectVariantsMatch(PeriodCalc literal, const std::vector<Variant>& variants, uint64_t seedBase) {
    RandomBits random{seedBase};
    int failures = 0;
    for (int32_t rows : Lengths()) {
        const std::vector<double> input = RandomSeries(seedBase + static_cast<uint64_t>(rows), rows);
        for (int32_t period : PeriodsFor(rows, random)) {
            Output expected = Fresh(input.size());
            literal(input.data(), expected.data(), rows, period);
            for (const Variant& variant : variants) {
                Output actual = Fresh(input.size());
                variant.fast(input.data(), actual.data(), rows, period);
                ::testing::AssertionResult same = SameToTheBit(actual, expected, input, period);
                if (!same && ++failures <= 3) {
                    ADD_FAILURE() << variant.name << ", period " << period << ": " << same.message();
                }
            }
            if (failures > 3) return;
        }
    }
}

}  // namespace

TEST(DifferentialMovingAverages, RegMovAvgOverRandomSeries) {
    ExpectVariantsMatch(LiteralRegMovAvg, {{"RegMovAvg", CalcRegMovAvg}}, 0x1000);
}

TEST(DifferentialMovingAverages, WeightMovAvgAndEachKernelOverRandomSeries) {
    std::vector<Variant> variants = {
        {"WeightMovAvg", CalcWeightMovAvg},
        {"WeightMovAvg, one window at a time", WeightMovAvgWith<WEIGHTED_SCALAR>},
        {"WeightMovAvg, 2 lanes", WeightMovAvgWith<WEIGHTED_SSE2>},
    };
    if (WeightedKernelAvailable(WEIGHTED_AVX)) {
        variants.push_back({"WeightMovAvg, 4 lanes", WeightMovAvgWith<WEIGHTED_AVX>});
    }
    ExpectVariantsMatch(LiteralWeightMovAvg, variants, 0x3000);
}

// Clean stretches long enough for the carried mean to run, between sparse and dense gaps.
TEST(DifferentialMovingAverages, RegMovAvgAcrossGaps) {
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        RandomBits random{seed};
        const int32_t rows = 1 + NextBelow(random, 400);
        std::vector<double> input = RandomWalk(seed, rows);
        const int32_t gaps = NextBelow(random, 8);
        for (int32_t g = 0; g < gaps; ++g) input[NextBelow(random, rows)] = -999.0;
        const int32_t period = 1 + NextBelow(random, rows < 30 ? rows : 30);
        Output actual = Fresh(input.size()), expected = Fresh(input.size());
        CalcRegMovAvg(input.data(), actual.data(), rows, period);
        LiteralRegMovAvg(input.data(), expected.data(), rows, period);
        EXPECT_TRUE(SameToTheBit(actual, expected, input, period)) << "seed " << seed << ", period " << period;
    }
}

TEST(DifferentialMovingAverages, ExpMovAvgOverRandomSeries) {
    RandomBits random{0x5eed0002};
    int failures = 0;
    for (int32_t rows : Lengths()) {
        if (failures > 3) break;
        const std::vector<double> input = RandomSeries(0x2000 + static_cast<uint64_t>(rows), rows);
        for (double factor : {0.0, 1.0, 0.5, 13.0 / 15.0, 4.9406564584124654e-324, NextUnit(random)}) {
            Output a = Fresh(input.size()), b = Fresh(input.size());
            CalcExpMovAvg(input.data(), a.data(), rows, factor);
            LiteralExpMovAvg(input.data(), b.data(), rows, factor);
            ::testing::AssertionResult same = SameToTheBit(a, b, input, 1);
            if (!same && ++failures <= 3) ADD_FAILURE() << "factor " << Hex(factor) << ": " << same.message();
        }
    }
}
