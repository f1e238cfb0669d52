// The single-series worksheet functions through their exported entry points.
#include <cmath>
#include <limits>

#include "excel/results.h"
#include "tests/support.h"

using namespace host;

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// Puts the series on the host's sheet and hands out a reference to it, so that the add-in has to
// fetch the numbers through xlCoerce as it would in a workbook.
class SingleSeries : public HostTest {
protected:
    // Column B (1) holds the data from row 0; cell D1 (0, 3) holds a parameter.
    Value Data(const std::vector<double>& numbers) {
        SetColumn(1, 0, numbers);
        return SRef(0, static_cast<int>(numbers.size()) - 1, 1, 1);
    }
    std::vector<int> CoercionTargets() {
        std::vector<int> order;
        for (const CallRecord& call : Log()) {
            if (call.function == xlCoerce) order.push_back(call.arguments[0].type);
        }
        return order;
    }
};

// One call and its column of results. NA is the number -999: in the data it marks a missing value,
// and in the expected column it stands for #N/A.
struct NumericCase {
    const char* function;
    std::vector<double> data;
    double parameter;
    std::vector<double> expected;
};

}  // namespace

TEST_F(SingleSeries, MovingAveragesBitForBit) {
    const NumericCase cases[] = {
        {"RegMovAvg", {1, 2, 3, 4, 5}, 3, {NA, NA, 2, 3, 4}},
        {"RegMovAvg", {0.1, 0.1, 0.3, 0.3}, 2, {NA, 0.1, 0.2, 0.30000000000000004}},
        {"RegMovAvg", {NA, NA, 2, 4, 6, 8}, 2, {NA, NA, NA, 3, 5, 7}},
        {"RegMovAvg", {1, 2, 3, NA, 5, 6, 7}, 2, {NA, 1.5, 2.5, NA, NA, NA, 6.5}},
        {"ExpMovAvg", {10, 20, 30, 40}, 0.2, {NA, 10, 18, 27.6}},
        {"ExpMovAvg", {NA, 20, 30}, 0.5, {NA, NA, -489.5}},
        {"WeightMovAvg", {1, 2, 3, 4, 5}, 3, {NA, NA, 2.3333333333333335, 3.3333333333333335, 4.333333333333333}},
        {"WeightMovAvg", {1, 2, 3, 4}, 4, {NA, NA, NA, 3}},
    };
    for (const NumericCase& c : cases) {
        EXPECT_TRUE(ColumnIs(Call(c.function, {Data(c.data), Num(c.parameter)}), c.expected))
            << c.function << " " << c.parameter;
        ClearSheet();
    }
}

TEST_F(SingleSeries, DataMayBeAReferenceOrAColumnArray) {
    const std::vector<double> prices = {1, 2, 3, 4, 5};
    const std::vector<double> expected = {NA, 1.5, 2.5, 3.5, 4.5};
    // Away from row 0 and column B, so that a result depends on the reference's own rows and
    // columns being used.
    SetColumn(2, 10, prices);
    EXPECT_TRUE(ColumnIs(Call("RegMovAvg", {SRef(10, 14, 2, 2), Num(2)}), expected));
    EXPECT_TRUE(ColumnIs(Call("RegMovAvg", {Ref(10, 14, 2, 2), Num(2)}), expected));
    EXPECT_TRUE(ColumnIs(Call("RegMovAvg", {Column(prices), Num(2)}), expected));
}

