// Regression, ratio and on-balance volume, bit for bit, and the two-series driver's code check.
#include <climits>
#include <cmath>

#include "excel/results.h"
#include "indicators/indicators.h"
#include "tests/support.h"
#include "worksheet/worksheet.h"

namespace {

const double NOT_A_NUMBER = std::nan("");
constexpr double UNTOUCHED = 12345.0;  // what the output holds where a routine must not write

// Bit for bit, except that an expected NaN accepts any NaN.
::testing::AssertionResult SameValue(double actual, double expected) {
    // Comparing bits tells 0.0 from -0.0, which == would let pass; NaN needs its own branch
    // because its bit patterns differ.
    if (std::isnan(expected) ? std::isnan(actual) : Bits(actual) == Bits(expected)) {
        return ::testing::AssertionSuccess();
    }
    // Hexadecimal output shows the exact double, so a difference in the last bit stays visible in
    // the message.
    return ::testing::AssertionFailure() << std::hexfloat << actual << " instead of " << expected;
}

::testing::AssertionResult SameSeries(const std::vector<double>& actual, const std::vector<double>& expected) {
    // Unequal lengths must be refused first, because the loop indexes both vectors by the length
    // of the actual one.
    if (actual.size() != expected.size()) return ::testing::AssertionFailure() << "length " << actual.size();
    for (size_t i = 0; i < actual.size(); ++i) {
        ::testing::AssertionResult same = SameValue(actual[i], expected[i]);
        if (!same) return ::testing::AssertionFailure() << "row " << i << ": " << same.message();
    }
    return ::testing::AssertionSuccess();
}

using PairCalc = void (*)(const double*, const double*, double*, int32_t);

// The row count comes from x, so y must have at least as many values.
std::vector<double> RunPair(PairCalc calc, const std::vector<double>& x, const std::vector<double>& y) {
    std::vector<double> output(x.size(), 0.0);
    calc(x.data(), y.data(), output.data(), static_cast<int32_t>(x.size()));
    return output;
}

}  // namespace

TEST(Correlation, Cases) {
    struct Case {
        const char* name;
        std::vector<double> x, y;
        int32_t length, window;
        double rSquared, slope, intercept;
    };
    // In the first case the means are 2.5 and 5.75, Sxx is 5, Sxy 9.5 and Syy 18.75: the slope is
    // 9.5 / 5 = 1.9, the intercept 5.75 - 1.9 * 2.5 = 1 and r squared 90.25 / 93.75 = 361 / 375.
    // Equal x values leave no slope at all, while equal y values still give slope 0 and lose only
    // r squared.
    const Case cases[] = {
        {"four points", {1, 2, 3, 4}, {3, 5, 6, 9}, 4, 4, 361.0 / 375.0, 1.9, 1.0},
        {"only the last window points", {100, 1, 2, 3, 4}, {50, 3, 5, 6, 9}, 5, 4, 361.0 / 375.0, 1.9, 1.0},
        {"a window beyond the length uses every point", {1, 2, 3, 4}, {3, 5, 6, 9}, 4, 10, 361.0 / 375.0, 1.9, 1.0},
        // Squaring the quotient gives ...868; Sxy^2 / (Sxx * Syy) would give ...87.
        {"r squared is the square of r", {6, 7, 4, 3}, {4, 2, 8, 1}, 4, 4, 0.013913043478260868, -0.2, 4.75},
        {"two points", {1, 3}, {2, 6}, 2, 2, 1.0, 2.0, 0.0},
        {"one point", {4}, {7}, 1, 1, NOT_A_NUMBER, NOT_A_NUMBER, NOT_A_NUMBER},
        {"equal x values", {5, 5, 5}, {1, 2, 3}, 3, 3, NOT_A_NUMBER, NOT_A_NUMBER, NOT_A_NUMBER},
        {"equal y values", {1, 2, 3}, {7, 7, 7}, 3, 3, NOT_A_NUMBER, 0.0, 7.0},
        {"minus 999 is an ordinary number", {-999, 1}, {1, -999}, 2, 2, 1.0, -1.0, -998.0},
    };
    for (const Case& c : cases) {
        // Five cells whatever the number of points: the results go to cells 0, 2 and 3, and the
        // marker in cells 1 and 4 shows that the routine left them alone.
        std::vector<double> output(5, UNTOUCHED);
        CalcCorrelation(c.x.data(), c.y.data(), output.data(), c.length, c.window);
        EXPECT_TRUE(SameSeries(output, {c.rSquared, UNTOUCHED, c.slope, c.intercept, UNTOUCHED})) << c.name;
    }
}

