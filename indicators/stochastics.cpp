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
    int32_t lastMissing;    // the last source row from `first` on that holds MISSING
    bool previousHasValue;  // the row's status, not a look at what it holds
    double previous;        // the row's value, where it has one
};

RunningAverage StartAverage(const double* source, double* average, int32_t first, int32_t period) {
    return {source, average, first, period, static_cast<double>(period), first - 1, false, 0.0};
}

// Row r of the average, once row r of its source is known; rows are taken in order, and every row
// from `first` on is taken.
inline void StepAverage(RunningAverage& a, int32_t r) {
    if (r < a.first) {
        if (r >= 0) a.average[r] = MISSING;
        return;
    }
    if (a.source[r] == MISSING) a.lastMissing = r;
    if (a.lastMissing > r - a.period) {  // within the window, or the first window is not full yet
        a.average[r] = MISSING;
        a.previousHasValue = false;
        return;
    }
    if (a.previousHasValue) {
        a.previous = ((a.source[r] - a.source[r - a.period]) + a.previous * a.n) / a.n;
    } else {
        double sum = 0.0;
        for (int32_t j = r - a.period + 1; j <= r; ++j) sum = sum + a.source[j];
        a.previous = sum / a.n;
        a.previousHasValue = true;
    }
    a.average[r] = a.previous;
}

// %K rows computed before their averages.
constexpr int32_t AVERAGED_TOGETHER = 128;

// Rows from .. last of %D, of the smoothed %D a row behind and of %D-slow two rows behind, so that
// the steps of one row depend on nothing computed in the same row. The averages are copied in and
// out so that their carried values stay in registers: through memory, every row's chain of a
// product, a sum and a division would grow by a store and a load.
void AverageRows(RunningAverage* averages, int32_t from, int32_t last) {
    RunningAverage d = averages[0], smoothed = averages[1], slow = averages[2];
    for (int32_t r = from; r <= last; ++r) {
        StepAverage(d, r);
        StepAverage(smoothed, r - 1);
        StepAverage(slow, r - 2);
    }
    averages[0] = d;
    averages[1] = smoothed;
    averages[2] = slow;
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
// Each average at row r reads its source up to row r only, so the averages advance together, row
// by row, a little behind %K.
void CalcLanesStochs(const double* input, double* percentK, double* percentD, double* smoothedD, double* slowD,
                     int32_t rows, int32_t periodK, int32_t periodD, int32_t periodM, int32_t periodS) {
    // Each average's first window begins at its source's first row with a value.
    const int32_t firstK = periodK - 1;
    const int32_t firstD = firstK + periodD - 1;
    const int32_t firstSmoothed = firstD + periodM - 1;
    RunningAverage averages[3] = {
        StartAverage(percentK, percentD, firstK, periodD),
        StartAverage(percentD, smoothedD, firstD, periodM),
        StartAverage(smoothedD, slowD, firstSmoothed, periodS),
    };

    for (int32_t r = 0; r < firstK && r < rows; ++r) {
        percentK[r] = MISSING;
        percentD[r] = smoothedD[r] = slowD[r] = MISSING;
    }
    // %K a block of rows at a time, then the averages over those rows: the three carried averages
    // are chains through a division each, side by side in one loop. Kept apart from the rows of
    // %K, which divide too, they ran faster than in one loop with them (measured).
    int32_t averaged = firstK;  // rows from here on wait for their averages
    sliding::ForEachWindow<true>(
        rows, periodK, [input](int32_t j) { return input[j]; },
        [&](int32_t r, double highest, double lowest) {
            const double range = highest - lowest;
            if (range != 0.0) {
                percentK[r] = ((input[r] - lowest) / range) * 100.0;
            } else {
                percentK[r] = r > 0 ? percentK[r - 1] : MISSING;  // row 0 has no row above
            }
            if (r - averaged == AVERAGED_TOGETHER - 1) {
                AverageRows(averages, averaged, r);
                averaged = r + 1;
            }
        });
    AverageRows(averages, averaged, rows - 1);
    // The rows the last pass left to the lagging averages.
    StepAverage(averages[1], rows - 1);
    StepAverage(averages[2], rows - 2);
    StepAverage(averages[2], rows - 1);
}
