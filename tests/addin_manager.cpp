// The About command, the Add-in Manager's alerts and name, and the two window procedures.
#include <string>
#include <vector>

#include "tests/support.h"

using namespace host;

namespace {

using Manager = HostTest;

const std::string NOTICE = "Copyright (c) Kelvaro contributors";

// An arbitrary value that is only passed along and compared. The tests check that it comes back
// unchanged in the recorded calls.
WindowHandle const WINDOW = reinterpret_cast<WindowHandle>(0x5150);
// Stands for a message that neither procedure handles itself.
constexpr uint32_t WM_PAINT = 0x000F;

}  // namespace

TEST_F(Manager, AlertsShowTheirTextWithTheInformationIconEveryTime) {
    const struct {
        const char* entry;
        std::string text;
    } cases[] = {
        {"KelvaroAbout", "Kelvaro Version 7.0\n\n" + NOTICE},
        {"xlAutoAdd", "Kelvaro successfully added\nVersion 7.0\n\n" + NOTICE},
        {"xlAutoRemove", "Kelvaro successfully removed\nVersion 7.0\n\n" + NOTICE},
    };
    for (const auto& c : cases) {
        // Starts each entry point with no alerts recorded. There is no reset between its two runs,
        // so the second alert must repeat the first one's text in full, with nothing left over or
        // added.
        Reset();
        for (int time = 0; time < 2; ++time) {
            bool found = false;
            EXPECT_EQ(CallInt(c.entry, &found), 1) << c.entry;
            EXPECT_TRUE(found) << c.entry;
        }
        ASSERT_EQ(Alerts().size(), 2u) << c.entry;
        for (const Alert& alert : Alerts()) {
            EXPECT_EQ(alert.text, c.text) << c.entry;
            EXPECT_EQ(alert.type, 2) << c.entry;
        }
        // Two runs leave exactly two calls, so an alert is all that each entry point asks of
        // Excel.
        ASSERT_EQ(Log().size(), 2u);
        EXPECT_EQ(Log()[0].function, xlcAlert);
        EXPECT_EQ(Log()[0].arguments[1].type, xltypeInt);
    }
}

// The add-in leaves the conversion of the action to Excel by coercing it to an integer. That is
// why the text "1" counts as action one, while "name", which has no integer value, ends in #VALUE!
// like any other action.
TEST_F(Manager, TheManagerIsGivenTheNameForActionOneOnly) {
    const struct {
        Value action;
        bool named;
    } cases[] = {
        {Num(1), true}, {Int(1), true}, {Str("1"), true},
        {Num(2), false}, {Int(0), false}, {Str("name"), false}, {Err(xlerrNA), false}, {Missing(), false},
    };
    for (const auto& c : cases) {
        ClearLog();
        Result result = Call("xlAddInManagerInfo", {c.action});
        ASSERT_EQ(Log().size(), 1u);
        EXPECT_EQ(Log()[0].function, xlCoerce);
        EXPECT_EQ(Log()[0].arguments[1].w, static_cast<int16_t>(xltypeInt));
        if (!c.named) {
            EXPECT_TRUE(ErrorIs(result, xlerrValue)) << Describe(c.action);
            continue;
        }
        ASSERT_FALSE(result.null);
        EXPECT_EQ(result.rawType, xltypeStr) << "read by Excel, not freed";
        EXPECT_EQ(result.value.str, "Kelvaro");
        EXPECT_TRUE(result.value.strCounted);
        // The string starts with its length in one byte, and "Kelvaro" has 7 letters.
        EXPECT_EQ(result.record->val.str[0], 7);
    }
}

TEST_F(Manager, ACoercionExcelRefusesIsNeverTakenForActionOne) {
    for (int code : {xlretFailed, xlretUncalced, xlretInvXloper}) {
        // A successful call first, so that a 1 has just been coerced. If the add-in ignored the
        // return code of the next call, that old value could pass for the answer.
        ASSERT_EQ(Call("xlAddInManagerInfo", {Num(1)}).rawType, xltypeStr);
        FailCoercion(0, code);
        EXPECT_TRUE(ErrorIs(Call("xlAddInManagerInfo", {Num(1)}), xlerrValue)) << "return code " << code;
    }
}

