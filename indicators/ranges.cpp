#include <cmath>

#include "indicators/indicators.h"

// Percent range: ((H - x[r]) / (H - Lo)) * 100, where the current value stands below the window's
// high H as a share of its range: 0 at the high, 100 at the low. Every window scans afresh from
// H = 0 and Lo = 1e50, so a window below zero keeps H = 0. A window without range repeats the row
// above it. First value at row period - 1.
void CalcPercRange(const double* input, double* output, int32_t rows, int32_t period) {
    for (int32_t i = 0; i < rows; ++i) output[i] = MISSING;
    for (int32_t start = 0; start <= rows - period; ++start) {
        const int32_t last = start + period - 1;
        double high = 0.0;
        double low = 1e50;
        for (int32_t j = start; j <= last; ++j) {
            if (input[j] > high) high = input[j];
            if (input[j] < low) low = input[j];
        }
        double range = high - low;
        if (range == 0.0) {
            output[last] = output[last - 1];
        } else {
            output[last] = ((high - input[last]) / range) * 100.0;
        }
    }
}

// Momentum: x[r] - x[r - period + 1], the change across the window. First value at row period - 1.
void CalcMomentum(const double* input, double* output, int32_t rows, int32_t period) {
    for (int32_t i = 0; i < rows; ++i) output[i] = MISSING;
    for (int32_t r = period - 1; r < rows; ++r) output[r] = input[r] - input[r - period + 1];
}

// Oscillator: momentum / (period * M), M the largest one-row move |x[m] - x[m - 1]| into the rows
// max(1, r - period + 1) .. r; 0 where there was no move at all. First value at row period - 1,
// which sees period - 1 moves; later rows see period moves.
void CalcOscillator(const double* input, double* output, int32_t rows, int32_t period) {
    for (int32_t i = 0; i < rows; ++i) output[i] = MISSING;
    const double n = static_cast<double>(period);
    for (int32_t r = period - 1; r < rows; ++r) {
        double largest = 0.0;
        for (int32_t m = r - period + 1 < 1 ? 1 : r - period + 1; m <= r; ++m) {
            double move = std::fabs(input[m] - input[m - 1]);
            if (move > largest) largest = move;
        }
        double scale = n * largest;
        if (scale == 0.0) {
            output[r] = 0.0;
        } else {
            output[r] = (input[r] - input[r - period + 1]) / scale;
        }
    }
}