TEST_F(SingleSeries, UnusableDataIsBadArgumentsWhateverTheParameter) {
    SetColumn(1, 0, {1, 2, 3});
    SetColumn(2, 0, {4, 5, 6});
    SetCell(5, 1, Num(1));
    SetCell(6, 1, Nil());
    SetCell(7, 1, Num(1));
    SetCell(8, 1, Str("abc"));
    SetCell(9, 1, Err(xlerrDiv0));
    SetCell(10, 1, Bool(true));
    // An uncalculated cell as parameter would make the answer null if it were read, so an error
    // shows that the data was judged first.
    SetCell(0, 3, Uncalculated());
    const Value unusable[] = {
        SRef(0, 2, 1, 2),         // two columns
        Row({1, 2, 3}),           // a row array has three columns
        Num(3),                   // a number typed as data
        Str("1"), Bool(true), Err(xlerrNA), Missing(), Nil(), Int(3),
        SRef(5, 6, 1, 1),         // an empty cell
        SRef(7, 8, 1, 1),         // a text
        SRef(8, 9, 1, 1),         // an error value
        SRef(10, 10, 1, 1),       // a logical value
        Array(0, 1, {}),          // no rows at all
    };
    for (const Value& data : unusable) {
        for (const Value& parameter : {Num(2), SRef(0, 0, 3, 3)}) {
            EXPECT_TRUE(ErrorIs(Call("RegMovAvg", {data, parameter}), ERR_BAD_ARGS)) << Describe(data);
        }
    }
    // Unusable data never leads to the parameter being looked at.
    ClearLog();
    Call("RegMovAvg", {SRef(0, 2, 1, 2), SRef(0, 0, 3, 3)});
    // The one coercion is that of the two-column data itself.
    EXPECT_EQ(CountCalls(xlCoerce), 1);
}

TEST_F(SingleSeries, UncalculatedDataAnswersNullWhateverTheParameter) {
    SetColumn(1, 0, {1, 2, 3});
    SetCell(1, 1, Uncalculated());
    // The text "x" and the period 99, beyond the three rows, would be bad arguments with
    // calculated data. Null has to win over both.
    for (const Value& parameter : {Num(2), Str("x"), Num(99)}) {
        Result result = Call("RegMovAvg", {SRef(0, 2, 1, 1), parameter});
        EXPECT_TRUE(result.null) << Describe(parameter);
    }
}

TEST_F(SingleSeries, ParameterAsNumberReferenceOrArrayGivesTheSameResult) {
    Value data = Data({1, 2, 3, 4});
    SetCell(0, 3, Num(2));
    const std::vector<double> expected = {NA, 1.5, 2.5, 3.5};
    EXPECT_TRUE(ColumnIs(Call("RegMovAvg", {data, Num(2)}), expected));
    EXPECT_TRUE(ColumnIs(Call("RegMovAvg", {data, SRef(0, 0, 3, 3)}), expected));
    EXPECT_TRUE(ColumnIs(Call("RegMovAvg", {data, Ref(0, 0, 3, 3)}), expected));
    EXPECT_TRUE(ColumnIs(Call("RegMovAvg", {data, Column({2})}), expected));
}

TEST_F(SingleSeries, UnusableParametersAreBadArguments) {
    Value data = Data({1, 2, 3, 4});
    SetCell(0, 3, Nil());
    SetCell(1, 3, Num(2));
    SetCell(2, 3, Num(2));
    SetCell(3, 3, Str("2"));
    // Being convertible to a number is not enough: the text "2" and the integer-typed 2 are
    // refused. The two cells and the row array fail on their size, although each single element
    // would do.
    const Value unusable[] = {
        SRef(0, 0, 3, 3),  // an empty cell
        SRef(1, 2, 3, 3),  // two cells
        SRef(3, 3, 3, 3),  // a cell holding text
        Str("2"), Bool(true), Err(xlerrValue), Missing(), Nil(), Int(2),
        Row({2, 2}), Array(1, 1, {Str("2")}),
    };
    for (const Value& parameter : unusable) {
        EXPECT_TRUE(ErrorIs(Call("RegMovAvg", {data, parameter}), ERR_BAD_ARGS)) << Describe(parameter);
    }
}

TEST_F(SingleSeries, UncalculatedParameterAnswersNullOnlyAfterUsableData) {
    Value data = Data({1, 2, 3});
    SetCell(0, 3, Uncalculated());
    EXPECT_TRUE(Call("RegMovAvg", {data, SRef(0, 0, 3, 3)}).null);
    // The same uncalculated cell gives an error here, because a number typed as data is refused
    // before the parameter is read.
    EXPECT_TRUE(ErrorIs(Call("RegMovAvg", {Num(1), SRef(0, 0, 3, 3)}), ERR_BAD_ARGS));

    ClearLog();
    Call("RegMovAvg", {data, SRef(0, 0, 3, 3)});
    // The log is indexed next, so both coercions have to be there. Column 1 is the data's column;
    // the parameter sits in column 3.
    ASSERT_EQ(CountCalls(xlCoerce), 2);
    EXPECT_EQ(Log()[0].arguments[0].refs[0].colFirst, 1) << "the data is read first";
}