TEST(Ratio, Cases) {
    struct Case {
        std::vector<double> x, y, expected;
    };
    // A zero divisor of either sign gives NA, while a zero dividend gives a plain 0.
    const Case cases[] = {
        {{2, 0, 4}, {10, 5, 1}, {5, NA, 0.25}},  // the second over the first
        {{-0.0, 4}, {3, 0}, {NA, 0}},
        {{1}, {-999}, {NA}},  // a true quotient of -999 looks like a zero divisor
        {{0.1}, {0.3}, {2.9999999999999996}},
    };
    for (const Case& c : cases) EXPECT_TRUE(SameSeries(RunPair(CalcRatio, c.x, c.y), c.expected));

    std::vector<double> output = {UNTOUCHED};
    // Null inputs are passed on purpose: with a length of 0 the routine must not read them. The
    // output pointer is real, so that a stray write would show.
    CalcRatio(nullptr, nullptr, output.data(), 0);
    EXPECT_EQ(output[0], UNTOUCHED) << "no rows, nothing written";
}

TEST(OnBalVolume, Cases) {
    struct Case {
        std::vector<double> prices, volumes, expected;
    };
    // The first row takes its own volume; after that a rise adds, a fall subtracts and an equal
    // price keeps the total. The first case runs 100, +200 = 300, unchanged, -400 = -100, +500 =
    // 400.
    const Case cases[] = {
        {{10, 11, 11, 9, 12}, {100, 200, 300, 400, 500}, {100, 300, 300, -100, 400}},
        {{7}, {42}, {42}},
        {{5, 4}, {0, 999}, {0, -999}},
        {{1, 2, 3}, {0.1, 0.2, 0.3}, {0.1, 0.30000000000000004, 0.6000000000000001}},
        {{1, NOT_A_NUMBER, 2}, {5, 6, 7}, {5, 5, 5}},  // an unordered price neither rises nor falls
    };
    for (const Case& c : cases) EXPECT_TRUE(SameSeries(RunPair(CalcOnBalVolume, c.prices, c.volumes), c.expected));
}

using PairSeriesInside = HostTest;

TEST_F(PairSeriesInside, CodesOutsideTheTableAreBadArgumentsAfterBothRangesAreRead) {
    host::SetColumn(0, 0, {1, 2, 3});
    host::SetColumn(1, 0, {4, 5, 6});
    XLOPER* first = host::Record(host::SRef(0, 2, 0, 0));
    XLOPER* second = host::Record(host::SRef(0, 2, 1, 1));
    // The extreme integers would expose a range check or table index whose arithmetic overflows.
    for (int32_t code : {8, 12, 0, -1, INT_MIN, INT_MAX}) {
        // Cleared for each code, so that the count below covers one call only.
        host::ClearLog();
        XLOPER* result = PairSeriesFunction(code, first, second);
        // ASSERT rather than EXPECT, since the next lines read through the pointer. The result has
        // to be the shared PairResult, not a new object.
        ASSERT_EQ(result, &PairResult) << code;
        EXPECT_EQ(result->xltype, xltypeErr);
        EXPECT_EQ(result->val.err, ERR_BAD_ARGS);
        // One coercion for each range: both are read even though the code alone already decides
        // the outcome.
        EXPECT_EQ(host::CountCalls(xlCoerce), 2) << code;
    }
}
