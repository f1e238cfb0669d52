#include "indicators/indicators.h"
#include "indicators/sliding_extremes.h"

namespace {

// Average of `period` rows of `source`, whose first row with a value is `first`; first value of the
// average at row first + period - 1. A row whose window holds MISSING has no value. Otherwise it is
// carried from the row above by ((entering - leaving) + previous * n) / n when that row has a value,
// and formed afresh (a sum from 0.0 in row order, over n) when it has none.
struct RunningAverage {
    const double* source;
    double* average;
    int32_t first;
    int32_t period;
    double n;
    int32_t missingInWindow;  // MISSING values among the source rows of the current window
    bool previousHasValue;    // the row's status, not a look at what it holds
};

RunningAverage StartAverage(const double* source, double* average, int32_t first, int32_t period) {
    return {source, average, first, period, static_cast<double>(period), 0, false};
}

// Row r of the average, once row r of its source is known; rows are taken in order from 0.
inline void StepAverage(RunningAverage& a, int32_t r) {
    a.average[r] = MISSING;
    if (r < a.first) return;
    const int32_t start = a.first + a.period - 1;
    a.missingInWindow += a.source[r] == MISSING;
    if (r < start) return;
    if (r > start) a.missingInWindow -= a.source[r - a.period] == MISSING;
    if (a.missingInWindow > 0) {
        a.previousHasValue = false;
        return;
    }
    if (a.previousHasValue) {
        a.average[r] = ((a.source[r] - a.source[r - a.period]) + a.average[r - 1] * a.n) / a.n;
    } else {
        double sum = 0.0;
        for (int32_t j = r - a.period + 1; j <= r; ++j) sum = sum + a.source[j];
        a.average[r] = sum / a.n;
    }
    a.previousHasValue = true;
}

}  // namespace

// Lane's stochastics.
//   %K[r] = (input[r] - lowest) / (highest - lowest) * 100 over the last K rows, highest starting
//           at 0.0 and lowest at 1e50; a flat window repeats %K[r - 1]. First value at row K - 1.
//   %D = average of %K over D rows, first value at row K + D - 2;
//   smoothed %D = average of %D over M rows, first value at row K + D + M - 3;
//   %D-slow = average of smoothed %D over S rows, first value at row K + D + M + S - 4.
// The caller keeps every period at least 1 and K + D + M + S - 3 <= rows.
//
// The %K window's extremes come from the sliding blocks of sliding_extremes.h, exactly the scan's.
// Each average at row r reads its source up to row r only, so all four series advance together,
// row by row: the three carried averages are chains through a division each, and taken side by side
// they overlap instead of running one after the other.
void CalcLanesStochs(const double* input, double* percentK, double* percentD, double* smoothedD, double* slowD,
                     int32_t rows, int32_t periodK, int32_t periodD, int32_t periodM, int32_t periodS) {
    // Each average's first window begins at its source's first row with a value.
    const int32_t firstK = periodK - 1;
    const int32_t firstD = firstK + periodD - 1;
    const int32_t firstSmoothed = firstD + periodM - 1;
    RunningAverage d = StartAverage(percentK, percentD, firstK, periodD);
    RunningAverage smoothed = StartAverage(percentD, smoothedD, firstD, periodM);
    RunningAverage slow = StartAverage(smoothedD, slowD, firstSmoothed, periodS);

    for (int32_t r = 0; r < firstK && r < rows; ++r) {
        percentK[r] = MISSING;
        percentD[r] = smoothedD[r] = slowD[r] = MISSING;
    }
    sliding::ForEachWindow<true>(
        rows, periodK, [input](int32_t j) { return input[j]; },
        [&](int32_t r, double highest, double lowest) {
            const double range = highest - lowest;
            if (range != 0.0) {
                percentK[r] = ((input[r] - lowest) / range) * 100.0;
            } else {
                percentK[r] = r > 0 ? percentK[r - 1] : MISSING;  // row 0 has no row above
            }
            StepAverage(d, r);
            StepAverage(smoothed, r);
            StepAverage(slow, r);
        });
}
