// Relative strength, percent range, standard deviation, momentum and oscillator through their
// exported entry points, and the parameter bounds of every single-series function.
#include <cmath>

#include "excel/results.h"
#include "tests/support.h"

using namespace host;

namespace {

class RollingIndicators : public HostTest {
protected:
    // Column B (1) holds the data from row 0.
    Value Data(const std::vector<double>& numbers) {
        ClearSheet();
        SetColumn(1, 0, numbers);
        return SRef(0, static_cast<int>(numbers.size()) - 1, 1, 1);
    }
};

struct NumericCase {
    const char* function;
    std::vector<double> data;
    double period;
    std::vector<double> expected;
};

const std::vector<double> PRICES = {10, 11, 10.5, 12, 11, 11.5};

}  // namespace

TEST_F(RollingIndicators, ParameterBoundsOfEveryFunction) {
    struct Bounds {
        const char* function;
        std::vector<double> accepted;
        std::vector<double> rejected;
    };
    // Five data rows: periods truncate toward zero and reach up to the row count.
    const Bounds table[] = {
        {"RegMovAvg", {1, 1.9, 5, 5.99}, {0.99, 0, -0.5, 6}},
        {"WeightMovAvg", {1, 1.9, 5, 5.99}, {0.99, 0, -0.5, 6}},
        {"ExpMovAvg", {0, 0.35, 1}, {-0.01, 1.01}},
        {"RelStrIndex", {2, 2.9, 5, 5.99}, {1, 1.9, 0, -2, 6}},
        {"PercRange", {2, 2.9, 5, 5.99}, {1, 1.9, 0, -2, 6}},
        {"StandardDeviation", {2, 2.9, 5, 5.99}, {1, 1.9, 0, -2, 6}},
        {"Momentum", {2, 2.9, 5, 5.99}, {1, 1.9, 0, -2, 6}},
        {"Oscillator", {2, 2.9, 5, 5.99}, {1, 1.9, 0, -2, 6}},
    };
    Value data = Data({1, 3, 2, 5, 4});
    for (const Bounds& b : table) {
        for (double parameter : b.accepted) {
            Result result = Call(b.function, {data, Num(parameter)});
            EXPECT_TRUE(result.rawType == (xltypeMulti | xlbitDLLFree) && result.value.rows == 5 &&
                        result.value.columns == 1)
                << b.function << " " << parameter << ": " << Describe(result.value);
        }
        for (double parameter : b.rejected) {
            EXPECT_TRUE(ErrorIs(Call(b.function, {data, Num(parameter)}), ERR_BAD_ARGS)) << b.function << " " << parameter;
        }
    }
}

TEST_F(RollingIndicators, BitForBit) {
    const double half = std::sqrt(0.5);
    const NumericCase cases[] = {
        {"RelStrIndex", PRICES, 2, {NA, 100, 100.0 + (-100.0 / (1.0 / 0.5 + 1.0)), 75, 60,
                                    100.0 + (-100.0 / (0.5 / 1.0 + 1.0))}},
        {"RelStrIndex", PRICES, 6, {NA, NA, NA, NA, NA, 100.0 + (-100.0 / (3.0 / 1.5 + 1.0))}},
        {"RelStrIndex", {4, 4, 4}, 2, {NA, 100, 100}},
        {"RelStrIndex",  // carried sums, ending in a window without moves
         {0.3, 1.9, 2.9, 1.4, 0.7, 0.7, 0.7},
         2,
         {NA, 100, 100, 39.999999999999993, -1.4210854715202004e-14, -2.8421709430404007e-14, 100}},
        {"PercRange", PRICES, 3, {NA, NA, 50, 0, ((12.0 - 11.0) / 1.5) * 100.0, 50}},
        {"PercRange", PRICES, 6, {NA, NA, NA, NA, NA, 25}},
        {"Momentum", PRICES, 3, {NA, NA, 0.5, 1, 0.5, -0.5}},
        {"Momentum", {999, 0}, 2, {NA, NA}},
        {"Oscillator", PRICES, 3, {NA, NA, 0.5 / 3.0, 1.0 / 4.5, 0.5 / 4.5, -0.5 / 4.5}},
        {"Oscillator", {0, 10, 11, 12}, 2, {NA, 0.5, 0.05, 0.5}},
        {"StandardDeviation", {1, 2, 4}, 2, {NA, half, std::sqrt(2.0)}},
        {"StandardDeviation", {2, 4, 4, 4, 5, 5, 7, 9}, 8, {NA, NA, NA, NA, NA, NA, NA, std::sqrt(32.0 / 7.0)}},
    };
    for (const NumericCase& c : cases) {
        EXPECT_TRUE(ColumnIs(Call(c.function, {Data(c.data), Num(c.period)}), c.expected))
            << c.function << " " << c.period;
    }
}

