// The literal loops are the oracles of the differential tests; here they meet the worked examples,
// including the missing-value rules that the plain scans implement.
#include <cmath>
#include <functional>
#include <string>

#include "tests/literal.h"
#include "tests/support.h"

namespace {

using Runner = std::function<std::vector<double>(const std::vector<double>&)>;

// Turns a loop with a period into a Runner. The loop and period are captured by value, so the
// Runner can outlive this call. The output starts at 0, not -999, so a leading row the loop
// forgets to mark as missing fails its example.
Runner Period(void (*literal)(const double*, double*, int32_t, int32_t), int32_t period) {
    return [=](const std::vector<double>& x) {
        std::vector<double> y(x.size(), 0.0);
        literal(x.data(), y.data(), static_cast<int32_t>(x.size()), period);
        return y;
    };
}

// One of the four stochastic series (0 %K .. 3 %D-slow).
Runner Stochs(int32_t k, int32_t d, int32_t m, int32_t s, int series) {
    return [=](const std::vector<double>& x) {
        std::vector<std::vector<double>> out(4, std::vector<double>(x.size(), 0.0));
        // The loop fills all four series in one pass, each later one built on the one before, so
        // all four need a buffer even though one is returned.
        LiteralLanesStochs(x.data(), out[0].data(), out[1].data(), out[2].data(), out[3].data(),
                           static_cast<int32_t>(x.size()), k, d, m, s);
        return out[series];
    };
}

// The Runner keeps its own copy of the second series, which must have at least as many rows as the
// input. In the Ratio example the second series is divided by the first: 10 / 2 = 5, and a 0 in
// the first gives a missing row.
Runner Pair(void (*literal)(const double*, const double*, double*, int32_t), std::vector<double> second) {
    return [=](const std::vector<double>& x) {
        std::vector<double> y(x.size(), 0.0);
        literal(x.data(), second.data(), y.data(), static_cast<int32_t>(x.size()));
        return y;
    };
}

struct Example {
    const char* name;
    Runner run;
    std::vector<double> input;
    std::vector<double> expected;  // NA: exactly -999
};

// Within 1e-12 relative: the examples give their values to a few digits.
::testing::AssertionResult Matches(const std::vector<double>& actual, const std::vector<double>& expected) {
    if (actual.size() != expected.size()) return ::testing::AssertionFailure() << "length " << actual.size();
    for (size_t i = 0; i < actual.size(); ++i) {
        // A missing row must be exactly -999, with no tolerance. For the others the small absolute
        // term matters when 0 is expected, where a relative tolerance alone would be 0. A NaN
        // fails either way, since comparisons with it are false.
        bool same = expected[i] == NA ? actual[i] == NA
                                      : std::fabs(actual[i] - expected[i]) <= 1e-12 * std::fabs(expected[i]) + 1e-15;
        if (!same) return ::testing::AssertionFailure() << "row " << i << " is " << actual[i];
    }
    return ::testing::AssertionSuccess();
}

// As strength indexes: gain 1 and loss 0.5 give 100 - 100 / 3 = T, gain 2.5 and loss 0.5 give 100
// - 100 / 6 = E. E is also the mean of 75, 100 and 75 in the smoothed %D.
const double T = 200.0 / 3.0, E = 250.0 / 3.0;  // 66.666..., 83.333...

}  // namespace

