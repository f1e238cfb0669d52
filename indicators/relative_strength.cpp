#include "indicators/indicators.h"

namespace {

// The move into row i from the row above; row 0 has none.
inline double Change(const double* input, int32_t i) {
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
//
// No branch on the data: a change goes to both sums, as itself to its own side and as the exact
// identity to the other (adding -0.0, subtracting 0.0, which leave every value's bits as they are);
// the index, 100 + (-100 / (G / L + 1)), is formed at every row and 100 chosen where L is 0.
void CalcRelStrIndex(const double* input, double* output, int32_t rows, int32_t period) {
    for (int32_t i = 0; i < period - 1; ++i) output[i] = MISSING;

    double gains = 0.0;
    double fallen = 0.0;  // the falls, summed as negative numbers
    int32_t moves = 0;    // changes other than 0 in the window
    for (int32_t k = 0; k < period; ++k) {
        const double change = Change(input, k);
        const bool rise = change > 0.0;
        moves += change != 0.0;
        gains = gains + (rise ? change : -0.0);
        fallen = fallen + (rise ? -0.0 : change);
    }
    double losses = -fallen;
    output[period - 1] = losses == 0.0 ? 100.0 : 100.0 + (-100.0 / (gains / losses + 1.0));

    for (int32_t j = period; j < rows; ++j) {
        const double leaving = Change(input, j - period);
        const double entering = input[j] - input[j - 1];
        const bool leavingRise = leaving > 0.0;
        const bool enteringRise = entering > 0.0;
        moves += (entering != 0.0) - (leaving != 0.0);
        losses = losses + (leavingRise ? -0.0 : leaving);
        gains = gains - (leavingRise ? leaving : 0.0);
        losses = losses - (enteringRise ? 0.0 : entering);
        gains = gains + (enteringRise ? entering : -0.0);
        const double index = 100.0 + (-100.0 / (gains / losses + 1.0));
        output[j] = moves == 0 || losses == 0.0 ? 100.0 : index;
    }
}
