// Relative strength, percent range, momentum, oscillator and standard deviation, bit for bit.
#include <cmath>
#include <random>

#include "indicators/indicators.h"
#include "tests/support.h"

namespace {

using Calc = PeriodCalc;

struct Case {
    const char* name;
    std::vector<double> input;
    int32_t period;
    std::vector<double> expected;
};

void ExpectCases(Calc calc, const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_TRUE(SameBits(ComputeByPeriod(calc, c.input, c.period), c.expected)) << c.name;
}

// The index of a window with gain sum g and loss sum l, in its order of operations.
double Index(double g, double l) { return l == 0.0 ? 100.0 : 100.0 + (-100.0 / (g / l + 1.0)); }

// Relative strength over a series of changes kept beside the data, sums carried row to row; a
// window whose changes are all 0 is 100.
std::vector<double> LiteralRelStrIndex(const std::vector<double>& x, int32_t p) {
    const int32_t n = static_cast<int32_t>(x.size());
    std::vector<double> d(x.size(), 0.0), y(x.size(), 0.0);
    for (int32_t i = 1; i < n; ++i) {
        d[i] = x[i] - x[i - 1];
        y[i - 1] = MISSING;
    }
    double g = 0.0, negative = 0.0;
    for (int32_t k = 0; k < p; ++k) {
        if (d[k] > 0.0) g = g + d[k];
        else negative = negative + d[k];
    }
    double l = -negative;
    y[p - 1] = Index(g, l);
    for (int32_t j = p; j < n; ++j) {
        if (!(d[j - p] > 0.0)) l = l + d[j - p];
        else g = g - d[j - p];
        if (!(d[j] > 0.0)) l = l - d[j];
        else g = g + d[j];
        bool flat = true;
        for (int32_t k = j - p + 1; k <= j; ++k) flat = flat && d[k] == 0.0;
        y[j] = flat ? 100.0 : Index(g, l);
    }
    return y;
}

// Standard deviation over a series of means kept beside the data. A row is missing when any of
// its window or the value before the window is MISSING; its mean is carried when the row above has
// one and formed afresh otherwise.
std::vector<double> LiteralStandardDeviation(const std::vector<double>& x, int32_t p) {
    const int32_t n = static_cast<int32_t>(x.size());
    std::vector<double> m(x.size(), 0.0), y(x.size(), MISSING);
    std::vector<bool> hasMean(x.size(), false);
    for (int32_t r = p - 1; r < n; ++r) {
        bool missing = false;
        for (int32_t j = r >= p ? r - p : 0; j <= r; ++j) missing = missing || x[j] == MISSING;
        if (missing) {
            m[r] = MISSING;
            continue;
        }
        if (r > 0 && hasMean[r - 1]) {
            m[r] = ((m[r - 1] * p - x[r - p]) + x[r]) / p;
        } else {
            double s = 0.0;
            for (int32_t j = r - p + 1; j <= r; ++j) s = x[j] + s;
            m[r] = s / p;
        }
        hasMean[r] = true;
        double q = 0.0;
        for (int32_t j = r - p + 1; j <= r; ++j) q = (x[j] - m[r]) * (x[j] - m[r]) + q;
        y[r] = std::sqrt(q / (p - 1));
    }
    return y;
}

// Short series of tenths with repeats (zero changes, flat windows) and, when asked, MISSING values.
std::vector<double> RandomSeries(std::mt19937& random, bool withMissing) {
    std::uniform_int_distribution<int> length(2, 40), tenths(-30, 30), kind(0, 9);
    std::vector<double> x(static_cast<size_t>(length(random)));
    for (size_t i = 0; i < x.size(); ++i) {
        int k = kind(random);
        if (i > 0 && k < 2) x[i] = x[i - 1];
        else if (withMissing && k == 2) x[i] = MISSING;
        else x[i] = tenths(random) / 10.0;
    }
    return x;
}

}  // namespace

