#include <emmintrin.h>

#include "indicators/indicators.h"

namespace {

// Rows carried before their indexes are formed.
constexpr int32_t BLOCK = 32;

// output[b] = 100 + (-100 / (G / L + 1)), or 100 where L is 0 or the window holds no move; two rows
// at a time, each lane with the scalar operations in the scalar order.
void IndexesOf(const double* gains, const double* losses, const int32_t* moves, double* output, int32_t count) {
    const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0);
    const __m128d hundred = _mm_set1_pd(100.0), minusHundred = _mm_set1_pd(-100.0);
    int32_t b = 0;
    for (; b + 2 <= count; b += 2) {
        const __m128d g = _mm_loadu_pd(gains + b), l = _mm_loadu_pd(losses + b);
        const __m128d index = _mm_add_pd(hundred, _mm_div_pd(minusHundred, _mm_add_pd(_mm_div_pd(g, l), one)));
        const __m128i m = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(moves + b));
        const __m128d flat = _mm_or_pd(_mm_cmpeq_pd(l, zero), _mm_cmpeq_pd(_mm_cvtepi32_pd(m), zero));
        _mm_storeu_pd(output + b, _mm_or_pd(_mm_and_pd(flat, hundred), _mm_andnot_pd(flat, index)));
    }
    if (b < count) {
        output[b] = losses[b] == 0.0 || moves[b] == 0 ? 100.0 : 100.0 + (-100.0 / (gains[b] / losses[b] + 1.0));
    }
}

}  // namespace

// Relative strength index: 100 - 100 / (1 + G / L), G the sum of the rises among the one-row changes
// of the window and L the sum of the falls (a change of 0 counts as a fall). Both sums are carried
// from row to row, the leaving change taken out before the entering one goes in, so their rounding
// residue stays. First value at row period - 1, resting on the period - 1 changes within rows
// 0 .. period - 1; every later row rests on period changes.
//
// A window without any move is 100, as nothing was lost. Its carried sums hold only residue, and the
// index of two residues can be anything: 0.3, 1.9, 2.9, 1.4, 0.7, 0.7, 0.7 over two rows would end
// at -infinity. The sums themselves carry on untouched.
//
// No branch on the data: every change is subtracted from both sums, masked to 0.0 on the side it
// does not belong to (s - 0.0 is s, whatever s), and negated where it is to be added (s - (-c) is
// s + c). The carried sums of a block of rows come first, then their indexes, two rows at a time.
void CalcRelStrIndex(const double* input, double* output, int32_t rows, int32_t period) {
    for (int32_t i = 0; i < period - 1; ++i) output[i] = MISSING;

    double gains = 0.0;
    double fallen = 0.0;  // the falls, summed as negative numbers
    int32_t moves = 0;    // changes other than 0 in the window
    for (int32_t k = 1; k < period; ++k) {
        const double change = input[k] - input[k - 1];
        moves += change != 0.0;
        if (change > 0.0) {
            gains = gains + change;
        } else {
            fallen = fallen + change;
        }
    }
    const double losses = -fallen;
    output[period - 1] = losses == 0.0 ? 100.0 : 100.0 + (-100.0 / (gains / losses + 1.0));

    const __m128d zero = _mm_setzero_pd(), sign = _mm_set_sd(-0.0);
    __m128d g = _mm_set_sd(gains), l = _mm_set_sd(losses);
    __m128i moved = _mm_cvtsi32_si128(moves);
    for (int32_t first = period; first < rows; first += BLOCK) {
        const int32_t count = rows - first < BLOCK ? rows - first : BLOCK;
        alignas(16) double gainsAt[BLOCK], lossesAt[BLOCK];
        alignas(16) int32_t movesAt[BLOCK];
        for (int32_t b = 0; b < count; ++b) {
            const int32_t j = first + b;
            // The change leaving the window entered it at row j - period; row 0 has none.
            const __m128d leaving = j == period ? zero : _mm_sub_sd(_mm_load_sd(input + j - period),
                                                                    _mm_load_sd(input + j - period - 1));
            const __m128d entering = _mm_sub_sd(_mm_load_sd(input + j), _mm_load_sd(input + j - 1));
            const __m128d leavingRise = _mm_cmplt_sd(zero, leaving);
            const __m128d enteringRise = _mm_cmplt_sd(zero, entering);
            // A move's mask is all ones, -1 as an integer: the count goes up by entering moves.
            moved = _mm_add_epi32(_mm_sub_epi32(moved, _mm_castpd_si128(_mm_cmpneq_sd(entering, zero))),
                                  _mm_castpd_si128(_mm_cmpneq_sd(leaving, zero)));
            l = _mm_sub_sd(l, _mm_andnot_pd(leavingRise, _mm_xor_pd(leaving, sign)));  // L + leaving
            g = _mm_sub_sd(g, _mm_and_pd(leavingRise, leaving));                       // G - leaving
            l = _mm_sub_sd(l, _mm_andnot_pd(enteringRise, entering));                  // L - entering
            g = _mm_sub_sd(g, _mm_and_pd(enteringRise, _mm_xor_pd(entering, sign)));   // G + entering
            _mm_store_sd(gainsAt + b, g);
            _mm_store_sd(lossesAt + b, l);
            movesAt[b] = _mm_cvtsi128_si32(moved);
        }
        IndexesOf(gainsAt, lossesAt, movesAt, output + first, count);
    }
}
