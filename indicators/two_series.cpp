#include <emmintrin.h>

#include <cmath>

#include "indicators/branchless.h"
#include "indicators/indicators.h"

// Least-squares regression of y on x over the last min(length, window) points, m of them:
//   Sxx = Sum(x*x) - Sum(x)^2 / m,  Sxy = Sum(x*y) - Sum(x)*Sum(y) / m,  Syy = Sum(y*y) - Sum(y)^2 / m,
//   slope b = Sxy / Sxx,  intercept a = mean(y) - mean(x) * b,  r = Sxy / sqrt(Sxx * Syy).
// Writes r*r to position 0, b to 2 and a to 3, and nothing else; output needs four positions.
// Nothing is guarded: equal x values give the IEEE results of dividing by zero.
void CalcCorrelation(const double* x, const double* y, double* output, int32_t length, int32_t window) {
    const int32_t m = window < length ? window : length;
    double sumX = 0.0, sumY = 0.0, sumXX = 0.0, sumYY = 0.0, sumXY = 0.0;
    for (int32_t i = length - m; i < length; ++i) {
        sumX = sumX + x[i];
        sumY = sumY + y[i];
        sumXX = sumXX + x[i] * x[i];
        sumYY = sumYY + y[i] * y[i];
        sumXY = sumXY + y[i] * x[i];
    }
    const double points = static_cast<double>(m);
    const double meanX = sumX / points;
    const double meanY = sumY / points;
    const double sxx = sumXX - (sumX * sumX) / points;
    const double sxy = sumXY - (sumX * sumY) / points;
    const double slope = sxy / sxx;
    const double intercept = meanY - meanX * slope;
    const double syy = sumYY - (sumY * sumY) / points;
    const double r = sxy / std::sqrt(sxx * syy);
    output[0] = r * r;
    output[2] = slope;
    output[3] = intercept;
}

// Row-by-row quotient y / x (the second series over the first); a row whose x is zero (either
// sign) has no value. Every row from 0 is written.
//
// One pass, two rows at a time: both quotients are formed and MISSING chosen by mask where x is
// zero, so the loop has no branch on the data.
void CalcRatio(const double* x, const double* y, double* output, int32_t rows) {
    const __m128d zero = _mm_setzero_pd(), missing = _mm_set1_pd(MISSING);
    int32_t i = 0;
    for (; i + 2 <= rows; i += 2) {
        const __m128d divisor = _mm_loadu_pd(x + i);
        const __m128d quotient = _mm_div_pd(_mm_loadu_pd(y + i), divisor);
        const __m128d none = _mm_cmpeq_pd(divisor, zero);
        _mm_storeu_pd(output + i, _mm_or_pd(_mm_and_pd(none, missing), _mm_andnot_pd(none, quotient)));
    }
    if (i < rows) output[i] = x[i] == 0.0 ? MISSING : y[i] / x[i];
}

// On-balance volume: a running total that starts at the first volume and adds each row's volume
// when the price rose, subtracts it when the price fell, and keeps the total when it held.
// Every row from 0 has a value; rows must be at least 1.
//
// No branch on the data: every row adds a step, the volume, its negation (t + (-v) is t - v) or
// -0.0 (t + (-0.0) is t, whatever t, -0.0 included).
void CalcOnBalVolume(const double* prices, const double* volumes, double* output, int32_t rows) {
    double total = volumes[0];
    output[0] = total;
    for (int32_t i = 1; i < rows; ++i) {
        const double volume = volumes[i];
        double step = branchless::Choose(branchless::Greater(prices[i], prices[i - 1]), volume, -0.0);
        step = branchless::Choose(branchless::Less(prices[i], prices[i - 1]), -volume, step);
        total = total + step;
        output[i] = total;
    }
}