TEST(RelStrIndex, Cases) {
    const std::vector<double> prices = {10, 11, 10.5, 12, 11, 11.5};
    ExpectCases(CalcRelStrIndex, {
        {"period 3", prices, 3, {NA, NA, Index(1, 0.5), Index(2.5, 0.5), 50, Index(2, 1)}},
        {"period 2", prices, 2, {NA, 100, Index(1, 0.5), 75, 60, Index(0.5, 1)}},
        {"period equal to rows: five changes", prices, 6, {NA, NA, NA, NA, NA, Index(3, 1.5)}},
        {"constant: no loss is 100", {4, 4, 4, 4}, 2, {NA, 100, 100, 100}},
        {"falling", {5, 4, 3, 1}, 3, {NA, NA, 0, 0}},
        {"rising", {1, 2, 4, 8}, 2, {NA, 100, 100, 100}},
        {"-999 is a number", {-999, 1, 0}, 2, {NA, 100, Index(1000, 1)}},
        // The two rises of row 4 alone would give 100; the carried loss sum keeps a residue.
        {"carried sums", {0.7, 0.3, 0.1, 0.3, 0.4}, 2, {NA, 0, 0, 50, 99.999999999999986}},
        // Residue shows in rows 3 to 5; in row 6 the sums hold nothing else, and their index would be
        // -infinity, but a window without moves lost nothing.
        {"a window without moves",
         {0.3, 1.9, 2.9, 1.4, 0.7, 0.7, 0.7},
         2,
         {NA, 100, 100, 39.999999999999993, -1.4210854715202004e-14, -2.8421709430404007e-14, 100}},
    });
}

TEST(RelStrIndex, MatchesTheSeriesOfChanges) {
    std::mt19937 random(3);
    for (int trial = 0; trial < 2000; ++trial) {
        std::vector<double> x = RandomSeries(random, false);
        const int32_t rows = static_cast<int32_t>(x.size());
        for (int32_t period = 2; period <= rows; ++period) {
            ASSERT_TRUE(SameBits(ComputeByPeriod(CalcRelStrIndex, x, period), LiteralRelStrIndex(x, period)))
                << "trial " << trial << " period " << period;
        }
    }
}

TEST(PercRange, Cases) {
    const std::vector<double> prices = {10, 11, 10.5, 12, 11, 11.5};
    ExpectCases(CalcPercRange, {
        {"period 3", prices, 3, {NA, NA, 50, 0, ((12.0 - 11.0) / 1.5) * 100.0, 50}},
        {"period equal to rows", prices, 6, {NA, NA, NA, NA, NA, 25}},
        {"no range repeats the row above", {7, 7, 7, 8, 8}, 2, {NA, NA, NA, 0, 0}},
        {"no range repeats a value", {3, 1, 1, 1}, 2, {NA, 100, 100, 100}},
        {"below zero the high stays 0", {-5, -3, -4}, 3, {NA, NA, 80}},
        {"a flat window below zero has a range", {-2, -2, -2}, 2, {NA, 100, 100}},
        {"above 1e50 the low stays 1e50", {3e50, 2e50}, 2, {NA, ((3e50 - 2e50) / (3e50 - 1e50)) * 100.0}},
    });
}

TEST(Momentum, Cases) {
    ExpectCases(CalcMomentum, {
        {"period 3", {10, 11, 10.5, 12, 11, 11.5}, 3, {NA, NA, 0.5, 1, 0.5, -0.5}},
        {"period 2 is the one-row change", {1, 4, 2}, 2, {NA, 3, -2}},
        {"a momentum of -999 reads as missing", {999, 0}, 2, {NA, NA}},
    });
}

TEST(Oscillator, Cases) {
    ExpectCases(CalcOscillator, {
        {"period 3", {10, 11, 10.5, 12, 11, 11.5}, 3, {NA, NA, 0.5 / 3.0, 1.0 / 4.5, 0.5 / 4.5, -0.5 / 4.5}},
        {"takes in the move into the window's first row", {0, 10, 11, 12}, 2, {NA, 0.5, 0.05, 0.5}},
        {"constant is 0", {3, 3, 3}, 2, {NA, 0, 0}},
        {"a flat stretch is 0", {1, 5, 5, 5}, 2, {NA, 0.5, 0, 0}},
    });
}

