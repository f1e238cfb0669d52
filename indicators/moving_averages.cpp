#include <immintrin.h>

#include "indicators/indicators.h"
#include "indicators/moving_averages.h"

namespace {

// Mean of input[first .. first + period - 1], summed from 0.0 in row order.
double FreshMean(const double* input, int32_t first, int32_t period) {
    double sum = 0.0;
    for (int32_t i = first; i < first + period; ++i) sum = input[i] + sum;
    return sum / static_cast<double>(period);
}

// Weighted windows. Window s is accumulator = input[s + k] * weight + accumulator for k = 0 .. period - 1
// with weight = 1, 2, ... (exact in a double), then accumulator / total. The kernels below give each
// window a vector lane of its own and apply to it exactly that sequence of operations, each rounded
// on its own (no fused multiply-add: -ffp-contract=off and no FMA target), so every window has the
// bits of the scalar loop. Each kernel takes the windows from `from` on in whole blocks and answers
// where it stopped.

int32_t WeightedWindowsScalar(const double* input, double* output, int32_t from, int32_t windows, int32_t period,
                              double total) {
    for (int32_t s = from; s < windows; ++s) {
        double accumulator = 0.0;
        double weight = 1.0;
        for (int32_t k = 0; k < period; ++k) {
            accumulator = input[s + k] * weight + accumulator;
            weight = weight + 1.0;
        }
        output[s + period - 1] = accumulator / total;
    }
    return windows;
}

// Accumulator registers per pass. The loops over them unroll completely so that they live in
// registers: x86-64 has 16 vector registers, 32-bit x86 has 8, and the two-operand SSE2 forms need
// more temporaries. With one more accumulator than these the compiler spills one, and a spilled
// accumulator costs a store and a load on every step (measured on both builds).
constexpr bool SIXTEEN_REGISTERS = sizeof(void*) == 8;
constexpr int SSE2_ACCUMULATORS = SIXTEEN_REGISTERS ? 4 : 3;
constexpr int AVX_ACCUMULATORS = SIXTEEN_REGISTERS ? 8 : 4;

// SSE2_ACCUMULATORS registers of 2 lanes.
int32_t WeightedWindowsSse2(const double* input, double* output, int32_t from, int32_t windows, int32_t period,
                            double total) {
    constexpr int ACCUMULATORS = SSE2_ACCUMULATORS;
    constexpr int32_t BLOCK = 2 * ACCUMULATORS;
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d divisor = _mm_set1_pd(total);
    int32_t s = from;
    for (; s + BLOCK <= windows; s += BLOCK) {
        __m128d a[ACCUMULATORS];
#pragma GCC unroll 8
        for (int j = 0; j < ACCUMULATORS; ++j) a[j] = _mm_setzero_pd();
        __m128d weight = one;
        const double* x = input + s;
        for (int32_t k = 0; k < period; ++k) {
#pragma GCC unroll 8
            for (int j = 0; j < ACCUMULATORS; ++j) {
                a[j] = _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(x + k + 2 * j), weight), a[j]);
            }
            weight = _mm_add_pd(weight, one);
        }
        double* y = output + s + period - 1;
#pragma GCC unroll 8
        for (int j = 0; j < ACCUMULATORS; ++j) _mm_storeu_pd(y + 2 * j, _mm_div_pd(a[j], divisor));
    }
    return s;
}

// AVX_ACCUMULATORS registers of 4 lanes.
__attribute__((target("avx"))) int32_t WeightedWindowsAvx(const double* input, double* output, int32_t from,
                                                          int32_t windows, int32_t period, double total) {
    constexpr int ACCUMULATORS = AVX_ACCUMULATORS;
    constexpr int32_t BLOCK = 4 * ACCUMULATORS;
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d divisor = _mm256_set1_pd(total);
    int32_t s = from;
    for (; s + BLOCK <= windows; s += BLOCK) {
        __m256d a[ACCUMULATORS];
#pragma GCC unroll 8
        for (int j = 0; j < ACCUMULATORS; ++j) a[j] = _mm256_setzero_pd();
        __m256d weight = one;
        const double* x = input + s;
        for (int32_t k = 0; k < period; ++k) {
#pragma GCC unroll 8
            for (int j = 0; j < ACCUMULATORS; ++j) {
                a[j] = _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(x + k + 4 * j), weight), a[j]);
            }
            weight = _mm256_add_pd(weight, one);
        }
        double* y = output + s + period - 1;
#pragma GCC unroll 8
        for (int j = 0; j < ACCUMULATORS; ++j) _mm256_storeu_pd(y + 4 * j, _mm256_div_pd(a[j], divisor));
    }
    return s;
}

