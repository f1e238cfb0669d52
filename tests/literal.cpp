/*
 * Computes price indicators into arrays the caller supplies, keeping no state between calls. Most
 * routines first mark rows with -999 and then fill those that have a full window. The plain
 * averages and the standard deviation carry their mean from the row above and sum afresh after a
 * gap, so a row's last bits depend on the rows before it. The order of operations is therefore
 * part of the result, and regrouping a sum can change it. Periods and lengths are not validated
 * here; callers must do that first.
 */
#include "tests/literal.h"

#include <cmath>
#include <vector>

namespace {

constexpr double NO_VALUE = -999.0;  // the add-in's mark for a row without a value

bool WindowHoldsNoValue(const double* series, int32_t first, int32_t last) {
    for (int32_t j = first; j <= last; ++j) {
        if (series[j] == NO_VALUE) return true;
    }
    return false;
}

// input[first] + ... + input[first + count - 1] as input[j] + sum from 0.0, divided by count.
double FreshMean(const double* input, int32_t first, int32_t count) {
    double sum = 0.0;
    for (int32_t j = first; j < first + count; ++j) sum = input[j] + sum;
    return sum / static_cast<double>(count);
}

// One of the stochastics' averages: target over `window` rows of source, whose first value is at
// row `sourceFirst`. A row whose window holds a row without a value has none; otherwise it is
// carried from the row above when that row has a value, and summed afresh when it has not.
void StochAverage(const double* source, double* target, int32_t rows, int32_t sourceFirst, int32_t window) {
    const double w = static_cast<double>(window);
    for (int32_t r = 0; r < rows; ++r) target[r] = NO_VALUE;
    std::vector<bool> hasValue(static_cast<size_t>(rows), false);
    // Starts at the first row whose whole window lies at or after sourceFirst: source from row 4
    // and a window of 3 give row 6.
    for (int32_t r = sourceFirst + window - 1; r < rows; ++r) {
        if (WindowHoldsNoValue(source, r - window + 1, r)) continue;
        if (r >= 1 && hasValue[r - 1]) {
            // Multiplying by w turns the mean back into a sum. With w = 3, a mean of 10, 6 leaving
            // and 12 entering, this is (6 + 30) / 3 = 12. A value at r - 1 means its window began
            // at r - window, so that index is valid.
            target[r] = ((source[r] - source[r - window]) + target[r - 1] * w) / w;
        } else {
            double sum = 0.0;
            for (int32_t j = r - window + 1; j <= r; ++j) sum = sum + source[j];
            target[r] = sum / w;
        }
        hasValue[r] = true;
    }
}

}  // namespace

void LiteralRegMovAvg(const double* input, double* output, int32_t rows, int32_t period) {
    const double n = static_cast<double>(period);
    for (int32_t i = 0; i < rows; ++i) output[i] = NO_VALUE;
    int32_t lead = 0;
    while (lead < rows && input[lead] == NO_VALUE) ++lead;
    // Also ends the call for a series of nothing but -999, where lead equals rows; every row then
    // stays marked.
    if (lead + period > rows) return;
    const int32_t first = lead + period - 1;

    // A computed -999 is still a value: whether a row has one is kept beside the output.
    std::vector<bool> hasValue(static_cast<size_t>(rows), false);
    for (int32_t i = first; i < rows; ++i) {
        if (WindowHoldsNoValue(input, i - period + 1, i)) continue;
        // The row just after a gap leaves the window stays empty as well. With period 3 and -999
        // at row 5, rows 5 to 8 have no value and row 9 is summed afresh. The first row is exempt,
        // so leading marks do not delay it.
        if (i > first && input[i - period] == NO_VALUE) continue;
        if (i > first && hasValue[i - 1]) {
            output[i] = ((output[i - 1] * n - input[i - period]) + input[i]) / n;
        } else {
            output[i] = FreshMean(input, i - period + 1, period);
        }
        hasValue[i] = true;
    }
}

void LiteralExpMovAvg(const double* input, double* output, int32_t rows, double factor) {
    if (rows < 1) return;
    output[0] = NO_VALUE;
    if (rows >= 2) output[1] = input[0];
    const double b = 1.0 - factor;
    // The factor weighs the previous average, not the new input, and the input used is one row
    // old. Inputs 10 and 20 with factor 0.25 give 10 at row 1 and 20 * 0.75 + 10 * 0.25 = 17.5 at
    // row 2.
    for (int32_t i = 2; i < rows; ++i) output[i] = input[i - 1] * b + output[i - 1] * factor;
}

