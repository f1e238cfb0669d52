// Lane's stochastics through its exported entry point.
#include <cmath>
#include <limits>

#include "excel/results.h"
#include "tests/support.h"

using namespace host;

namespace {

// Infinite periods are passed below with both signs, because rounding toward zero leaves them
// infinite and no integer type can hold them.
constexpr double INF = std::numeric_limits<double>::infinity();
// BlockIs compares bits, so the expected value is computed by division rather than typed as a
// rounded decimal.
constexpr double THIRD = 250.0 / 3.0;  // 83.333...

using Block = std::vector<std::vector<double>>;  // rows of four; NA where the element must be #N/A

// An n x 4 array result, element by element, bit for bit.
::testing::AssertionResult BlockIs(const Result& result, const Block& expected) {
    // A null answer carries no value to describe, so it is reported before the tag or the elements
    // are read.
    if (result.null) return ::testing::AssertionFailure() << "null result";
    const Value& value = result.value;
    // The whole tag is compared, not just the type: xlbitDLLFree tells Excel to hand the result
    // back to the add-in for release once it has copied it.
    if (result.rawType != (xltypeMulti | xlbitDLLFree)) {
        return ::testing::AssertionFailure() << "tag 0x" << std::hex << result.rawType << ": " << Describe(value);
    }
    // The shape has to match before the loop below runs, since the loop indexes the elements by
    // the expected row count and a width of four.
    if (value.rows != expected.size() || value.columns != 4) {
        return ::testing::AssertionFailure() << value.rows << " x " << value.columns << " instead of "
                                             << expected.size() << " x 4";
    }
    for (size_t r = 0; r < expected.size(); ++r) {
        for (size_t j = 0; j < 4; ++j) {
            // Elements lie row by row, so row 2, column 1 is element 2 * 4 + 1 = 9.
            const Value& element = value.elements[r * 4 + j];
            double want = expected[r].at(j);
            // NA in an expected block is a marker for the #N/A error and is never compared as a
            // number. For the rest, equal bits are required, so 0.0 and -0.0 would count as
            // different.
            bool same = want == NA ? element.type == xltypeErr && element.err == xlerrNA
                                   : element.type == xltypeNum && Bits(element.num) == Bits(want);
            if (!same) {
                return ::testing::AssertionFailure() << "row " << r << " column " << j << " is " << Describe(element)
                                                     << ", not " << want;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

const std::vector<double> PRICES = {10, 12, 11, 13, 15, 14, 16, 18};
// With periods 3, 2 and 2, %K[2] is 100 * (11 - 10) / (12 - 10) = 50, and %D[3] averages 50 and
// 100 to 75. The third column averages as many %D values as the %K period: row 5 gives (75 + 100 +
// 75) / 3 = 83.333. The last column averages two of those, so it starts at row 6.
const Block PRICES_3_2_2 = {
    {NA, NA, NA, NA}, {NA, NA, NA, NA}, {50, NA, NA, NA},       {100, 75, NA, NA},
    {100, 100, NA, NA}, {50, 75, THIRD, NA}, {100, 75, THIRD, THIRD}, {100, 100, THIRD, THIRD},
};

// Fixture that puts the data and the periods in separate cells of one sheet, so that the column of
// each coerced reference tells which argument was being read.
class Stochastics : public HostTest {
protected:
    // Column B (1) holds the data from row 0; cells E1, F1, G1 (0, 4..6) may hold periods.
    Value Data(const std::vector<double>& numbers) {
        SetColumn(1, 0, numbers);
        return SRef(0, static_cast<int>(numbers.size()) - 1, 1, 1);
    }
    // Writes one cell of row 0 and returns a reference to just that cell. Column 1 must not be
    // used here, because its row 0 is the first data value.
    Value PeriodCell(int column, const Value& content) {
        SetCell(0, column, content);
        return SRef(0, 0, column, column);
    }
    // Lists the first column of each xlCoerce call in call order. The log accumulates, so a test
    // calls ClearLog before the call it wants to observe.
    std::vector<int> CoercedColumns() {
        std::vector<int> columns;
        for (const CallRecord& call : Log()) {
            if (call.function == xlCoerce) columns.push_back(call.arguments[0].refs.at(0).colFirst);
        }
        return columns;
    }
};

}  // namespace

TEST_F(Stochastics, FourColumnsPerDataRow) {
    Value data = Data(PRICES);
    EXPECT_TRUE(BlockIs(Call("LanesStochs", {data, Num(3), Num(2), Num(2)}), PRICES_3_2_2));
    // Fractions are dropped, not rounded: 3.9 counts as 3 and 2.999 as 2, which gives the same
    // block as whole periods.
    EXPECT_TRUE(BlockIs(Call("LanesStochs", {data, Num(3.9), Num(2.2), Num(2.999)}), PRICES_3_2_2)) << "truncated";
    Value k = PeriodCell(4, Num(3));
    SetCell(0, 5, Num(2));
    // The data comes as an array this time, and the periods as two kinds of reference and a
    // one-element array. The form of an argument must not change the result.
    EXPECT_TRUE(BlockIs(Call("LanesStochs", {Column(PRICES), k, Column({2}), Ref(0, 0, 5, 5)}), PRICES_3_2_2))
        << "periods by reference and by array";
}

TEST_F(Stochastics, RowsMustHoldOneDSlowValue) {
    // Seven rows are the fewest that periods 3, 2 and 2 allow: 2 * 3 + 2 + 2 - 3 = 7. The last
    // column then has its single value in the last row.
    std::vector<double> seven(PRICES.begin(), PRICES.begin() + 7);
    Block expected(PRICES_3_2_2.begin(), PRICES_3_2_2.begin() + 7);
    EXPECT_TRUE(BlockIs(Call("LanesStochs", {Column(seven), Num(3), Num(2), Num(2)}), expected));
    std::vector<double> six(PRICES.begin(), PRICES.begin() + 6);
    EXPECT_TRUE(ErrorIs(Call("LanesStochs", {Column(six), Num(3), Num(2), Num(2)}), ERR_BAD_ARGS));
    // One row is enough when all periods are 1, as 2 + 1 + 1 - 3 = 1. The only window is flat, its
    // high equal to its low, so %K and the averages built on it are all #N/A.
    EXPECT_TRUE(BlockIs(Call("LanesStochs", {Column({4}), Num(1), Num(1), Num(1)}), (Block{{NA, NA, NA, NA}})));
}

TEST_F(Stochastics, PeriodsOutOfBoundsAreBadArguments) {
    Value data = Data(PRICES);
    // 0.5 and -0.7 truncate to 0, and 9 exceeds the eight rows. 65536 does not fit 16 bits and
    // 5.0e9 does not fit 32, and C++ leaves converting such a double, an infinity or a NaN to a
    // too small integer type undefined, so the bound has to hold for the double itself.
    for (double bad : {0.5, 0.0, -0.7, -1.0, -2.5, 9.0, 65536.0, 5.0e9, 1e300, INF, -INF, std::nan("")}) {
        EXPECT_TRUE(ErrorIs(Call("LanesStochs", {data, Num(bad), Num(2), Num(2)}), ERR_BAD_ARGS)) << "%K " << bad;
        EXPECT_TRUE(ErrorIs(Call("LanesStochs", {data, Num(3), Num(bad), Num(2)}), ERR_BAD_ARGS)) << "%D " << bad;
        EXPECT_TRUE(ErrorIs(Call("LanesStochs", {data, Num(3), Num(2), Num(bad)}), ERR_BAD_ARGS)) << "slow " << bad;
    }
    // Each period within the rows, together too many: 2 * 3 + 2 + 3 - 3 = 8 fits, one more does not.
    EXPECT_EQ(Call("LanesStochs", {data, Num(3), Num(2), Num(3)}).rawType, xltypeMulti | xlbitDLLFree);
    EXPECT_TRUE(ErrorIs(Call("LanesStochs", {data, Num(3), Num(3), Num(3)}), ERR_BAD_ARGS));
    // The %K period counts twice in the sum, so raising it by one costs two rows: 2 * 4 + 2 + 2 -
    // 3 = 9.
    EXPECT_TRUE(ErrorIs(Call("LanesStochs", {data, Num(4), Num(2), Num(2)}), ERR_BAD_ARGS));
    // Each period alone equals the row count and would pass a separate test, but together they
    // need 2 * 8 + 8 + 8 - 3 = 29 rows.
    EXPECT_TRUE(ErrorIs(Call("LanesStochs", {data, Num(8), Num(8), Num(8)}), ERR_BAD_ARGS));
}

TEST_F(Stochastics, UnusableArgumentsAreBadArguments) {
    Value data = Data(PRICES);
    SetColumn(2, 0, {1, 2});
    // The ranges and the row array hold enough values for periods 3, 2 and 2, so it is their shape
    // or the empty cell that is refused, not their length. A trailing empty cell does not shorten
    // the series.
    const Value unusableData[] = {
        SRef(0, 7, 1, 2),    // two columns
        SRef(0, 8, 1, 1),    // an empty cell at the bottom
        Row({10, 12, 11, 13, 15, 14, 16}), Array(0, 1, {}),
        Num(10), Str("10"), Bool(true), Err(xlerrNA), Missing(), Nil(),
    };
    for (const Value& bad : unusableData) {
        EXPECT_TRUE(ErrorIs(Call("LanesStochs", {bad, Num(3), Num(2), Num(2)}), ERR_BAD_ARGS)) << Describe(bad);
    }
    SetCell(0, 5, Nil());
    SetCell(0, 6, Str("3"));
    // Where a number can be read from these it would be a usable period, such as 3 or 1. They are
    // refused for their type or shape, and even an integer 3 is not taken in place of a double.
    const Value unusablePeriod[] = {
        SRef(0, 1, 2, 2),  // two cells
        SRef(0, 0, 5, 5),  // an empty cell
        SRef(0, 0, 6, 6),  // a cell holding text
        Str("3"), Bool(true), Err(xlerrValue), Missing(), Nil(), Int(3), Row({3, 3}),
    };
    for (const Value& bad : unusablePeriod) {
        EXPECT_TRUE(ErrorIs(Call("LanesStochs", {data, bad, Num(2), Num(2)}), ERR_BAD_ARGS)) << "%K " << Describe(bad);
        EXPECT_TRUE(ErrorIs(Call("LanesStochs", {data, Num(3), bad, Num(2)}), ERR_BAD_ARGS)) << "%D " << Describe(bad);
        EXPECT_TRUE(ErrorIs(Call("LanesStochs", {data, Num(3), Num(2), bad}), ERR_BAD_ARGS)) << "slow " << Describe(bad);
    }
}

TEST_F(Stochastics, ArgumentsAreReadInOrderAndEachCompletely) {
    Value data = Data(PRICES);
    Value k = PeriodCell(4, Num(3));
    Value d = PeriodCell(5, Num(2));
    Value pending = PeriodCell(6, Uncalculated());

    ClearLog();
    // A reference to an uncalculated cell makes the function answer null instead of an error
    // value.
    EXPECT_TRUE(Call("LanesStochs", {data, k, d, pending}).null);
    EXPECT_EQ(CoercedColumns(), (std::vector<int>{1, 4, 5, 6}));

    // Every period is read before any bound is tested.
    EXPECT_TRUE(Call("LanesStochs", {data, Num(100), d, pending}).null) << "%K out of bounds, %D-slow pending";
    // Both 0 and -5 are out of bounds, yet the pending last period decides the answer.
    EXPECT_TRUE(Call("LanesStochs", {data, Num(0), Num(-5), pending}).null);
    // but a period that cannot be read ends the call before the next is looked at.
    ClearLog();
    EXPECT_TRUE(ErrorIs(Call("LanesStochs", {data, Str("3"), d, pending}), ERR_BAD_ARGS));
    EXPECT_EQ(CoercedColumns(), (std::vector<int>{1}));
    ClearLog();
    // The same order seen from the other side: the pending %K ends the call with null, so the
    // texts after it never turn the answer into an error.
    EXPECT_TRUE(Call("LanesStochs", {data, pending, Str("x"), Str("y")}).null);
    EXPECT_EQ(CoercedColumns(), (std::vector<int>{1, 6}));

    // Faulty or pending data is answered before any period is looked at.
    ClearLog();
    EXPECT_TRUE(ErrorIs(Call("LanesStochs", {SRef(0, 7, 1, 2), k, d, pending}), ERR_BAD_ARGS));
    EXPECT_EQ(CoercedColumns(), (std::vector<int>{1}));
    // From here on the data range itself is pending, and stays so to the end of the test.
    SetCell(3, 1, Uncalculated());
    ClearLog();
    EXPECT_TRUE(Call("LanesStochs", {data, Str("x"), Num(-1), pending}).null);
    EXPECT_EQ(CoercedColumns(), (std::vector<int>{1}));
}

TEST_F(Stochastics, FailedCoercionIsBadArguments) {
    Value data = Data(PRICES);
    Value k = PeriodCell(4, Num(3));
    Value d = PeriodCell(5, Num(2));
    Value s = PeriodCell(6, Num(2));
    for (int nth = 0; nth < 4; ++nth) {
        ClearLog();
        // The count starts at 0, in argument order: 0 fails the data and 3 the last period.
        FailCoercion(nth, xlretFailed);
        EXPECT_TRUE(ErrorIs(Call("LanesStochs", {data, k, d, s}), ERR_BAD_ARGS)) << nth;
        EXPECT_EQ(CountCalls(xlCoerce), nth + 1);
        // Each coercion that succeeded before the failing one must have its result freed, and the
        // failed one leaves nothing to free.
        EXPECT_EQ(CountCalls(xlFree), nth);
    }
    EXPECT_TRUE(BlockIs(Call("LanesStochs", {data, k, d, s}), PRICES_3_2_2));
}

TEST_F(Stochastics, AveragesOverRowsWithoutAValueHaveNone) {
    // A flat first window leaves %K[2] without a value; the first %D window holds it.
    const Block expected = {
        {NA, NA, NA, NA},  {NA, NA, NA, NA},  {NA, NA, NA, NA},  {100, NA, NA, NA},
        {100, 100, NA, NA}, {0, 50, NA, NA}, {100, 50, 66.66666666666667, NA}, {50, 75, 58.333333333333336, 62.5},
    };
    // %K is missing at row 2 only, so %D[3] is missing, and with it the third column at row 5 and
    // the last at row 6. Row 7 recovers: (66.67 + 58.33) / 2 = 62.5.
    EXPECT_TRUE(BlockIs(Call("LanesStochs", {Data({10, 10, 10, 11, 12, 11, 13, 12}), Num(3), Num(2), Num(2)}),
                        expected));
}

TEST_F(Stochastics, AllocationFailuresAnswerAnErrorAndReleaseEverything) {
    Value data = Data(PRICES);
    for (int failing = 0; failing < 5; ++failing) {  // the input series, then the four output series
        // Lets the given number of allocations succeed and refuses the next, so each round stops
        // the call one series later.
        PlatformFailZeroAllocAfter(failing);
        EXPECT_TRUE(ErrorIs(Call("LanesStochs", {data, Num(3), Num(2), Num(2)}), ERR_NO_MEMORY)) << failing;
    }
    PlatformFailGlobalAllocAfter(0);
    EXPECT_TRUE(ErrorIs(Call("LanesStochs", {data, Num(3), Num(2), Num(2)}), ERR_NO_MEMORY)) << "the block";
    EXPECT_TRUE(BlockIs(Call("LanesStochs", {data, Num(3), Num(2), Num(2)}), PRICES_3_2_2));
}

TEST_F(Stochastics, ResultBlockHoldsFourElementsPerRow) {
    // The block must outlive the call to be inspected, so the automatic release is off and
    // AutoFree is called by hand below.
    SetAutoFree(false);
    Result result = Call("LanesStochs", {Data(PRICES), Num(3), Num(2), Num(2)});
    GlobalBlockInfo block = PlatformInspectGlobalBlock(result.elements);
    ASSERT_TRUE(block.live);
    EXPECT_EQ(block.flags, GMEM_FIXED_ZEROED);
    EXPECT_EQ(block.bytes, 8 * 4 * sizeof(XLOPER));
    EXPECT_EQ(block.locks, 1);
    AutoFree(result.record);

    SetAutoFree(true);
    // 65535 is the largest row count a 16-bit field can hold, and four columns make 262140
    // elements, so the element count must not be computed in 16 bits.
    std::vector<double> many(65535);
    for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<double>(i % 97);
    Result large = Call("LanesStochs", {Column(many), Num(14), Num(3), Num(3)});
    EXPECT_EQ(large.value.rows, 65535);
    EXPECT_EQ(large.value.columns, 4);
}
