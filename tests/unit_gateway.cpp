// The scratch arena and the gateway into Excel.
#include "excel/gateway.h"
#include "tests/support.h"

// Checks the arena that holds temporary Excel values, and the call that hands them to Excel. The
// makers take records from the arena one after another and answer null once it is full; ExcelCall
// passes the records on and then empties it. A pointer from the arena is therefore good only until
// the next ExcelCall. The arena is shared by the whole program, so SetUp resets it after the
// host's own set-up, and each test starts from fill level 0.
class Gateway : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ScratchReset();
    }
};

TEST_F(Gateway, SixtyFourRequestsOfSixteenBytesFillTheArenaExactly) {
    const unsigned char* start = ScratchArenaStart();
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(ScratchAlloc(16), start + 16 * i) << "request " << i;
    }
    EXPECT_EQ(ScratchFillLevel(), 1024);
    EXPECT_EQ(ScratchAlloc(16), nullptr);
    EXPECT_EQ(ScratchAlloc(1), nullptr);
    EXPECT_EQ(ScratchFillLevel(), 1024) << "a refused request leaves the fill level alone";

    ExcelCall(xlFree, nullptr, 0);
    EXPECT_EQ(ScratchAlloc(16), start) << "after a call into Excel the arena starts over";
}

TEST_F(Gateway, OddRequestsKeepEveryValueOnAnEvenOffset) {
    unsigned char* first = static_cast<unsigned char*>(ScratchAlloc(3));
    unsigned char* second = static_cast<unsigned char*>(ScratchAlloc(16));
    // The request for 3 bytes takes 4, so the second value starts at offset 4 and the level ends
    // at 4 + 16 = 20.
    EXPECT_EQ(second - first, 4);
    EXPECT_EQ(ScratchFillLevel(), 20);
}

TEST_F(Gateway, MakersTakeOneRecordEachAndRefuseWhenFull) {
    const int capacity = SCRATCH_BYTES / static_cast<int>(sizeof(XLOPER));
    // After this loop less than one record is left, even if the record size does not divide the
    // arena evenly.
    for (int i = 0; i < capacity; ++i) ASSERT_NE(ScratchInt(static_cast<int16_t>(i)), nullptr);
    unsigned char text[] = " Help";
    EXPECT_EQ(ScratchNum(1.0), nullptr);
    EXPECT_EQ(ScratchInt(1), nullptr);
    EXPECT_EQ(ScratchStr(text), nullptr);
    EXPECT_EQ(text[0], ' ') << "a refused ScratchStr leaves the string untouched";
}

TEST_F(Gateway, ScratchValuesCarryTheirTypeAndValue) {
    XLOPER* number = ScratchNum(2.5);
    XLOPER* integer = ScratchInt(-7);
    EXPECT_EQ(number->xltype, xltypeNum);
    EXPECT_EQ(number->val.num, 2.5);
    EXPECT_EQ(integer->xltype, xltypeInt);
    EXPECT_EQ(integer->val.w, -7);
}

TEST_F(Gateway, ScratchStrWritesTheLengthIntoThePlaceholderEveryTime) {
    unsigned char help[] = " Help";
    XLOPER* first = ScratchStr(help);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(help[0], 4);
    EXPECT_EQ(first->xltype, xltypeStr);
    EXPECT_EQ(first->val.str, help) << "nothing is copied";
    XLOPER* second = ScratchStr(help);
    // The first byte already holds 4 from the first call. The length has to be taken from the text
    // after it, so the same buffer can be passed again and again.
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->val.str, help);
    EXPECT_EQ(help[0], 4);

    // A lone placeholder is an empty text, with count 0.
    unsigned char empty[] = " ";
    ScratchStr(empty);
    EXPECT_EQ(empty[0], 0);
}

TEST_F(Gateway, ExcelCallEmptiesTheArenaWhateverExcelAnswers) {
    ScratchNum(1.0);
    ASSERT_GT(ScratchFillLevel(), 0);
    // The argument is built before ExcelCall runs, so two records are in the arena when the call
    // starts. Both must be gone although Excel refuses the function.
    int code = ExcelCall(0x7FFF, nullptr, 1, ScratchNum(1.0));  // no such function
    EXPECT_EQ(code, xlretInvXlfn);
    EXPECT_EQ(ScratchFillLevel(), 0);
}

TEST_F(Gateway, ExcelCallPassesItsArgumentsInOrder) {
    host::ClearLog();
    unsigned char text[] = " Kelvaro";
    ExcelCall(xlfGetBar, nullptr, 3, ScratchInt(1), ScratchStr(text), ScratchInt(0));
    ASSERT_EQ(host::Log().size(), 1u);
    const host::CallRecord& call = host::Log()[0];
    EXPECT_EQ(call.function, xlfGetBar);
    ASSERT_EQ(call.count, 3);
    EXPECT_EQ(call.arguments[0].w, 1);
    // The log holds the text without its leading count byte; the next check covers that byte.
    EXPECT_EQ(call.arguments[1].str, "Kelvaro");
    EXPECT_TRUE(call.arguments[1].strCounted);
    EXPECT_EQ(call.arguments[2].w, 0);
}
