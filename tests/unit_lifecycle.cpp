// The add-in's tables and lifecycle from inside: comparing names, and what no host call shows.
#include <string>

#include "addin/lifecycle.h"
#include "addin/tables.h"
#include "addin/window_procedures.h"
#include "tests/support.h"

namespace {

using LifecycleInside = HostTest;

// Puts a count byte in front of the text. By default it is the text's size, which must stay within
// 255 to fit the byte. An explicit count may disagree with the text: Counted("RatXX", 3) gives 3,
// R, a, t, X, X, of which only "Rat" counts.
std::basic_string<unsigned char> Counted(const std::string& text, int count = -1) {
    std::basic_string<unsigned char> bytes(1, static_cast<unsigned char>(count < 0 ? text.size() : count));
    bytes.append(text.begin(), text.end());
    return bytes;
}

// Adds up its four inputs, so the answer shows whether each one was passed on.
WindowResult XLAPI Previous(WindowHandle window, uint32_t message, WordParam word, LongParam value) {
    return reinterpret_cast<WindowResult>(window) + message + static_cast<WindowResult>(word) + value;
}

}  // namespace

TEST_F(LifecycleInside, CountedStrDiffersFoldsOnlyAsciiLettersAndComparesCountsFirst) {
    const struct {
        std::basic_string<unsigned char> a, b;
        int differs;
    } cases[] = {
        {Counted("RegMovAvg"), Counted("rEGmOVaVG"), 0},
        {Counted(""), Counted(""), 0},
        {Counted("Ratio"), Counted("Ratii"), 1},
        {Counted("Ratio"), Counted("Ratio "), 1},
        {Counted("A@[`{Z"), Counted("a@[`{z"), 0},
        {Counted("@["), Counted("`{"), 1},          // neighbours of the letters do not fold
        {Counted("\xC9"), Counted("\xE9"), 1},      // nor do letters beyond ASCII
        // Different counts answer 1 before any character is looked at.
        {Counted("Ratio", 3), Counted("Ratio", 4), 1},
        {Counted("RatXX", 3), Counted("ratYY", 3), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CountedStrDiffers(c.a.c_str(), c.b.c_str()), c.differs)
            << std::string(c.a.begin() + 1, c.a.end()) << " / " << std::string(c.b.begin() + 1, c.b.end());
    }
}

TEST_F(LifecycleInside, SharedTextsAreStoredOnce) {
    for (int row = 0; row < FUNCTION_ROWS; ++row) {
        // These checks compare addresses, not characters. Rows that share a text also share its
        // first byte, so a count written through one entry is seen through the others.
        EXPECT_EQ(FunctionTable[row][TEXT_PROCEDURE], FunctionTable[row][TEXT_FUNCTION]) << row;
        EXPECT_EQ(FunctionTable[row][TEXT_CATEGORY], MenuName) << row;
        // Row 12 has a macro type of its own and is compared with itself; every other row must
        // share the text of row 0.
        EXPECT_EQ(FunctionTable[row][TEXT_MACRO_TYPE], FunctionTable[row == 12 ? 12 : 0][TEXT_MACRO_TYPE]) << row;
    }
    for (int row = 1; row < 11; ++row) EXPECT_EQ(FunctionTable[row][TEXT_TYPE], FunctionTable[0][TEXT_TYPE]) << row;
    EXPECT_EQ(FunctionTable[12][TEXT_ARGUMENTS], FunctionTable[0][TEXT_SHORTCUT]) << "one empty text";
    EXPECT_EQ(MenuTable[0][1], FunctionTable[0][TEXT_SHORTCUT]);
    EXPECT_EQ(MenuTable[1][1], FunctionTable[12][TEXT_PROCEDURE]);
}

TEST_F(LifecycleInside, RegisterByNameMatchesWhileTheTableStillHoldsItsPlaceholders) {
    auto registerAsLoaded = [](const std::string& name) {
        // Puts the blank back where the count goes, as it is before any lengths are written. Read
        // as a count, a blank is 32, so matching by that byte would miss "percrange" with its 9
        // letters.
        for (int row = 0; row < FUNCTION_ROWS; ++row) FunctionTable[row][TEXT_PROCEDURE][0] = ' ';
        return xlAutoRegister(host::Record(host::Str(name)));
    };
    host::SetModuleName("kelvaro.xll");
    XLOPER* result = registerAsLoaded("percrange");
    ASSERT_EQ(host::Registrations().size(), 1u);
    // The name was asked for in lower case, but the table's own spelling is registered.
    EXPECT_EQ(host::Registrations()[0].texts[1], "PercRange");
    EXPECT_EQ(result->xltype, xltypeNum);
    // 32 characters, as many as the blank placeholder counts: a table name followed by more text.
    const std::string longName = "StandardDeviation" + std::string(15, 'x');
    // 17 letters and 15 x make 32, so the count equals the blank's value and a count check alone
    // would let the name through. It must still be refused, with nothing more registered.
    EXPECT_EQ(registerAsLoaded(longName)->xltype, xltypeErr);
    EXPECT_EQ(host::Registrations().size(), 1u);
    host::SetModuleName("");
}

TEST_F(LifecycleInside, CursorProcedureForwardsToThePreviousProcedureAndAnswersItsResult) {
    PreviousWindowProcedure = Previous;
    WindowResult answer = ExcelCursorProc(reinterpret_cast<WindowHandle>(1000), 0x000F, 20, 3);
    // The pointer is global; left set, it would send later window messages to the test's
    // procedure.
    PreviousWindowProcedure = nullptr;
    // 1000 + 15 + 20 + 3 = 1038; a dropped argument or a lost answer gives another sum.
    EXPECT_EQ(answer, 1000 + 0x000F + 20 + 3);
}