bool ProcessorHasAvx() {
    __builtin_cpu_init();  // answers at once after its first run
    return __builtin_cpu_supports("avx");
}

}  // namespace

bool WeightedKernelAvailable(WeightedKernel kernel) {
    return kernel != WEIGHTED_AVX || ProcessorHasAvx();
}

void CalcWeightMovAvgWith(WeightedKernel kernel, const double* input, double* output, int32_t rows, int32_t period) {
    // Every row gets MISSING or a window; the windows cover rows period - 1 on.
    const int32_t missingRows = rows >= period ? period - 1 : rows;
    for (int32_t i = 0; i < missingRows; ++i) output[i] = MISSING;
    double total = 0.0;
    for (int32_t k = 1; k <= period; ++k) total = total + static_cast<double>(k);

    const int32_t windows = rows - period + 1;
    int32_t done = 0;
    if (kernel == WEIGHTED_AVX) done = WeightedWindowsAvx(input, output, done, windows, period, total);
    if (kernel != WEIGHTED_SCALAR) done = WeightedWindowsSse2(input, output, done, windows, period, total);
    WeightedWindowsScalar(input, output, done, windows, period, total);
}

// Simple moving average: mean of the last `period` rows, carried from row to row by
// ((previous * n - leaving) + entering) / n. A leading run of MISSING is skipped; a row whose
// window holds MISSING, or whose leaving value is MISSING, has no value; after such a row the mean
// is formed afresh. First value at row lead + period - 1.
void CalcRegMovAvg(const double* input, double* output, int32_t rows, int32_t period) {
    for (int32_t i = 0; i < rows; ++i) output[i] = MISSING;
    int32_t lead = 0;
    while (lead < rows && input[lead] == MISSING) ++lead;
    if (period < 1 || lead > rows - period) return;  // no window fits

    const double n = static_cast<double>(period);
    const int32_t first = lead + period - 1;
    // Row i has a value when no MISSING lies in rows i - period .. i (its window and its leaving
    // value), the leading run aside. lastMissing is the last MISSING seen from the lead on.
    int32_t lastMissing = lead - period - 1;
    for (int32_t j = lead; j < first; ++j) {
        if (input[j] == MISSING) lastMissing = j;
    }
    int32_t i = first;
    while (i < rows) {
        if (input[i] == MISSING) lastMissing = i;
        if (lastMissing >= i - period) {
            ++i;
            continue;
        }
        double mean = FreshMean(input, i - period + 1, period);
        output[i] = mean;
        // Carried until a MISSING enters: a value leaving the window entered it (or lay in the fresh
        // window) before, so it is no MISSING either.
        // Each row starts from scaled = previous mean * n. Mostly that product gives back the sum
        // that the division came from, and taking the sum lets the processor start the next row
        // before this division ends, on the predicted branch; where it does not, the loop takes the
        // product. Either way the row is carried from exactly previous mean * n.
        double scaled = mean * n;
        ++i;
        while (i < rows && input[i] != MISSING) {
            for (; i < rows && input[i] != MISSING; ++i) {
                const double sum = (scaled - input[i - period]) + input[i];
                mean = sum / n;
                output[i] = mean;
                const double back = mean * n;
                if (back != sum) {  // a branch, not a select: leaving the loop keeps it one
                    scaled = back;
                    ++i;
                    break;
                }
                scaled = sum;
            }
        }
    }
}

// Exponential smoothing: row i = input[i - 1] * (1 - a) + output[i - 1] * a; row 1 is input[0],
// row 0 has no value.
void CalcExpMovAvg(const double* input, double* output, int32_t rows, double factor) {
    if (rows < 1) return;
    output[0] = MISSING;
    if (rows < 2) return;
    const double b = 1.0 - factor;
    double smoothed = input[0];  // kept in a register: the only chain is one product and one sum a row
    output[1] = smoothed;
    for (int32_t i = 2; i < rows; ++i) {
        smoothed = input[i - 1] * b + smoothed * factor;
        output[i] = smoothed;
    }
}

// Linearly weighted moving average: weights 1 .. period, the newest heaviest, over W = 1 + ... + n.
// Every window is summed afresh, several windows at once where the processor has vector lanes.
// First value at row period - 1.
void CalcWeightMovAvg(const double* input, double* output, int32_t rows, int32_t period) {
    CalcWeightMovAvgWith(ProcessorHasAvx() ? WEIGHTED_AVX : WEIGHTED_SSE2, input, output, rows, period);
}