// Only the low 16 bits of the message and of the command word decide. With 0x00050000 added, IDOK
// still ends the dialog, and WM_CLOSE with a high bit set is still a close. Closing does not end
// the dialog directly: it posts the IDCANCEL command, which the procedure then answers with 1 and
// no further call.
TEST_F(Manager, DialogProcedureAnswersItsMessages) {
    const struct {
        uint32_t message;
        WordParam word;
        int32_t answer;
        std::vector<UiCall> calls;
    } cases[] = {
        {WM_PAINT, 0, 0, {}},
        {WM_COMMAND, IDCANCEL, 1, {}},
        {WM_COMMAND, IDOK, 1, {UiCall{"EndDialog", WINDOW, 0, 0, 0, {}, nullptr}}},
        {WM_COMMAND, 0x00050000 | IDOK, 1, {UiCall{"EndDialog", WINDOW, 0, 0, 0, {}, nullptr}}},
        {WM_CLOSE, 0, 1, {UiCall{"PostMessageA", WINDOW, WM_COMMAND, IDCANCEL, 0, {}, nullptr}}},
        {0x00010000 | WM_CLOSE, 0, 1, {UiCall{"PostMessageA", WINDOW, WM_COMMAND, IDCANCEL, 0, {}, nullptr}}},
        {WM_INITDIALOG, 0, 1, {UiCall{"SetDlgItemTextA", WINDOW, 0, 104, 0, "", nullptr}}},
    };
    for (const auto& c : cases) {
        PlatformClearUiCalls();
        bool found = false;
        EXPECT_EQ(CallDialogProcedure("DIALOGMsgProc", WINDOW, c.message, c.word, 77, &found), c.answer)
            << "message 0x" << std::hex << c.message;
        EXPECT_TRUE(found);
        std::vector<UiCall> calls = PlatformUiCalls();
        // The sizes must agree before the loop indexes both lists. For the cases with an empty
        // list this is the whole check: the message caused no window call.
        ASSERT_EQ(calls.size(), c.calls.size()) << "message 0x" << std::hex << c.message;
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].name, c.calls[i].name);
            EXPECT_EQ(calls[i].window, WINDOW);
            EXPECT_EQ(calls[i].message, c.calls[i].message);
            EXPECT_EQ(calls[i].word, c.calls[i].word);
            EXPECT_EQ(calls[i].value, c.calls[i].value);
            EXPECT_EQ(calls[i].text, c.calls[i].text);
        }
    }
}

TEST_F(Manager, CursorProcedureSetsTheArrowAndForwardsEverythingElse) {
    // The second value has bits set above the low 16, which must not keep the message from being
    // recognised.
    for (uint32_t message : {WM_SETCURSOR, 0x00030000 | WM_SETCURSOR}) {
        PlatformClearUiCalls();
        EXPECT_EQ(CallWindowProcedure("ExcelCursorProc", WINDOW, message, 1, 2), 0);
        std::vector<UiCall> calls = PlatformUiCalls();
        // Exactly these two calls, loading and then setting, leave no room for a CallWindowProcA.
        ASSERT_EQ(calls.size(), 2u) << "never forwarded";
        EXPECT_EQ(calls[0].name, "LoadCursorA");
        EXPECT_EQ(calls[0].pointer, nullptr) << "the system's cursor, no instance";
        EXPECT_EQ(calls[0].word, static_cast<WordParam>(IDC_ARROW));
        EXPECT_EQ(calls[1].name, "SetCursor");
        EXPECT_NE(calls[1].pointer, nullptr);
    }

    // Any other message goes on with its window, word and value untouched. The values 7 and -9
    // differ, so swapped parameters would show. No previous procedure has been stored here, hence
    // the null pointer.
    PlatformClearUiCalls();
    EXPECT_EQ(CallWindowProcedure("ExcelCursorProc", WINDOW, WM_PAINT, 7, -9), 0) << "no previous procedure";
    std::vector<UiCall> calls = PlatformUiCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "CallWindowProcA");
    EXPECT_EQ(calls[0].window, WINDOW);
    EXPECT_EQ(calls[0].message, WM_PAINT);
    EXPECT_EQ(calls[0].word, 7u);
    EXPECT_EQ(calls[0].value, -9);
    EXPECT_EQ(calls[0].pointer, nullptr);
}
