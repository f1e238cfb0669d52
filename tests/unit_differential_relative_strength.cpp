// The relative strength index against its literal loop, bit for bit, over random series full of odd
// values and over series of a few values (long runs of zero changes, NaN and infinite changes).
#include "indicators/indicators.h"
#include "tests/differential.h"
#include "tests/literal.h"

namespace {

using namespace differential;

TEST(DifferentialRelativeStrength, RelStrIndexOverRandomSeries) {
    ExpectSameOverSeries("RelStrIndex", CalcRelStrIndex, LiteralRelStrIndex, 2, RandomSeries, 0x5000);
    ExpectSameOverSeries("RelStrIndex", CalcRelStrIndex, LiteralRelStrIndex, 2, FewValues, 0x5100);
}

}  // namespace
