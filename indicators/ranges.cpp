#include <cmath>

#include "indicators/indicators.h"
#include "indicators/sliding_extremes.h"

// Percent range: ((H - x[r]) / (H - Lo)) * 100, where the current value stands below the window's
// high H as a share of its range: 0 at the high, 100 at the low. Every window's H and Lo are those
// of a fresh scan from H = 0 and Lo = 1e50, so a window below zero keeps H = 0. A window without
// range repeats the row above it. First value at row period - 1.
//
// The extremes come from the sliding blocks of sliding_extremes.h, which give exactly the scan's H
// and Lo, -0.0 and NaN included; the formula is the scan's.
void CalcPercRange(const double* input, double* output, int32_t rows, int32_t period) {
    for (int32_t i = 0; i < period - 1; ++i) output[i] = MISSING;
    sliding::ForEachWindow<true>(
        rows, period, [input](int32_t j) { return input[j]; },
        [input, output](int32_t r, double high, double low) {
            const double range = high - low;
            output[r] = range == 0.0 ? output[r - 1] : ((high - input[r]) / range) * 100.0;
        });
}

// Momentum: x[r] - x[r - period + 1], the change across the window. First value at row period - 1.
void CalcMomentum(const double* input, double* output, int32_t rows, int32_t period) {
    for (int32_t i = 0; i < period - 1; ++i) output[i] = MISSING;
    for (int32_t r = period - 1; r < rows; ++r) output[r] = input[r] - input[r - period + 1];
}

// Oscillator: momentum / (period * M), M the largest one-row move |x[m] - x[m - 1]| into the rows
// max(1, r - period + 1) .. r; 0 where there was no move at all. First value at row period - 1,
// which sees period - 1 moves; later rows see period moves.
//
// M is the sliding high of the moves, taking the move into row 0 as 0.0: the scan starts at 0.0,
// so a move of 0.0 changes nothing, and the first window of `period` moves is then exactly the
// first row's period - 1.
void CalcOscillator(const double* input, double* output, int32_t rows, int32_t period) {
    for (int32_t i = 0; i < period - 1; ++i) output[i] = MISSING;
    const double n = static_cast<double>(period);
    sliding::ForEachWindow<false>(
        rows, period, [input](int32_t m) { return m == 0 ? 0.0 : std::fabs(input[m] - input[m - 1]); },
        [input, output, n, period](int32_t r, double largest, double) {
            const double scale = n * largest;
            output[r] = scale == 0.0 ? 0.0 : (input[r] - input[r - period + 1]) / scale;
        });
}
