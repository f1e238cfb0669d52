#include "indicators/indicators.h"

namespace {

constexpr double STARTING_HIGHEST = 0.0;
constexpr double STARTING_LOWEST = 1e50;

// Average of `period` rows of `source`, whose first row with a value is `first`; first value of the
// average at row first + period - 1. A row whose window holds MISSING has no value. Otherwise it is
// carried from the row above by ((entering - leaving) + previous * n) / n when that row has a value,
// and formed afresh (a sum from 0.0 in row order, over n) when it has none.
void WindowAverage(const double* source, double* average, int32_t rows, int32_t first, int32_t period) {
    for (int32_t i = 0; i < rows; ++i) average[i] = MISSING;

    const double n = static_cast<double>(period);
    const int32_t start = first + period - 1;
    int32_t missingInWindow = 0;  // MISSING values among the rows of the current window
    for (int32_t i = first; i < start && i < rows; ++i) missingInWindow += source[i] == MISSING;

    bool previousHasValue = false;  // the row's status, not a look at what it holds
    for (int32_t r = start; r < rows; ++r) {
        missingInWindow += source[r] == MISSING;
        if (r > start) missingInWindow -= source[r - period] == MISSING;
        if (missingInWindow > 0) {
            previousHasValue = false;
            continue;
        }
        if (previousHasValue) {
            average[r] = ((source[r] - source[r - period]) + average[r - 1] * n) / n;
        } else {
            double sum = 0.0;
            for (int32_t j = r - period + 1; j <= r; ++j) sum = sum + source[j];
            average[r] = sum / n;
        }
        previousHasValue = true;
    }
}

}  // namespace

// Lane's stochastics.
//   %K[r] = (input[r] - lowest) / (highest - lowest) * 100 over the last K rows, highest starting
//           at 0.0 and lowest at 1e50; a flat window repeats %K[r - 1]. First value at row K - 1.
//   %D = average of %K over D rows, first value at row K + D - 2;
//   smoothed %D = average of %D over M rows, first value at row K + D + M - 3;
//   %D-slow = average of smoothed %D over S rows, first value at row K + D + M + S - 4.
// The caller keeps every period at least 1 and K + D + M + S - 3 <= rows.
void CalcLanesStochs(const double* input, double* percentK, double* percentD, double* smoothedD, double* slowD,
                     int32_t rows, int32_t periodK, int32_t periodD, int32_t periodM, int32_t periodS) {
    for (int32_t i = 0; i < rows; ++i) percentK[i] = MISSING;
    for (int32_t r = periodK - 1; r < rows; ++r) {
        double highest = STARTING_HIGHEST;
        double lowest = STARTING_LOWEST;
        for (int32_t j = r - periodK + 1; j <= r; ++j) {
            if (input[j] > highest) highest = input[j];
            if (input[j] < lowest) lowest = input[j];
        }
        double range = highest - lowest;
        if (range == 0.0) {
            if (r > 0) percentK[r] = percentK[r - 1];  // row 0 has no row above and stays MISSING
        } else {
            percentK[r] = ((input[r] - lowest) / range) * 100.0;
        }
    }

    // Each average's first window begins at its source's first row with a value.
    const int32_t firstK = periodK - 1;
    WindowAverage(percentK, percentD, rows, firstK, periodD);
    const int32_t firstD = firstK + periodD - 1;
    WindowAverage(percentD, smoothedD, rows, firstD, periodM);
    const int32_t firstSmoothed = firstD + periodM - 1;
    WindowAverage(smoothedD, slowD, rows, firstSmoothed, periodS);
}
