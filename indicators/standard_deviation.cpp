#include <immintrin.h>

#include <cmath>

#include "indicators/indicators.h"
#include "indicators/standard_deviation.h"

namespace {

// Mean of input[first .. first + period - 1], summed from 0.0 in row order.
double FreshMean(const double* input, int32_t first, int32_t period) {
    double sum = 0.0;
    for (int32_t i = first; i < first + period; ++i) sum = input[i] + sum;
    return sum / static_cast<double>(period);
}

// Squared deviations of consecutive rows. Row b of a block has its window at window + b and its own
// mean means[b]; its sum is q = (x - mean) * (x - mean) + q over the window in row order, from 0.0,
// then roots[b] = sqrt(q / divisor). The vector kernels give each row a lane of its own and apply to
// it exactly that sequence of operations, each rounded on its own (no fused multiply-add:
// -ffp-contract=off and no FMA target), so every row has the bits of the scalar loop.

void DeviationsScalar(const double* window, const double* means, double* roots, int32_t count, int32_t period,
                      double divisor) {
    for (int32_t b = 0; b < count; ++b) {
        double squares = 0.0;
        for (int32_t k = 0; k < period; ++k) {
            double deviation = window[b + k] - means[b];
            squares = deviation * deviation + squares;
        }
        roots[b] = std::sqrt(squares / divisor);
    }
}

// Accumulator registers per block; each also keeps its rows' means in a register. x86-64 has 16
// vector registers, 32-bit x86 has 8.
constexpr bool SIXTEEN_REGISTERS = sizeof(void*) == 8;
constexpr int SSE2_ACCUMULATORS = SIXTEEN_REGISTERS ? 6 : 3;
constexpr int AVX_ACCUMULATORS = SIXTEEN_REGISTERS ? 6 : 3;
constexpr int32_t SSE2_BLOCK = 2 * SSE2_ACCUMULATORS;
constexpr int32_t AVX_BLOCK = 4 * AVX_ACCUMULATORS;
constexpr int32_t LARGEST_BLOCK = AVX_BLOCK > SSE2_BLOCK ? AVX_BLOCK : SSE2_BLOCK;

void DeviationsSse2(const double* window, const double* means, double* roots, int32_t period, double divisor) {
    constexpr int ACCUMULATORS = SSE2_ACCUMULATORS;
    __m128d mean[ACCUMULATORS], squares[ACCUMULATORS];
#pragma GCC unroll 8
    for (int j = 0; j < ACCUMULATORS; ++j) {
        mean[j] = _mm_loadu_pd(means + 2 * j);
        squares[j] = _mm_setzero_pd();
    }
    for (int32_t k = 0; k < period; ++k) {
#pragma GCC unroll 8
        for (int j = 0; j < ACCUMULATORS; ++j) {
            __m128d deviation = _mm_sub_pd(_mm_loadu_pd(window + k + 2 * j), mean[j]);
            squares[j] = _mm_add_pd(_mm_mul_pd(deviation, deviation), squares[j]);
        }
    }
    const __m128d d = _mm_set1_pd(divisor);
#pragma GCC unroll 8
    for (int j = 0; j < ACCUMULATORS; ++j) _mm_storeu_pd(roots + 2 * j, _mm_sqrt_pd(_mm_div_pd(squares[j], d)));
}

__attribute__((target("avx"))) void DeviationsAvx(const double* window, const double* means, double* roots,
                                                  int32_t period, double divisor) {
    constexpr int ACCUMULATORS = AVX_ACCUMULATORS;
    __m256d mean[ACCUMULATORS], squares[ACCUMULATORS];
#pragma GCC unroll 8
    for (int j = 0; j < ACCUMULATORS; ++j) {
        mean[j] = _mm256_loadu_pd(means + 4 * j);
        squares[j] = _mm256_setzero_pd();
    }
    for (int32_t k = 0; k < period; ++k) {
#pragma GCC unroll 8
        for (int j = 0; j < ACCUMULATORS; ++j) {
            __m256d deviation = _mm256_sub_pd(_mm256_loadu_pd(window + k + 4 * j), mean[j]);
            squares[j] = _mm256_add_pd(_mm256_mul_pd(deviation, deviation), squares[j]);
        }
    }
    const __m256d d = _mm256_set1_pd(divisor);
#pragma GCC unroll 8
    for (int j = 0; j < ACCUMULATORS; ++j) {
        _mm256_storeu_pd(roots + 4 * j, _mm256_sqrt_pd(_mm256_div_pd(squares[j], d)));
    }
}

bool ProcessorHasAvx() {
    __builtin_cpu_init();  // answers at once after its first run
    return __builtin_cpu_supports("avx");
}

}  // namespace

