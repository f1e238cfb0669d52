// Array results and the dispatch table, from inside the add-in.
#include <cmath>
#include <limits>

#include "excel/results.h"
#include "tests/support.h"
#include "worksheet/worksheet.h"

using ResultsInside = HostTest;

TEST_F(ResultsInside, MissingAndNaNBecomeNotAvailable) {
    // Only exactly -999 and NaN turn into #N/A. The near miss, infinity and the sign of -0.0 have
    // to come through unchanged.
    const double series[] = {-999.0, 1.5, -999.0000001, std::nan(""), std::numeric_limits<double>::infinity(), -0.0};
    XLOPER record{};
    ASSERT_TRUE(MakeResultArray(series, 6, &record));
    EXPECT_EQ(record.xltype, 0x4040);
    EXPECT_EQ(record.val.array.rows, 6);
    EXPECT_EQ(record.val.array.columns, 1);
    const XLOPER* elements = record.val.array.lparray;
    EXPECT_EQ(elements[0].xltype, xltypeErr);
    EXPECT_EQ(elements[0].val.err, xlerrNA);
    EXPECT_EQ(elements[1].xltype, xltypeNum);
    EXPECT_EQ(elements[1].val.num, 1.5);
    EXPECT_EQ(elements[2].xltype, xltypeNum);
    EXPECT_EQ(elements[2].val.num, -999.0000001);
    EXPECT_EQ(elements[3].xltype, xltypeErr);
    EXPECT_EQ(elements[4].val.num, std::numeric_limits<double>::infinity());
    EXPECT_EQ(Bits(elements[5].val.num), Bits(-0.0));
    // The elements are the allocated block itself, and the add-in keeps its handle. That is how
    // xlAutoFree can release the block without its argument.
    EXPECT_EQ(ResultBlockHandle(), static_cast<GlobalHandle>(const_cast<XLOPER*>(elements)));
    xlAutoFree(nullptr);  // the argument is not looked at
    EXPECT_EQ(ResultBlockHandle(), nullptr);
}

TEST_F(ResultsInside, AFailedBlockLeavesTheRecordAndHandleAlone) {
    const double series[] = {1.0};
    XLOPER record{};
    // Puts a known error into the record first, so the checks below can tell that the failed call
    // did not write to it.
    SetErrorResult(&record, ERR_BAD_ARGS);
    // With 0 allocations allowed, the next one fails.
    PlatformFailGlobalAllocAfter(0);
    EXPECT_FALSE(MakeResultArray(series, 1, &record));
    EXPECT_EQ(record.xltype, xltypeErr);
    EXPECT_EQ(ResultBlockHandle(), nullptr);
}

TEST_F(ResultsInside, CodesOutsideTheTableAreBadArguments) {
    host::SetColumn(0, 0, {1, 2, 3});
    // Data and period are both valid, so the error can come only from the code.
    XLOPER* data = host::Record(host::SRef(0, 2, 0, 0));
    XLOPER* period = host::Record(host::Num(2));
    // 8 is the lowest code refused here, and 0xFFFFFFFF would be -1 if the bound were checked as a
    // signed number.
    for (uint32_t code : {8u, 9u, 0xFFFFFFFFu}) {
        XLOPER* result = SingleSeriesFunction(code, data, period);
        // The answer is one shared record that each call may overwrite, so it is checked before
        // the next code is tried.
        ASSERT_EQ(result, &SingleResult);
        EXPECT_EQ(result->xltype, xltypeErr);
        EXPECT_EQ(result->val.err, ERR_BAD_ARGS);
    }
}