TEST(Literal, WorkedExamples) {
    // With period 3, row 2 sees 10, 11, 10.5: the percent range is (11 - 10.5) / (11 - 10) * 100 =
    // 50, the momentum 10.5 - 10 = 0.5.
    const std::vector<double> x = {10, 11, 10.5, 12, 11, 11.5};
    // With period 2 the gap in row 3 blanks three rows: its own, row 4 whose window holds it, and
    // row 5 whose window has just lost it. Row 6 starts afresh with (6 + 7) / 2 = 6.5.
    const std::vector<double> gap = {1, 2, 3, NA, 5, 6, 7};
    // With periods 3, 2, 3, 2 the first values appear in rows 2, 3, 5 and 6, because each
    // smoothing waits for a full window of the series before it. Row 2 of %K is (11 - 10) / (12 -
    // 10) * 100 = 50, row 3 of %D is (50 + 100) / 2 = 75.
    const std::vector<double> stochs = {10, 12, 11, 13, 15, 14, 16, 18};
    // Some rows pin starting values rather than textbook results. The high starts at 0, so -5, -3,
    // -4 gives a percent range of (0 + 4) / (0 + 5) * 100 = 80. Volume is added on a rise,
    // subtracted on a fall and left out on a tie: 100, 300, 300, -100, 400.
    const Example examples[] = {
        {"RegMovAvg gap rule, then a fresh mean", Period(LiteralRegMovAvg, 2), gap, {NA, 1.5, 2.5, NA, NA, NA, 6.5}},
        {"RegMovAvg leading run", Period(LiteralRegMovAvg, 2), {NA, NA, 2, 4, 6, 8}, {NA, NA, NA, 3, 5, 7}},
        {"WeightMovAvg", Period(LiteralWeightMovAvg, 3), {1, 2, 3, 4, 5}, {NA, NA, 14.0 / 6, 20.0 / 6, 26.0 / 6}},
        {"RelStrIndex 3", Period(LiteralRelStrIndex, 3), x, {NA, NA, T, E, 50, T}},
        {"RelStrIndex 2", Period(LiteralRelStrIndex, 2), x, {NA, 100, T, 75, 60, 100.0 / 3}},
        {"RelStrIndex flat", Period(LiteralRelStrIndex, 2), {5, 5, 5}, {NA, 100, 100}},
        {"PercRange", Period(LiteralPercRange, 3), x, {NA, NA, 50, 0, T, 50}},
        {"PercRange repeats flat windows", Period(LiteralPercRange, 2), {7, 7, 7, 8, 8}, {NA, NA, NA, 0, 0}},
        {"PercRange high starts at 0", Period(LiteralPercRange, 3), {-5, -3, -4}, {NA, NA, 80}},
        {"PercRange flat below zero", Period(LiteralPercRange, 2), {-2, -2, -2}, {NA, 100, 100}},
        {"Momentum", Period(LiteralMomentum, 3), x, {NA, NA, 0.5, 1, 0.5, -0.5}},
        {"Oscillator", Period(LiteralOscillator, 3), x, {NA, NA, 1.0 / 6, 2.0 / 9, 1.0 / 9, -1.0 / 9}},
        {"Oscillator moves from row 1", Period(LiteralOscillator, 2), {0, 10, 11, 12}, {NA, 0.5, 0.05, 0.5}},
        {"StandardDeviation", Period(LiteralStandardDeviation, 3), x,
         {NA, NA, 0.5, std::sqrt(7.0 / 12), std::sqrt(7.0 / 12), 0.5}},
        {"StandardDeviation divides by p - 1", Period(LiteralStandardDeviation, 8), {2, 4, 4, 4, 5, 5, 7, 9},
         {NA, NA, NA, NA, NA, NA, NA, std::sqrt(32.0 / 7)}},
        {"StandardDeviation gap rule, then a fresh mean", Period(LiteralStandardDeviation, 2), gap,
         {NA, std::sqrt(0.5), std::sqrt(0.5), NA, NA, NA, std::sqrt(0.5)}},
        {"Ratio", Pair(LiteralRatio, {10, 5, 1}), {2, 0, 4}, {5, NA, 0.25}},
        {"OnBalVolume", Pair(LiteralOnBalVolume, {100, 200, 300, 400, 500}), {10, 11, 11, 9, 12},
         {100, 300, 300, -100, 400}},
        {"%K", Stochs(3, 2, 3, 2, 0), stochs, {NA, NA, 50, 100, 100, 50, 100, 100}},
        {"%D", Stochs(3, 2, 3, 2, 1), stochs, {NA, NA, NA, 75, 100, 75, 75, 100}},
        {"smoothed %D", Stochs(3, 2, 3, 2, 2), stochs, {NA, NA, NA, NA, NA, E, E, E}},
        {"%D-slow", Stochs(3, 2, 3, 2, 3), stochs, {NA, NA, NA, NA, NA, NA, E, E}},
        {"%K low starts at 1e50", Stochs(2, 1, 1, 1, 0), {-5, -3, -4, -2, -6, -1}, {NA, 40, 0, 50, 0, E}},
        {"%K of one row", Stochs(1, 1, 1, 1, 0), {5, -1, 3, 4}, {NA, 0, 0, 0}},
        {"%D over a row without a value has none", Stochs(3, 2, 3, 2, 1), {10, 10, 10, 11, 12, 11, 13, 12},
         {NA, NA, NA, NA, 100, 50, 50, 75}},
    };
    for (const Example& example : examples) {
        EXPECT_TRUE(Matches(example.run(example.input), example.expected)) << example.name;
    }
}

TEST(Literal, CorrelationUsesTheLastPointsOfTheWindow) {
    struct Points {
        std::vector<double> x, y;
        int32_t window;
    };
    // Both cases end in the same four points. The second puts (100, 50) in front, which a window
    // of 4 must leave out, so one set of expected values serves both.
    const Points cases[] = {{{1, 2, 3, 4}, {3, 5, 6, 9}, 4}, {{100, 1, 2, 3, 4}, {50, 3, 5, 6, 9}, 4}};
    for (const Points& c : cases) {
        std::vector<double> out(4, 0.0);
        LiteralCorrelation(c.x.data(), c.y.data(), out.data(), static_cast<int32_t>(c.x.size()), c.window);
        // The x spread is 5, the y spread 18.75 and the cross sum 9.5. This gives a squared
        // correlation of 90.25 / 93.75 = 361 / 375, a slope of 9.5 / 5 = 1.9 and an intercept of
        // 5.75 - 1.9 * 2.5 = 1.
        EXPECT_TRUE(Matches({out[0], out[1], out[2], out[3]}, {361.0 / 375, 0.0, 1.9, 1.0}));
    }
    std::vector<double> out(4, 0.0);
    const double one = 5.0;
    LiteralCorrelation(&one, &one, out.data(), 1, 1);
    // One point has no spread, so the fit has no slope and the values that depend on it are NaN.
    // The second slot is left unchecked.
    EXPECT_TRUE(std::isnan(out[0]) && std::isnan(out[2]) && std::isnan(out[3]));
}