TEST(StandardDeviation, Cases) {
    // Means of 10, 11, 10.5, 12, 11, 11.5 over three rows, carried from the first.
    const double m2 = (10.5 + (11.0 + (10.0 + 0.0))) / 3.0;
    const double m3 = ((m2 * 3.0 - 10.0) + 12.0) / 3.0;
    const double m4 = ((m3 * 3.0 - 11.0) + 11.0) / 3.0;
    auto deviation = [](double a, double b, double c, double m) {
        return std::sqrt(((c - m) * (c - m) + ((b - m) * (b - m) + ((a - m) * (a - m) + 0.0))) / 2.0);
    };
    ASSERT_NE(Bits(deviation(11, 10.5, 12, m3)), Bits(deviation(10.5, 12, 11, m4))) << "the carry shows";
    auto pairDeviation = [](double a, double b, double m) {
        return std::sqrt(((b - m) * (b - m) + ((a - m) * (a - m) + 0.0)) / 1.0);
    };
    const double half = std::sqrt(0.5);
    ExpectCases(CalcStandardDeviation, {
        {"period 3", {10, 11, 10.5, 12, 11, 11.5}, 3,
         {NA, NA, 0.5, deviation(11, 10.5, 12, m3), deviation(10.5, 12, 11, m4), 0.5}},
        {"divided by period - 1", {2, 4, 4, 4, 5, 5, 7, 9}, 8, {NA, NA, NA, NA, NA, NA, NA, std::sqrt(32.0 / 7.0)}},
        {"carried mean 3", {1, 2, 4}, 2, {NA, half, std::sqrt(2.0)}},
        {"constant is 0", {5, 5, 5, 5}, 3, {NA, NA, 0, 0}},
        {"carried, not fresh", {0.1, 0.1, 0.3, 0.3}, 2,
         {NA, 0, pairDeviation(0.1, 0.3, ((0.1 * 2.0 - 0.1) + 0.3) / 2.0), pairDeviation(0.3, 0.3, 0.30000000000000004)}},
        // Rows 3 and 4 hold -999; row 5 loses it; row 6 forms its mean 6.5 afresh.
        {"gap rule, then a fresh mean", {1, 2, 3, NA, 5, 6, 7}, 2, {NA, half, half, NA, NA, NA, half}},
        {"missing in the first window", {1, NA, 3, 4, 5}, 2, {NA, NA, NA, NA, half}},
        {"missing leading row", {NA, 1, 2, 3, 4, 5}, 3, {NA, NA, NA, NA, 1, 1}},
        {"nothing but missing", {NA, NA, NA}, 2, {NA, NA, NA}},
    });
}

TEST(StandardDeviation, CarriesAMeanThatIsExactlyMinus999) {
    // The first window's mean is exactly -999: a mean all the same, so rows 5 and 6 are carried.
    const std::vector<double> x = {-995.7, -997.8, -1003.5, -1000.4, -997.6, -996.5, -1002.3};
    double m = 0.0;
    for (int i = 0; i < 5; ++i) m = x[i] + m;
    m = m / 5.0;
    ASSERT_EQ(m, -999.0);
    for (int r = 5; r <= 6; ++r) m = ((m * 5.0 - x[r - 5]) + x[r]) / 5.0;
    double q = 0.0;
    for (int j = 2; j <= 6; ++j) q = (x[j] - m) * (x[j] - m) + q;
    EXPECT_EQ(Bits(ComputeByPeriod(CalcStandardDeviation, x, 5)[6]), Bits(std::sqrt(q / 4.0)));
}

TEST(StandardDeviation, MatchesTheSeriesOfMeans) {
    std::mt19937 random(5);
    for (int trial = 0; trial < 2000; ++trial) {
        std::vector<double> x = RandomSeries(random, true);
        const int32_t rows = static_cast<int32_t>(x.size());
        for (int32_t period = 2; period <= rows; ++period) {
            ASSERT_TRUE(SameBits(ComputeByPeriod(CalcStandardDeviation, x, period), LiteralStandardDeviation(x, period)))
                << "trial " << trial << " period " << period;
        }
    }
}