TEST_F(SingleSeries, FailedCoercionIsBadArgumentsAndNothingIsGivenBack) {
    Value data = Data({1, 2, 3});
    SetCell(0, 3, Num(2));
    for (int code : {xlretFailed, xlretAbort, xlretInvXloper}) {
        // The argument counts the coercions let through first: 0 refuses the data, and 1 lets the
        // data pass and refuses the parameter.
        FailCoercion(0, code);
        EXPECT_TRUE(ErrorIs(Call("RegMovAvg", {data, Num(2)}), ERR_BAD_ARGS));
        FailCoercion(1, code);
        EXPECT_TRUE(ErrorIs(Call("RegMovAvg", {data, SRef(0, 0, 3, 3)}), ERR_BAD_ARGS));
    }
    // The log runs over all three codes. When the data is refused there is no array to return;
    // when the parameter is refused, the data array is already held and needs its xlFree, once per
    // code.
    EXPECT_EQ(CountCalls(xlFree), 3) << "only the data arrays of the second kind of call are given back";
}

TEST_F(SingleSeries, PeriodsTruncateTowardZeroAndStayWithinTheRows) {
    Value data = Data({1, 2, 3, 4, 5});
    EXPECT_TRUE(ColumnIs(Call("RegMovAvg", {data, Num(2.9)}), {NA, 1.5, 2.5, 3.5, 4.5}));
    EXPECT_TRUE(ColumnIs(Call("RegMovAvg", {data, Num(5)}), {NA, NA, NA, NA, 3}));
    // 0.99 and -0.5 both truncate to 0, below the smallest period. 5.0e9 and 1e300 do not fit a
    // 32-bit integer, so the range has to be checked before the conversion. A NaN compares false
    // with everything and would slip past a test that only asks whether it is too small or too
    // large.
    for (double period : {0.99, -0.5, 0.0, 6.0, 5.0e9, 1e300, INF, -INF, std::nan("")}) {
        EXPECT_TRUE(ErrorIs(Call("RegMovAvg", {data, Num(period)}), ERR_BAD_ARGS)) << period;
        EXPECT_TRUE(ErrorIs(Call("WeightMovAvg", {data, Num(period)}), ERR_BAD_ARGS)) << period;
    }
    EXPECT_TRUE(ColumnIs(Call("WeightMovAvg", {data, Num(1)}), {1, 2, 3, 4, 5}));
    // 5.99 truncates to 5, the full row count: 1 + 4 + 9 + 16 + 25 = 55 over the weights 1 + 2 + 3
    // + 4 + 5 = 15.
    EXPECT_TRUE(ColumnIs(Call("WeightMovAvg", {data, Num(5.99)}), {NA, NA, NA, NA, 55.0 / 15.0}));
}

TEST_F(SingleSeries, ExpMovAvgTakesAFactorFromZeroToOne) {
    Value data = Data({10, 20, 30, 40});
    // The factor is the share of the previous average. At 0 each row simply repeats the value
    // before it; at 1 the first value, 10, is kept for good.
    EXPECT_TRUE(ColumnIs(Call("ExpMovAvg", {data, Num(0)}), {NA, 10, 20, 30}));
    EXPECT_TRUE(ColumnIs(Call("ExpMovAvg", {data, Num(1)}), {NA, 10, 10, 10}));
    // The expected values are computed with the same operations as the average, not written as
    // rounded decimals, since the comparison is exact.
    const double b = 1.0 - 0.35;
    const double row2 = 20 * b + 10 * 0.35;
    EXPECT_TRUE(ColumnIs(Call("ExpMovAvg", {data, Num(0.35)}), {NA, 10, row2, 30 * b + row2 * 0.35}))
        << "the factor is not truncated";
    for (double factor : {-0.01, 1.01, INF, std::nan("")}) {
        EXPECT_TRUE(ErrorIs(Call("ExpMovAvg", {data, Num(factor)}), ERR_BAD_ARGS)) << factor;
    }
    ClearSheet();
    EXPECT_TRUE(ColumnIs(Call("ExpMovAvg", {Data({7}), Num(0.5)}), {NA})) << "no row bound";
}

