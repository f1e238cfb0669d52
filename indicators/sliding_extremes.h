// The high and the low of every window of `period` rows, as the strict scan finds them: the high
// starts at 0.0 and the low at 1e50, and a value replaces one only when it is strictly greater
// (smaller). Used by percent range, the oscillator's largest move and the %K series.
//
// The scan's answers, restated: the high is the largest value above 0.0, or 0.0 (always +0.0) when
// there is none; the low is the smallest value below 1e50, the first of equal ones (0.0 and -0.0 are
// equal and differ in their bits), or 1e50. A NaN never wins a strict comparison, so it never
// becomes either. Clamping every value to [0.0, ...] for the high and to [..., 1e50] for the low
// (a NaN to the bound) therefore changes no answer, and leaves values that a plain maximum and an
// earliest-first minimum take exactly.
//
// Those are taken in O(1) per row whatever the period and the trend: the rows are cut into blocks
// of `period`; a window that starts inside a block ends in the next one, so its extremes are those
// of the block's suffix from the window's start and of the next block's prefix up to its end. The
// prefixes are carried forward, the suffixes of the previous block kept in a working buffer of
// period + 1 highs and lows (the extra entry is the empty suffix: 0.0 and 1e50). Where the buffer
// cannot be had, every window is scanned afresh.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace sliding {

constexpr double STARTING_HIGH = 0.0;
constexpr double STARTING_LOW = 1e50;

inline double ClampHigh(double value) {
    return value > STARTING_HIGH ? value : STARTING_HIGH;  // NaN and -0.0 give +0.0
}
inline double ClampLow(double value) {
    return value < STARTING_LOW ? value : STARTING_LOW;  // NaN gives 1e50
}
// Of two extremes, the earlier wins a tie, as in the scan (`later` covers later rows).
inline double Higher(double earlier, double later) {
    return later > earlier ? later : earlier;
}
inline double Lower(double earlier, double later) {
    return later < earlier ? later : earlier;
}

// Calls each(r, high, low) for r = period - 1 .. rows - 1 in row order, for the window of rows
// r - period + 1 .. r of value(0) .. value(rows - 1). WITH_LOW false leaves the low at 1e50 and
// spares its work. Needs 1 <= period <= rows.
template <bool WITH_LOW, typename Value, typename Each>
void ForEachWindow(int32_t rows, int32_t period, Value value, Each each) {
    const size_t entries = static_cast<size_t>(period) + 1;
    double* buffer = static_cast<double*>(PlatformZeroAlloc(WITH_LOW ? 2 * entries : entries, sizeof(double)));
    if (!buffer) {
        for (int32_t r = period - 1; r < rows; ++r) {
            double high = STARTING_HIGH, low = STARTING_LOW;
            for (int32_t j = r - period + 1; j <= r; ++j) {
                const double v = value(j);
                if (v > high) high = v;
                if (WITH_LOW && v < low) low = v;
            }
            each(r, high, low);
        }
        return;
    }
    double* suffixHigh = buffer;  // zero-filled: the empty suffixes of the block before row 0
    double* suffixLow = buffer + entries;
    if (WITH_LOW) {
        for (size_t i = 0; i < entries; ++i) suffixLow[i] = STARTING_LOW;
    }

    for (int32_t start = 0; start < rows; start += period) {
        const int32_t end = rows - start > period ? start + period : rows;
        // Window ending at e = start + j begins at suffix entry j + 1 of the previous block.
        double prefixHigh = STARTING_HIGH, prefixLow = STARTING_LOW;
        for (int32_t e = start; e < end; ++e) {
            const double v = value(e);
            prefixHigh = Higher(prefixHigh, ClampHigh(v));
            if (WITH_LOW) prefixLow = Lower(prefixLow, ClampLow(v));
            if (e < period - 1) continue;
            const int32_t from = e - start + 1;
            each(e, Higher(suffixHigh[from], prefixHigh), WITH_LOW ? Lower(suffixLow[from], prefixLow) : STARTING_LOW);
        }
        if (end == rows) break;
        double high = STARTING_HIGH, low = STARTING_LOW;
        for (int32_t i = end - 1; i >= start; --i) {
            const double v = value(i);
            high = Higher(ClampHigh(v), high);
            suffixHigh[i - start] = high;
            if (WITH_LOW) {
                low = Lower(ClampLow(v), low);
                suffixLow[i - start] = low;
            }
        }
    }
    PlatformRelease(buffer);
}

}  // namespace sliding