TEST_F(RollingIndicators, PercRangeWithoutRangeOrBelowZero) {
    const NumericCase cases[] = {
        {"PercRange", {7, 7, 7, 8, 8}, 2, {NA, NA, NA, 0, 0}},  // repeats #N/A, then 0
        {"PercRange", {3, 1, 1, 1}, 2, {NA, 100, 100, 100}},
        {"PercRange", {-5, -3, -4}, 3, {NA, NA, 80}},           // the high stays 0
        {"PercRange", {-2, -2, -2}, 2, {NA, 100, 100}},         // from 0 down to -2 is a range
    };
    for (const NumericCase& c : cases) {
        EXPECT_TRUE(ColumnIs(Call(c.function, {Data(c.data), Num(c.period)}), c.expected)) << Describe(Column(c.data));
    }
}

TEST_F(RollingIndicators, OscillatorOfAFlatStretchIsZero) {
    EXPECT_TRUE(ColumnIs(Call("Oscillator", {Data({3, 3, 3, 3}), Num(3)}), {NA, NA, 0, 0}));
    EXPECT_TRUE(ColumnIs(Call("Oscillator", {Data({1, 5, 5, 5}), Num(2)}), {NA, 0.5, 0, 0}));
}

TEST_F(RollingIndicators, StandardDeviationOfMissingValues) {
    const double half = std::sqrt(0.5);
    const NumericCase cases[] = {
        // Row 3 takes -999 in, row 4 holds it, row 5 lets it go; row 6 starts afresh from 6.5.
        {"StandardDeviation", {1, 2, 3, NA, 5, 6, 7}, 2, {NA, half, half, NA, NA, NA, half}},
        // Within the first rows -999 is no number: the windows holding it and the row after have no value.
        {"StandardDeviation", {1, NA, 3, 4, 5}, 2, {NA, NA, NA, NA, half}},
        {"StandardDeviation", {NA, 1, 2, 3, 4, 5}, 3, {NA, NA, NA, NA, 1, 1}},
    };
    for (const NumericCase& c : cases) {
        EXPECT_TRUE(ColumnIs(Call(c.function, {Data(c.data), Num(c.period)}), c.expected)) << Describe(Column(c.data));
    }
    // Elsewhere -999 is an ordinary number.
    EXPECT_TRUE(ColumnIs(Call("Momentum", {Data({NA, 1}), Num(2)}), {NA, 1000}));
    EXPECT_TRUE(ColumnIs(Call("PercRange", {Data({NA, 1}), Num(2)}), {NA, 0}));
}

TEST_F(RollingIndicators, AllocationFailuresAnswerAnError) {
    // A failure of the input or the output series is #NUM! and leaves nothing behind (the fixture
    // counts); a refused working buffer after them only sends the computation to its plain scan.
    Value data = Data(PRICES);
    for (const char* function : {"RelStrIndex", "PercRange", "StandardDeviation", "Momentum", "Oscillator"}) {
        for (int failing = 0; failing < 2; ++failing) {
            PlatformFailZeroAllocAfter(failing);
            EXPECT_TRUE(ErrorIs(Call(function, {data, Num(3)}), ERR_NO_MEMORY)) << function << " " << failing;
        }
        PlatformFailZeroAllocAfter(2);
        Result result = Call(function, {data, Num(3)});
        EXPECT_EQ(result.rawType, xltypeMulti | xlbitDLLFree) << function;
        PlatformFailZeroAllocAfter(-1);
    }
}
