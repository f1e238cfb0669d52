// Lane's stochastics, all four series bit for bit.
#include "indicators/indicators.h"
#include "tests/support.h"

namespace {

// One run's output, in the order in which CalcLanesStochs takes its output pointers; the brace
// lists of the cases fill the fields in that same order.
struct Stochastics {
    std::vector<double> k, d, smoothed, slow;
};

// Every output position starts as garbage: the routine must overwrite them all.
Stochastics Compute(const std::vector<double>& input, int32_t k, int32_t d, int32_t m, int32_t s) {
    const size_t n = input.size();
    Stochastics out{std::vector<double>(n, 7.5), std::vector<double>(n, 7.5), std::vector<double>(n, 7.5),
                    std::vector<double>(n, 7.5)};
    // The routine gets bare pointers, so each vector must already hold n rows; k, d, m and s are
    // the window lengths of the four series in turn.
    CalcLanesStochs(input.data(), out.k.data(), out.d.data(), out.smoothed.data(), out.slow.data(),
                    static_cast<int32_t>(n), k, d, m, s);
    return out;
}

// The mean of the %D values 75, 100 and 75. The division is written out because the comparison is
// by bits, and a shortened decimal could miss the last one.
constexpr double THIRD = 250.0 / 3.0;  // 83.333...

}  // namespace

TEST(LanesStochs, AllFourSeries) {
    struct Case {
        const char* name;
        std::vector<double> input;
        int32_t k, d, m, s;
        Stochastics expected;
    };
    // A window of w rows delays its series by w - 1 rows: with windows 3, 2, 3, 2 the first values
    // stand in rows 2, 3, 5 and 6, so seven rows give one %D-slow value. In the first case %K[2]
    // is 100 * (11 - 10) / (12 - 10) = 50 and %D[3] is (50 + 100) / 2 = 75.
    const Case cases[] = {
        {"textbook rows",
         {10, 12, 11, 13, 15, 14, 16, 18}, 3, 2, 3, 2,
         {{NA, NA, 50, 100, 100, 50, 100, 100},
          {NA, NA, NA, 75, 100, 75, 75, 100},
          {NA, NA, NA, NA, NA, THIRD, THIRD, THIRD},
          {NA, NA, NA, NA, NA, NA, THIRD, THIRD}}},
        {"rows just enough for one %D-slow value",
         {10, 12, 11, 13, 15, 14, 16}, 3, 2, 3, 2,
         {{NA, NA, 50, 100, 100, 50, 100},
          {NA, NA, NA, 75, 100, 75, 75},
          {NA, NA, NA, NA, NA, THIRD, THIRD},
          {NA, NA, NA, NA, NA, NA, THIRD}}},
        // Fresh means over the windows would give 27.272727272727277 and 11.111111111111109 in %D.
        {"running updates, not fresh means",
         {27, 33, 15, 37, 33, 28, 10, 16}, 3, 3, 2, 2,
         {{NA, NA, 0, 100, 81.81818181818183, 0, 0, 33.33333333333333},
          {NA, NA, NA, NA, 60.6060606060606, 60.6060606060606, 27.27272727272727, 11.111111111111105},
          {NA, NA, NA, NA, NA, 60.6060606060606, 43.93939393939394, 19.19191919191919},
          {NA, NA, NA, NA, NA, NA, 52.272727272727266, 31.56565656565656}}},
        // The flat first window leaves %K[2] without a value: the averages over it have none either,
        // and the first clean window is averaged afresh (not (-999 + 100) / 2 = -449.5).
        {"windows over rows without a value",
         {10, 10, 10, 11, 12, 11, 13, 12}, 3, 2, 3, 2,
         {{NA, NA, NA, 100, 100, 0, 100, 50},
          {NA, NA, NA, NA, 100, 50, 50, 75},
          {NA, NA, NA, NA, NA, NA, 66.66666666666667, 58.333333333333336},
          {NA, NA, NA, NA, NA, NA, NA, 62.5}}},
        {"no %K value at all",
         {5, 5, 7}, 1, 1, 1, 1,
         {{NA, NA, NA}, {NA, NA, NA}, {NA, NA, NA}, {NA, NA, NA}}},
    };
    for (const Case& c : cases) {
        Stochastics out = Compute(c.input, c.k, c.d, c.m, c.s);
        EXPECT_TRUE(SameBits(out.k, c.expected.k)) << c.name << ": %K";
        EXPECT_TRUE(SameBits(out.d, c.expected.d)) << c.name << ": %D";
        EXPECT_TRUE(SameBits(out.smoothed, c.expected.smoothed)) << c.name << ": smoothed %D";
        EXPECT_TRUE(SameBits(out.slow, c.expected.slow)) << c.name << ": %D-slow";
    }
}

TEST(LanesStochs, PercentKWindowsStartFromZeroAndOneE50) {
    struct Case {
        const char* name;
        std::vector<double> input;
        int32_t k;
        std::vector<double> expected;
    };
    // For {-5, -3} the highest stays at its start of 0, so %K is 100 * (-3 + 5) / (0 + 5) = 40.
    // For a lone 2e50 the lowest stays at 1e50, which gives 100. Where highest and lowest are
    // equal the row above is repeated, and NA stands while there is no earlier value.
    const Case cases[] = {
        {"negative values: highest stays 0", {-5, -3, -4, -2, -6, -1}, 2, {NA, 40, 0, 50, 0, 83.33333333333334}},
        {"flat windows repeat the row above", {10, 12, 11, 11, 11, 11, 13}, 3, {NA, NA, 50, 0, 0, 0, 100}},
        {"one-row windows", {5, -1, 3, 4}, 1, {NA, 0, 0, 0}},
        {"above 1e50 the lowest stays 1e50", {2e50, 3e50}, 1, {100, 100}},
        {"1e50 windows are flat", {1e50, 1e50, 1e50}, 2, {NA, NA, NA}},
        {"2e50 windows are not", {2e50, 2e50, 2e50}, 2, {NA, 100, 100}},
    };
    // The other three windows are one row long, since %K alone is compared here.
    for (const Case& c : cases) EXPECT_TRUE(SameBits(Compute(c.input, c.k, 1, 1, 1).k, c.expected)) << c.name;
}