TEST_F(SingleSeries, ResultBlockIsFixedZeroedGlobalMemoryLockedOnce) {
    // With automatic freeing the block would be gone before it could be inspected. The test
    // therefore has to release it itself through AutoFree below.
    SetAutoFree(false);
    Result result = Call("RegMovAvg", {Data({1, 2, 3}), Num(2)});
    ASSERT_TRUE(ColumnIs(result, {NA, 1.5, 2.5}));
    EXPECT_FALSE(result.autoFreed);
    GlobalBlockInfo block = PlatformInspectGlobalBlock(result.elements);
    ASSERT_TRUE(block.live);
    EXPECT_EQ(block.flags, GMEM_FIXED_ZEROED);
    EXPECT_EQ(block.bytes, 3 * sizeof(XLOPER));
    EXPECT_EQ(block.locks, 1);
    EXPECT_EQ(block.handle, static_cast<const void*>(result.elements)) << "a fixed block's handle is its address";
    // Apart from each element's value and tag, every byte stays zero.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(result.elements);
    for (size_t i = 0; i < 3; ++i) {
        const unsigned char* element = bytes + i * sizeof(XLOPER);
        // An error code takes up 2 bytes of the value and a double 8. The first loop below checks
        // the bytes from there to the tag, the second those behind the 2-byte tag.
        size_t valueBytes = result.elements[i].xltype == xltypeErr ? 2 : 8;
        for (size_t k = valueBytes; k < offsetof(XLOPER, xltype); ++k) EXPECT_EQ(element[k], 0) << i << ":" << k;
        for (size_t k = offsetof(XLOPER, xltype) + 2; k < sizeof(XLOPER); ++k) EXPECT_EQ(element[k], 0) << i << ":" << k;
    }
    AutoFree(result.record);
    EXPECT_FALSE(PlatformInspectGlobalBlock(result.elements).live);
    AutoFree(result.record);  // a second call finds nothing outstanding and does nothing
    EXPECT_EQ(PlatformOutstandingGlobalBlocks(), 0);
}

TEST_F(SingleSeries, ErrorAndNullResultsCarryNoBlock) {
    // Neither answer needs a result array, so the number of global allocations must not move
    // across the two calls.
    long long before = PlatformGlobalAllocCount();
    Result error = Call("RegMovAvg", {Num(1), Num(2)});
    EXPECT_EQ(error.rawType, xltypeErr);
    EXPECT_FALSE(error.autoFreed);
    SetCell(0, 1, Uncalculated());
    EXPECT_TRUE(Call("RegMovAvg", {SRef(0, 0, 1, 1), Num(1)}).null);
    EXPECT_EQ(PlatformGlobalAllocCount(), before);
}

TEST_F(SingleSeries, AllocationFailuresAnswerAnErrorAndReleaseEverything) {
    Value data = Data({1, 2, 3});
    for (int failing = 0; failing < 2; ++failing) {  // the input series, then the output series
        // The argument is the number of allocations that still succeed, so 0 hits the first series
        // and 1 the second.
        PlatformFailZeroAllocAfter(failing);
        EXPECT_TRUE(ErrorIs(Call("RegMovAvg", {data, Num(2)}), ERR_NO_MEMORY)) << "allocation " << failing;
    }
    PlatformFailGlobalAllocAfter(0);
    EXPECT_TRUE(ErrorIs(Call("RegMovAvg", {data, Num(2)}), ERR_NO_MEMORY)) << "the result block";
    // Nothing is reset before this call, so the simulated failure was used up by the call before.
    EXPECT_TRUE(ColumnIs(Call("RegMovAvg", {data, Num(2)}), {NA, 1.5, 2.5})) << "and afterwards all is well";
}

TEST_F(SingleSeries, EveryResultHasOneRowPerDataRow) {
    // 65535 is the largest count that the 16-bit row field of an XLOPER can hold.
    for (int rows : {1, 2, 17, 1000, 65535}) {
        std::vector<double> numbers(static_cast<size_t>(rows), 1.25);
        Result result = Call("WeightMovAvg", {Column(numbers), Num(1)});
        // The rows and columns mean something only for an array, so another type ends the test
        // here.
        ASSERT_EQ(result.value.type, xltypeMulti) << rows;
        EXPECT_EQ(result.value.rows, rows);
        EXPECT_EQ(result.value.columns, 1);
        ClearArguments();
    }
}
