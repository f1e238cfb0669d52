// The two-series worksheet functions through their exported entry points.
#include <cmath>

#include "excel/results.h"
#include "tests/support.h"

using namespace host;

namespace {

// Functions sharing the same argument rules; the tests of faulty, pending and unallocatable input
// run over all three.
const char* const PAIR_FUNCTIONS[] = {"Correlation", "Ratio", "OnBalVolume"};

// Fixture that keeps the two ranges in different columns, so a logged coercion shows which of them
// was read and filling one never disturbs the other.
class TwoSeries : public HostTest {
protected:
    // Columns B (1) and C (2) hold the two ranges from row 0.
    Value First(const std::vector<double>& numbers) { return Put(1, numbers); }
    Value Second(const std::vector<double>& numbers) { return Put(2, numbers); }
    // The reference covers exactly the rows written, so two vectors of unequal length give ranges
    // of unequal height.
    Value Put(int column, const std::vector<double>& numbers) {
        SetColumn(column, 0, numbers);
        return SRef(0, static_cast<int>(numbers.size()) - 1, column, column);
    }
    // The first column of each coerced reference, in the order of coercion.
    std::vector<int> CoercedColumns() {
        std::vector<int> columns;
        for (const CallRecord& call : Log()) {
            // Only coercions count here; other logged calls, such as xlFree, are passed over.
            if (call.function == xlCoerce) columns.push_back(call.arguments[0].refs.at(0).colFirst);
        }
        return columns;
    }
};

// Three numbers, never #N/A; an expected NaN accepts any NaN.
::testing::AssertionResult RegressionIs(const Result& result, double rSquared, double intercept, double slope) {
    // Tag and shape are settled first, because the loop below reads three elements without looking
    // at the size again.
    if (result.null || result.rawType != (xltypeMulti | xlbitDLLFree)) {
        return ::testing::AssertionFailure() << "not an array result: " << Describe(result.value);
    }
    const Value& value = result.value;
    if (value.rows != 3 || value.columns != 1) {
        return ::testing::AssertionFailure() << value.rows << " x " << value.columns << ": " << Describe(value);
    }
    // The order of the rows in the result: R squared on top, then intercept, then slope.
    const double expected[] = {rSquared, intercept, slope};
    for (size_t i = 0; i < 3; ++i) {
        const Value& element = value.elements[i];
        // A NaN has to arrive as a number element, so an #N/A error in its place fails. NaN gets
        // its own test because its payload bits may vary.
        bool same = element.type == xltypeNum &&
                    (std::isnan(expected[i]) ? std::isnan(element.num) : Bits(element.num) == Bits(expected[i]));
        if (!same) return ::testing::AssertionFailure() << "row " << i << ": " << Describe(value);
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST_F(TwoSeries, CorrelationReturnsRSquaredInterceptSlope) {
    // The means are 2.5 and 5.75, and the sums of squares and products 5, 18.75 and 9.5. The slope
    // is 9.5 / 5 = 1.9, the intercept 5.75 - 1.9 * 2.5 = 1, and R squared 9.5 * 9.5 / (5 * 18.75)
    // = 361 / 375.
    EXPECT_TRUE(RegressionIs(Call("Correlation", {First({1, 2, 3, 4}), Second({3, 5, 6, 9})}), 361.0 / 375.0, 1.0, 1.9));
    ClearSheet();
    // The second range is the dependent one.
    EXPECT_TRUE(RegressionIs(Call("Correlation", {First({1, 3}), Second({2, 6})}), 1.0, 0.0, 2.0));
    // Swapping the arguments swaps the roles: 2 and 6 now predict 1 and 3, so the slope is 2 / 4 =
    // 0.5.
    EXPECT_TRUE(RegressionIs(Call("Correlation", {Second({2, 6}), First({1, 3})}), 1.0, 0.0, 0.5));
}

TEST_F(TwoSeries, CorrelationNeverAnswersNotAvailable) {
    const double nan = std::nan("");
    // A single point has no spread in x, so the slope is 0 / 0 and the other two results become
    // NaN with it.
    EXPECT_TRUE(RegressionIs(Call("Correlation", {Column({4}), Column({7})}), nan, nan, nan)) << "one row";
    // A constant second range still has a line, slope 0 at height 7, but R squared divides by its
    // zero spread.
    EXPECT_TRUE(RegressionIs(Call("Correlation", {Column({1, 2, 3}), Column({7, 7, 7})}), nan, 7.0, 0.0));
    // A regression that lands exactly on -999 still returns it as a number.
    EXPECT_TRUE(RegressionIs(Call("Correlation", {Column({-999, 1}), Column({1, -999})}), 1.0, -998.0, -1.0));
    EXPECT_TRUE(RegressionIs(Call("Correlation", {Column({0, 1}), Column({-999, -998})}), 1.0, -999.0, 1.0));
}

TEST_F(TwoSeries, CorrelationAlwaysGivesThreeRows) {
    // The result keeps its size whether the input is shorter than three rows, exactly three, or as
    // long as a 16-bit row count allows.
    for (int rows : {1, 2, 3, 4, 5, 1000, 65535}) {
        std::vector<double> x(static_cast<size_t>(rows)), y(static_cast<size_t>(rows));
        for (int i = 0; i < rows; ++i) {
            x[static_cast<size_t>(i)] = i;
            y[static_cast<size_t>(i)] = 2.0 * i + 1.0;
        }
        Result result = Call("Correlation", {Column(x), Column(y)});
        // Row and column counts mean something only for an array value, so any other type ends the
        // test here.
        ASSERT_EQ(result.value.type, xltypeMulti) << rows;
        EXPECT_EQ(result.value.rows, 3) << rows;
        EXPECT_EQ(result.value.columns, 1) << rows;
        ClearArguments();
    }
}

TEST_F(TwoSeries, RatioAndOnBalVolumeGiveOneValuePerRow) {
    struct Case {
        const char* function;
        std::vector<double> first, second, expected;
    };
    // Ratio divides the second range by the first, and a zero divisor gives #N/A. OnBalVolume
    // starts at the first volume, adds on a rise, subtracts on a fall and keeps the total on a
    // tie: 100, 300, 300, -100, 400. Unlike in Correlation, a result of exactly -999 shows as
    // #N/A, as in 0 - 999.
    const Case cases[] = {
        {"Ratio", {2, 0, 4}, {10, 5, 1}, {5, NA, 0.25}},
        {"Ratio", {1}, {-999}, {NA}},
        {"Ratio", {3}, {6}, {2}},
        {"OnBalVolume", {10, 11, 11, 9, 12}, {100, 200, 300, 400, 500}, {100, 300, 300, -100, 400}},
        {"OnBalVolume", {5, 4}, {0, 999}, {0, NA}},
        {"OnBalVolume", {5}, {-999}, {NA}},
        {"OnBalVolume", {5}, {8}, {8}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(ColumnIs(Call(c.function, {First(c.first), Second(c.second)}), c.expected)) << c.function;
        // The same numbers passed as arrays instead of cell references must give the same column.
        EXPECT_TRUE(ColumnIs(Call(c.function, {Column(c.first), Column(c.second)}), c.expected))
            << c.function << " over column arrays";
        ClearSheet();
    }
}

TEST_F(TwoSeries, UnusableSecondRangesAreBadArguments) {
    Value first = First({1, 2, 3});
    SetColumn(2, 0, {1, 2, 3, 4});
    SetColumn(3, 0, {1, 2, 3});
    // Rows 10 to 12 hold a number, nothing and a number, so the gap lies inside the range, where
    // its two ends do not show it.
    SetCell(10, 2, Num(1));
    SetCell(11, 2, Nil());
    SetCell(12, 2, Num(1));
    SetCell(13, 2, Str("1"));
    // The first range has three rows, so an entry of three rows or three values is refused for its
    // width, direction or contents rather than for its length.
    const Value unusable[] = {
        SRef(0, 3, 2, 2),   // four rows against three
        SRef(0, 1, 2, 2),   // two rows
        SRef(0, 2, 2, 3),   // two columns
        SRef(10, 12, 2, 2), // an empty cell
        SRef(11, 13, 2, 2), // a text
        Row({1, 2, 3}), Column({1, 2}), Array(0, 1, {}),
        Num(3), Str("1"), Bool(true), Err(xlerrNA), Missing(), Nil(), Int(1),
    };
    for (const char* function : PAIR_FUNCTIONS) {
        for (const Value& second : unusable) {
            EXPECT_TRUE(ErrorIs(Call(function, {first, second}), ERR_BAD_ARGS)) << function << " " << Describe(second);
        }
    }
}

TEST_F(TwoSeries, RowCountsMustMatchWhicheverComesFirst) {
    for (const char* function : PAIR_FUNCTIONS) {
        // Neither order cuts the longer range down to the shorter one; a difference of one row is
        // already an error.
        EXPECT_TRUE(ErrorIs(Call(function, {Column({1, 2, 3, 4, 5}), Column({1, 2, 3, 4, 5, 6})}), ERR_BAD_ARGS));
        EXPECT_TRUE(ErrorIs(Call(function, {Column({1, 2, 3, 4, 5, 6}), Column({1, 2, 3, 4, 5})}), ERR_BAD_ARGS));
    }
}

TEST_F(TwoSeries, AFaultyFirstRangeIsAnsweredBeforeTheSecondIsLookedAt) {
    SetColumn(1, 0, {1, 2, 3});
    SetColumn(2, 0, {1, 2, 3});
    SetCell(1, 1, Nil());
    // If this range were read, the call would answer null, so an error value shows that the first
    // range settled the matter.
    SetCell(0, 4, Uncalculated());  // column E: an uncalculated second range
    const Value unusable[] = {
        SRef(0, 2, 1, 2),  // two columns
        SRef(0, 2, 1, 1),  // an empty cell
        Row({1, 2, 3}), Array(0, 1, {}), Num(1), Str("x"), Missing(),
    };
    for (const char* function : PAIR_FUNCTIONS) {
        for (const Value& first : unusable) {
            ClearLog();
            EXPECT_TRUE(ErrorIs(Call(function, {first, SRef(0, 2, 4, 4)}), ERR_BAD_ARGS)) << Describe(first);
            // At most one rather than exactly one, because the list mixes cell references with
            // arrays, constants and a missing argument.
            EXPECT_LE(CountCalls(xlCoerce), 1) << "the second range was coerced after " << Describe(first);
        }
    }
}

TEST_F(TwoSeries, UncalculatedRangesAnswerNull) {
    Value good = First({1, 2, 3});
    SetColumn(2, 0, {1, 2, 3});
    // One uncalculated cell, the last of three, is enough to make the whole range pending.
    SetCell(2, 2, Uncalculated());
    Value pending = SRef(0, 2, 2, 2);
    for (const char* function : PAIR_FUNCTIONS) {
        EXPECT_TRUE(Call(function, {pending, good}).null) << function;
        // A plain number is no usable second range and would give an error if it were reached.
        EXPECT_TRUE(Call(function, {pending, Num(1)}).null) << "the second is never examined";
        ClearLog();
        EXPECT_TRUE(Call(function, {good, pending}).null) << function;
        EXPECT_EQ(CoercedColumns(), (std::vector<int>{1, 2})) << "first range, then the second";
    }
}

TEST_F(TwoSeries, FailedCoercionIsBadArguments) {
    Value first = First({1, 2});
    Value second = Second({3, 4});
    // Failure codes other than the one for uncalculated cells all end in the same error value,
    // never in null.
    for (int code : {xlretFailed, xlretAbort, xlretInvXloper}) {
        for (int nth : {0, 1}) {
            ClearLog();
            FailCoercion(nth, code);
            EXPECT_TRUE(ErrorIs(Call("Ratio", {first, second}), ERR_BAD_ARGS)) << code << " at " << nth;
            // Coercion stops at the first failure, so the second range is not tried once the first
            // has failed.
            EXPECT_EQ(CountCalls(xlCoerce), nth + 1);
            EXPECT_EQ(CountCalls(xlFree), nth) << "only the first range's array was filled";
        }
    }
}

TEST_F(TwoSeries, AllocationFailuresAnswerAnErrorAndReleaseEverything) {
    for (const char* function : PAIR_FUNCTIONS) {
        Value first = First({1, 2, 3});
        Value second = Second({2, 4, 7});
        for (int failing = 0; failing < 3; ++failing) {  // first series, second series, output series
            PlatformFailZeroAllocAfter(failing);
            EXPECT_TRUE(ErrorIs(Call(function, {first, second}), ERR_NO_MEMORY)) << function << " " << failing;
        }
        // The series allocations succeed now, and it is the global block for the returned array
        // that is refused.
        PlatformFailGlobalAllocAfter(0);
        EXPECT_TRUE(ErrorIs(Call(function, {first, second}), ERR_NO_MEMORY)) << function << ": the block";
        // The refusals must not linger: the same arguments give a normal array again, of which
        // only the tag is checked.
        Result after = Call(function, {first, second});
        EXPECT_EQ(after.rawType, xltypeMulti | xlbitDLLFree) << function << ": and afterwards all is well";
        ClearSheet();
    }
}

TEST_F(TwoSeries, CorrelationBlockHoldsThreeElements) {
    // Without this the block could be gone before its size and flags are read.
    SetAutoFree(false);
    Result result = Call("Correlation", {First({1, 2, 3, 4}), Second({3, 5, 6, 9})});
    GlobalBlockInfo block = PlatformInspectGlobalBlock(result.elements);
    ASSERT_TRUE(block.live);
    EXPECT_EQ(block.flags, GMEM_FIXED_ZEROED);
    // The size follows the three results, not the four input rows.
    EXPECT_EQ(block.bytes, 3 * sizeof(XLOPER));
    EXPECT_EQ(block.locks, 1);
    // Hands the record back once the inspection is done, as the automatic release is off.
    AutoFree(result.record);
}
