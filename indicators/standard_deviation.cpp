#include <cmath>

#include "indicators/indicators.h"

namespace {

// Mean of input[first .. first + period - 1], summed from 0.0 in row order.
double FreshMean(const double* input, int32_t first, int32_t period) {
    double sum = 0.0;
    for (int32_t i = first; i < first + period; ++i) sum = input[i] + sum;
    return sum / static_cast<double>(period);
}

}  // namespace

// Rolling sample standard deviation: sqrt(sum of (x - mean)^2 over the window / (period - 1)).
// The mean is carried from the row above by ((mean * n - leaving) + entering) / n, and formed afresh
// where the row above has none; the squares are summed afresh at every row around that row's mean.
// A row has no value when its window holds MISSING or the value that just left it is MISSING.
// First value at row period - 1.
void CalcStandardDeviation(const double* input, double* output, int32_t rows, int32_t period) {
    for (int32_t i = 0; i < rows; ++i) output[i] = MISSING;

    const double n = static_cast<double>(period);
    const double divisor = static_cast<double>(period - 1);
    int32_t missingInWindow = 0;  // MISSING values among the rows of the current window
    for (int32_t i = 0; i < period - 1; ++i) missingInWindow += input[i] == MISSING;

    // Only the previous row's mean is ever needed, and whether that row had one: a mean that
    // happens to equal -999 is still a mean.
    double mean = 0.0;
    bool previousHasMean = false;
    for (int32_t r = period - 1; r < rows; ++r) {
        missingInWindow += input[r] == MISSING;
        bool leavingMissing = false;
        if (r >= period) {
            leavingMissing = input[r - period] == MISSING;
            missingInWindow -= leavingMissing;
        }
        if (missingInWindow > 0 || leavingMissing) {
            previousHasMean = false;
            continue;
        }
        if (previousHasMean) {
            mean = ((mean * n - input[r - period]) + input[r]) / n;
        } else {
            mean = FreshMean(input, r - period + 1, period);
        }
        previousHasMean = true;

        double squares = 0.0;
        for (int32_t j = r - period + 1; j <= r; ++j) {
            double deviation = input[j] - mean;
            squares = deviation * deviation + squares;
        }
        output[r] = std::sqrt(squares / divisor);
    }
}