void LiteralWeightMovAvg(const double* input, double* output, int32_t rows, int32_t period) {
    for (int32_t i = 0; i < rows; ++i) output[i] = NO_VALUE;
    double total = 0.0;
    for (int32_t k = 1; k <= period; ++k) total = total + static_cast<double>(k);
    // The newest row weighs most: 1, 2, 3 with period 3 give (1 + 4 + 9) / 6. A -999 in the input
    // is summed like any number.
    for (int32_t s = 0; s <= rows - period; ++s) {
        double accumulator = 0.0;
        double weight = 1.0;
        for (int32_t k = 0; k < period; ++k) {
            accumulator = input[s + k] * weight + accumulator;
            weight = weight + 1.0;
        }
        output[s + period - 1] = accumulator / total;
    }
}

void LiteralRelStrIndex(const double* input, double* output, int32_t rows, int32_t period) {
    std::vector<double> d(static_cast<size_t>(rows), 0.0);
    // Row 0 has no predecessor and counts as no move, so the first window holds only period - 1
    // real moves. At least one row is required.
    d[0] = 0.0;
    for (int32_t i = 1; i < rows; ++i) {
        d[i] = input[i] - input[i - 1];
        output[i - 1] = NO_VALUE;
    }
    // Without losses the index is 100, which avoids dividing by zero. A gain of 3 against a loss
    // of 1 gives 100 - 100 / 4 = 75.
    auto index = [](double g, double l) { return l == 0.0 ? 100.0 : 100.0 + (-100.0 / (g / l + 1.0)); };
    double g = 0.0;
    double negativeLoss = 0.0;
    for (int32_t k = 0; k < period; ++k) {
        if (d[k] > 0.0) {
            g = g + d[k];
        } else {
            negativeLoss = negativeLoss + d[k];
        }
    }
    double l = -negativeLoss;
    output[period - 1] = index(g, l);
    for (int32_t j = period; j < rows; ++j) {
        // Losing moves are zero or negative while l is kept positive, hence the flipped signs:
        // adding the leaving move shrinks l, subtracting the entering one grows it.
        if (!(d[j - period] > 0.0)) {
            l = l + d[j - period];
        } else {
            g = g - d[j - period];
        }
        if (!(d[j] > 0.0)) {
            l = l - d[j];
        } else {
            g = g + d[j];
        }
        // A window without any move lost nothing, whatever residue the carried sums hold.
        bool moved = false;
        for (int32_t k = j - period + 1; k <= j; ++k) moved = moved || d[k] != 0.0;
        output[j] = moved ? index(g, l) : 100.0;
    }
}

void LiteralPercRange(const double* input, double* output, int32_t rows, int32_t period) {
    for (int32_t i = 0; i < rows; ++i) output[i] = NO_VALUE;
    for (int32_t k = 0; k <= rows - period; ++k) {
        const int32_t r = k + period - 1;
        // These starting bounds show in the result: a window of negative values keeps high at 0,
        // and one wholly above 1e50 keeps low at 1e50.
        double high = 0.0;
        double low = 1e50;
        for (int32_t j = k; j <= r; ++j) {
            if (input[j] > high) high = input[j];
            if (input[j] < low) low = input[j];
        }
        double range = high - low;
        // A flat window repeats the row above, which is still -999 for the first window. Reading r
        // - 1 there needs a period of at least 2.
        if (range == 0.0) {
            output[r] = output[r - 1];
        } else {
            output[r] = ((high - input[r]) / range) * 100.0;
        }
    }
}

void LiteralMomentum(const double* input, double* output, int32_t rows, int32_t period) {
    for (int32_t i = 0; i < rows; ++i) output[i] = NO_VALUE;
    // The span is period - 1 rows, so period 2 compares neighbours.
    for (int32_t r = period - 1; r < rows; ++r) output[r] = input[r] - input[r - period + 1];
}

void LiteralOscillator(const double* input, double* output, int32_t rows, int32_t period) {
    for (int32_t i = 0; i < rows; ++i) output[i] = NO_VALUE;
    for (int32_t r = period - 1; r < rows; ++r) {
        double largest = 0.0;
        // The move into the window's first row counts too, except at row 0, which has none. For r
        // = 4 and period 3 the moves into rows 2 to 4 are scanned.
        for (int32_t m = (r - period + 1 > 1 ? r - period + 1 : 1); m <= r; ++m) {
            double move = std::fabs(input[m] - input[m - 1]);
            if (move > largest) largest = move;
        }
        double t = static_cast<double>(period) * largest;
        if (t == 0.0) {
            output[r] = 0.0;
        } else {
            output[r] = (input[r] - input[r - period + 1]) / t;
        }
    }
}

