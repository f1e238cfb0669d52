// The three moving averages, bit for bit.
#include <cmath>
#include <limits>

#include "indicators/indicators.h"
#include "tests/support.h"

namespace {

// Needed beside ComputeByPeriod because this average takes a factor of type double, not a period.
std::vector<double> RunExp(const std::vector<double>& input, double factor) {
    std::vector<double> output(input.size(), 0.0);
    CalcExpMovAvg(input.data(), output.data(), static_cast<int32_t>(input.size()), factor);
    return output;
}

struct PeriodCase {
    const char* name;
    std::vector<double> input;
    int32_t period;
    std::vector<double> expected;
};

}  // namespace

TEST(RegMovAvg, Cases) {
    // In the recurrence case row 3 is ((0.2 * 2 - 0.1) + 0.3) / 2, which ends in ...04, while a
    // fresh mean of 0.3 and 0.3 is 0.3. A leading missing run is skipped, so the first full window
    // after it has a value; a later gap also blanks the row whose window has just lost it.
    const PeriodCase cases[] = {
        {"period 3", {1, 2, 3, 4, 5}, 3, {NA, NA, 2, 3, 4}},
        {"period 1 is the data", {1, 2, 3}, 1, {1, 2, 3}},
        {"period equal to rows", {2, 4, 6}, 3, {NA, NA, 4}},
        {"leading run skipped", {NA, NA, 2, 4, 6, 8}, 2, {NA, NA, NA, 3, 5, 7}},
        {"recurrence, not a fresh mean", {0.1, 0.1, 0.3, 0.3}, 2, {NA, 0.1, 0.2, 0.30000000000000004}},
        {"gap rule, then a fresh mean", {1, 2, 3, NA, 5, 6, 7}, 2, {NA, 1.5, 2.5, NA, NA, NA, 6.5}},
        {"missing inside the first window", {1, NA, 3, 4, 5}, 2, {NA, NA, NA, NA, 4.5}},
        {"no window fits after the lead", {NA, NA, 1}, 2, {NA, NA, NA}},
        {"nothing but missing", {NA, NA}, 1, {NA, NA}},
        {"a value of -999 from real data", {-998, -1000, -1000}, 2, {NA, -999, -1000}},
    };
    for (const PeriodCase& c : cases) {
        EXPECT_TRUE(SameBits(ComputeByPeriod(CalcRegMovAvg, c.input, c.period), c.expected)) << c.name;
    }
}

TEST(RegMovAvg, CarriesTheMeanAcrossAComputedMinus999) {
    // The first window's mean is exactly -999 (shown as #N/A) but the row holds a value, so the rows
    // after it are carried by the recurrence, which here differs from a fresh mean in the last bits.
    const std::vector<double> input = {-995.7, -997.8, -1003.5, -1000.4, -997.6, -996.5, -1002.3};
    const int32_t period = 5;
    std::vector<double> output = ComputeByPeriod(CalcRegMovAvg, input, period);
    // The five values add up to -4995. The rest of the test means nothing unless their mean is
    // exactly the missing marker.
    ASSERT_EQ(output[4], -999.0);
    bool differsFromFresh = false;
    double carried = output[4];
    for (size_t i = 5; i < input.size(); ++i) {
        // The order of operations is part of the expected result: scale up, drop the oldest, add
        // the newest, divide. Regrouping it can change the last bits.
        carried = ((carried * 5.0 - input[i - 5]) + input[i]) / 5.0;
        EXPECT_EQ(Bits(output[i]), Bits(carried)) << "row " << i;
        double fresh = 0.0;
        for (size_t k = i - 4; k <= i; ++k) fresh = input[k] + fresh;
        differsFromFresh = differsFromFresh || Bits(fresh / 5.0) != Bits(carried);
    }
    // Guards the test's own data: if carried and fresh means agreed in every row, the checks above
    // would pass for either method.
    EXPECT_TRUE(differsFromFresh) << "the case no longer tells carried from fresh means";
}

TEST(ExpMovAvg, Cases) {
    struct FactorCase {
        std::vector<double> input;
        double factor;
        std::vector<double> expected;
    };
    // The factor weighs the previous average and 1 - factor the input one row up, so a row never
    // uses its own input. With 0.2, row 2 is 20 * 0.8 + 10 * 0.2 = 18 and row 3 is 30 * 0.8 + 18 *
    // 0.2 = 27.6. A leading -999 counts as a number: 20 * 0.5 - 999 * 0.5 = -489.5.
    const FactorCase cases[] = {
        {{10, 20, 30, 40}, 0.5, {NA, 10, 15, 22.5}},
        {{10, 20, 30, 40}, 0.2, {NA, 10, 18, 27.6}},
        {{10, 20, 30, 40}, 0.0, {NA, 10, 20, 30}},
        {{10, 20, 30, 40}, 1.0, {NA, 10, 10, 10}},
        {{7}, 0.5, {NA}},
        {{7, 8}, 0.5, {NA, 7}},
        {{NA, 20, 30}, 0.5, {NA, NA, -489.5}},
    };
    for (const FactorCase& c : cases) {
        EXPECT_TRUE(SameBits(RunExp(c.input, c.factor), c.expected)) << "factor " << c.factor;
    }
}

TEST(ExpMovAvg, FollowsTheProductsInOrder) {
    std::vector<double> input = {0.1, 0.7, 0.3, 0.9, 0.2};
    const double a = 0.35, b = 1.0 - a;
    std::vector<double> output = RunExp(input, a);
    // Row 1 of the output is the first input itself, so the recurrence starts from it and the loop
    // at row 2.
    double previous = input[0];
    for (size_t i = 2; i < input.size(); ++i) {
        double expected = input[i - 1] * b + previous * a;
        EXPECT_EQ(Bits(output[i]), Bits(expected)) << "row " << i;
        previous = expected;
    }
}

TEST(WeightMovAvg, Cases) {
    // Weights rise from 1 for the oldest to the period for the newest: (1 * 1 + 2 * 2 + 3 * 3) / 6
    // = 2.333... There is no gap rule here; -999 is averaged like any value.
    const PeriodCase cases[] = {
        {"period 3", {1, 2, 3, 4, 5}, 3, {NA, NA, 2.3333333333333335, 3.3333333333333335, 4.333333333333333}},
        {"period 2",
         {10, 20, 30, 40, 50},
         2,
         {NA, 16.666666666666668, 26.666666666666668, 36.666666666666664, 46.666666666666664}},
        {"period 1 is the data", {1, 2, 3}, 1, {1, 2, 3}},
        {"period equal to rows", {1, 2, 3, 4}, 4, {NA, NA, NA, 3}},
        {"missing is a number", {NA, NA, NA}, 2, {NA, NA, NA}},
    };
    for (const PeriodCase& c : cases) {
        EXPECT_TRUE(SameBits(ComputeByPeriod(CalcWeightMovAvg, c.input, c.period), c.expected)) << c.name;
    }
}

TEST(MovingAverages, ArithmeticIsPlainDouble) {
    // volatile makes the program read both values and add them at run time. If sums were kept in a
    // wider format, the comparison would fail, and so could the bit-for-bit cases above.
    volatile double a = 0.1, b = 0.2;
    EXPECT_EQ(a + b, 0.30000000000000004);
}
