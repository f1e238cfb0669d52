// The loaded add-in rounds every intermediate to a double. On 32-bit x86 that takes SSE2: the x87
// unit keeps 80-bit intermediates, with a wider exponent and a wider mantissa.
#include <limits>

#include "tests/support.h"

using namespace host;

using DoubleArithmetic = HostTest;

TEST_F(DoubleArithmetic, IntermediatesAreRoundedToDoubles) {
    // The first window's sum, 2e308, overflows a double; a wider exponent would hold it and give a
    // mean of 1e308.
    const double INF = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(ColumnIs(Call("RegMovAvg", {Column({1e308, 1e308, 1e308}), Num(2)}), {NA, INF, INF}));
    // 1 + 2^-53 rounds back to 1 in a double, twice over; a wider mantissa keeps both and the mean
    // comes out above the double nearest 1/3.
    const double half = 0x1p-53;
    EXPECT_TRUE(ColumnIs(Call("RegMovAvg", {Column({1, half, half}), Num(3)}), {NA, NA, 1.0 / 3.0}));
}