void LiteralStandardDeviation(const double* input, double* output, int32_t rows, int32_t period) {
    const double n = static_cast<double>(period);
    for (int32_t i = 0; i < rows; ++i) output[i] = NO_VALUE;
    std::vector<double> m(static_cast<size_t>(rows), 0.0);
    std::vector<bool> hasValue(static_cast<size_t>(rows), false);
    for (int32_t r = period - 1; r < rows; ++r) {
        if (WindowHoldsNoValue(input, r - period + 1, r)) continue;
        // Unlike LiteralRegMovAvg, leading marks get no exemption: one -999 at row 0 with period 3
        // leaves row 3 empty, and row 4 is the first with a value.
        if (r >= period && input[r - period] == NO_VALUE) continue;
        if (r >= period && hasValue[r - 1]) {
            m[r] = ((m[r - 1] * n - input[r - period]) + input[r]) / n;
        } else {
            m[r] = FreshMean(input, r - period + 1, period);
        }
        hasValue[r] = true;
        double q = 0.0;
        for (int32_t j = r - period + 1; j <= r; ++j) q = (input[j] - m[r]) * (input[j] - m[r]) + q;
        // Dividing by period - 1 requires a period of at least 2. Values 2, 4, 6 have mean 4 and q
        // = 8, giving 2.
        output[r] = std::sqrt(q / static_cast<double>(period - 1));
    }
}

void LiteralCorrelation(const double* x, const double* y, double* output, int32_t length, int32_t window) {
    // Only the last count points are used, so a window longer than the series takes all of it.
    const int32_t count = length < window ? length : window;
    double sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (int32_t i = length - count; i < length; ++i) {
        sx = sx + x[i];
        sy = sy + y[i];
        sxx = sxx + x[i] * x[i];
        syy = syy + y[i] * y[i];
        sxy = sxy + y[i] * x[i];
    }
    const double m = static_cast<double>(count);
    double meanX = sx / m;
    double meanY = sy / m;
    double dxx = sxx - (sx * sx) / m;
    double dxy = sxy - (sx * sy) / m;
    double slope = dxy / dxx;
    double intercept = meanY - meanX * slope;
    double dyy = syy - (sy * sy) / m;
    double r = dxy / std::sqrt(dxx * dyy);
    output[0] = r * r;
    output[2] = slope;
    output[3] = intercept;
}

void LiteralRatio(const double* x, const double* y, double* output, int32_t rows) {
    for (int32_t i = 0; i < rows; ++i) output[i] = NO_VALUE;
    for (int32_t i = 0; i < rows; ++i) {
        if (x[i] == 0.0) continue;
        output[i] = y[i] / x[i];
    }
}

void LiteralOnBalVolume(const double* prices, const double* volumes, double* output, int32_t rows) {
    output[0] = volumes[0];
    for (int32_t i = 1; i < rows; ++i) {
        // Volumes 5, 3, 4 with prices 10, 11, 9 give 5, 8, 4.
        if (prices[i] > prices[i - 1]) {
            output[i] = output[i - 1] + volumes[i];
        } else if (prices[i] < prices[i - 1]) {
            output[i] = output[i - 1] - volumes[i];
        } else {
            output[i] = output[i - 1];
        }
    }
}

void LiteralLanesStochs(const double* input, double* percentK, double* percentD, double* smoothedD, double* slowD,
                        int32_t rows, int32_t periodK, int32_t periodD, int32_t periodM, int32_t periodS) {
    for (int32_t r = 0; r < rows; ++r) percentK[r] = NO_VALUE;
    for (int32_t r = periodK - 1; r < rows; ++r) {
        double highest = 0.0;
        double lowest = 1e50;
        for (int32_t j = r - periodK + 1; j <= r; ++j) {
            if (input[j] > highest) highest = input[j];
            if (input[j] < lowest) lowest = input[j];
        }
        double range = highest - lowest;
        if (range == 0.0) {
            // At row 0 there is no row to repeat, so the mark stays. A repeated -999 counts as
            // missing in the averages below.
            if (r >= 1) percentK[r] = percentK[r - 1];
        } else {
            percentK[r] = ((input[r] - lowest) / range) * 100.0;
        }
    }
    // Each average reads the column filled before it, so the order is fixed. With periods 5, 3, 5,
    // 3 the columns can first hold values at rows 4, 6, 10 and 12.
    StochAverage(percentK, percentD, rows, periodK - 1, periodD);
    StochAverage(percentD, smoothedD, rows, periodK + periodD - 2, periodM);
    StochAverage(smoothedD, slowD, rows, periodK + periodD + periodM - 3, periodS);
}