bool DeviationKernelAvailable(DeviationKernel kernel) {
    return kernel != DEVIATION_AVX || ProcessorHasAvx();
}

void CalcStandardDeviationWith(DeviationKernel kernel, const double* input, double* output, int32_t rows,
                               int32_t period) {
    for (int32_t i = 0; i < period - 1; ++i) output[i] = MISSING;

    const double n = static_cast<double>(period);
    const double divisor = static_cast<double>(period - 1);
    int32_t missingInWindow = 0;  // MISSING values among the rows of the current window
    for (int32_t i = 0; i < period - 1; ++i) missingInWindow += input[i] == MISSING;

    const int32_t block = kernel == DEVIATION_AVX ? AVX_BLOCK : kernel == DEVIATION_SSE2 ? SSE2_BLOCK : 1;
    // Only the previous row's mean is ever needed, and whether that row had one: a mean that
    // happens to equal -999 is still a mean.
    double mean = 0.0;
    bool previousHasMean = false;
    for (int32_t r = period - 1; r < rows;) {
        // The means of a block of rows, carried in row order; then the block's deviations.
        const int32_t count = rows - r < block ? rows - r : block;
        double means[LARGEST_BLOCK];
        bool hasMean[LARGEST_BLOCK];
        bool anyMean = false;
        for (int32_t b = 0; b < count; ++b) {
            const int32_t row = r + b;
            missingInWindow += input[row] == MISSING;
            bool leavingMissing = false;
            if (row >= period) {
                leavingMissing = input[row - period] == MISSING;
                missingInWindow -= leavingMissing;
            }
            if (missingInWindow > 0 || leavingMissing) {
                previousHasMean = false;
            } else if (previousHasMean) {
                mean = ((mean * n - input[row - period]) + input[row]) / n;
            } else {
                mean = FreshMean(input, row - period + 1, period);
                previousHasMean = true;
            }
            hasMean[b] = previousHasMean;
            means[b] = previousHasMean ? mean : 0.0;  // a row without a mean is summed and dropped
            anyMean = anyMean || previousHasMean;
        }
        double roots[LARGEST_BLOCK];
        const double* window = input + (r - period + 1);
        if (anyMean) {
            if (count < block) {
                DeviationsScalar(window, means, roots, count, period, divisor);
            } else if (kernel == DEVIATION_AVX) {
                DeviationsAvx(window, means, roots, period, divisor);
            } else if (kernel == DEVIATION_SSE2) {
                DeviationsSse2(window, means, roots, period, divisor);
            } else {
                DeviationsScalar(window, means, roots, count, period, divisor);
            }
        }
        for (int32_t b = 0; b < count; ++b) output[r + b] = hasMean[b] ? roots[b] : MISSING;
        r += count;
    }
}

// Rolling sample standard deviation: sqrt(sum of (x - mean)^2 over the window / (period - 1)).
// The mean is carried from the row above by ((mean * n - leaving) + entering) / n, and formed afresh
// where the row above has none; the squares are summed afresh at every row around that row's mean,
// several rows at once where the processor has vector lanes. A row has no value when its window
// holds MISSING or the value that just left it is MISSING. First value at row period - 1.
void CalcStandardDeviation(const double* input, double* output, int32_t rows, int32_t period) {
    CalcStandardDeviationWith(ProcessorHasAvx() ? DEVIATION_AVX : DEVIATION_SSE2, input, output, rows, period);
}
