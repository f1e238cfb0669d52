#include "indicators/indicators.h"

namespace {

// Mean of input[first .. first + period - 1], summed from 0.0 in row order.
double FreshMean(const double* input, int32_t first, int32_t period) {
    double sum = 0.0;
    for (int32_t i = first; i < first + period; ++i) sum = input[i] + sum;
    return sum / static_cast<double>(period);
}

}  // namespace

// Simple moving average: mean of the last `period` rows, carried from row to row by
// ((previous * n - leaving) + entering) / n. A leading run of MISSING is skipped; a row whose
// window holds MISSING, or whose leaving value is MISSING, has no value; after such a row the mean
// is formed afresh. First value at row lead + period - 1.
void CalcRegMovAvg(const double* input, double* output, int32_t rows, int32_t period) {
    int32_t lead = 0;
    while (lead < rows && input[lead] == MISSING) ++lead;
    for (int32_t i = 0; i < rows; ++i) output[i] = MISSING;
    if (period < 1 || lead > rows - period) return;  // no window fits

    const double n = static_cast<double>(period);
    const int32_t first = lead + period - 1;
    int32_t missingInWindow = 0;  // MISSING values among the rows of the current window
    for (int32_t i = lead; i <= first; ++i) missingInWindow += input[i] == MISSING;

    bool previousHasValue = false;
    for (int32_t i = first; i < rows; ++i) {
        if (i > first) {
            missingInWindow += (input[i] == MISSING) - (input[i - period] == MISSING);
        }
        bool leavingMissing = i > first && input[i - period] == MISSING;
        if (missingInWindow > 0 || leavingMissing) {
            previousHasValue = false;
            continue;
        }
        if (previousHasValue) {
            output[i] = ((output[i - 1] * n - input[i - period]) + input[i]) / n;
        } else {
            output[i] = FreshMean(input, i - period + 1, period);
        }
        previousHasValue = true;
    }
}

// Exponential smoothing: row i = input[i - 1] * (1 - a) + output[i - 1] * a; row 1 is input[0],
// row 0 has no value.
void CalcExpMovAvg(const double* input, double* output, int32_t rows, double factor) {
    if (rows < 1) return;
    output[0] = MISSING;
    if (rows >= 2) output[1] = input[0];
    const double b = 1.0 - factor;
    for (int32_t i = 2; i < rows; ++i) output[i] = input[i - 1] * b + output[i - 1] * factor;
}

// Linearly weighted moving average: weights 1 .. period, the newest heaviest, over W = 1 + ... + n.
// Every window is summed afresh. First value at row period - 1.
void CalcWeightMovAvg(const double* input, double* output, int32_t rows, int32_t period) {
    for (int32_t i = 0; i < rows; ++i) output[i] = MISSING;
    double total = 0.0;
    for (int32_t k = 1; k <= period; ++k) total = total + static_cast<double>(k);
    for (int32_t start = 0; start <= rows - period; ++start) {
        double accumulator = 0.0;
        double weight = 1.0;
        for (int32_t k = 0; k < period; ++k) {
            accumulator = input[start + k] * weight + accumulator;
            weight = weight + 1.0;
        }
        output[start + period - 1] = accumulator / total;
    }
}
