#include "indicators/indicators.h"

namespace {

// 100 - 100 / (1 + G / L), evaluated as 100 + (-100 / (G / L + 1)); 100 when nothing was lost.
double StrengthIndex(double gains, double losses) {
    if (losses == 0.0) return 100.0;
    return 100.0 + (-100.0 / (gains / losses + 1.0));
}

// The move into row i from the row above; row 0 has none.
double Change(const double* input, int32_t i) {
    return i == 0 ? 0.0 : input[i] - input[i - 1];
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
void CalcRelStrIndex(const double* input, double* output, int32_t rows, int32_t period) {
    for (int32_t i = 0; i < period - 1; ++i) output[i] = MISSING;

    double gains = 0.0;
    double fallen = 0.0;  // the falls, summed as negative numbers
    int32_t moves = 0;    // changes other than 0 in the window
    for (int32_t k = 0; k < period; ++k) {
        double change = Change(input, k);
        moves += change != 0.0;
        if (change > 0.0) {
            gains = gains + change;
        } else {
            fallen = fallen + change;
        }
    }
    double losses = -fallen;
    output[period - 1] = StrengthIndex(gains, losses);

    for (int32_t j = period; j < rows; ++j) {
        double leaving = Change(input, j - period);
        moves -= leaving != 0.0;
        if (!(leaving > 0.0)) {
            losses = losses + leaving;
        } else {
            gains = gains - leaving;
        }
        double entering = Change(input, j);
        moves += entering != 0.0;
        if (!(entering > 0.0)) {
            losses = losses - entering;
        } else {
            gains = gains + entering;
        }
        output[j] = moves == 0 ? 100.0 : StrengthIndex(gains, losses);
    }
}
