/*
 * Registers each row of FunctionTable with Excel and adds the add-in's menu on opening, and takes
 * the function names and the menu away again on closing. xlAutoRegister answers a request for one
 * function: it finds the row by its procedure text and runs the same RegisterRow that opening
 * uses. The module name is asked from Excel with xlGetName, used for the registrations, and handed
 * back with xlFree only after the last of them.
 */
#include "addin/lifecycle.h"

#include "addin/tables.h"
#include "excel/gateway.h"
#include "excel/results.h"
#include "excel/values.h"

namespace {

XLOPER openModuleName;
XLOPER openMenuLookUp;
XLOPER menuDescription;
XLOPER registerModuleName;
XLOPER registerResult;

constexpr int MENU_CELLS = MENU_ROWS * MENU_COLUMNS;

void RegisterRow(XLOPER* result, XLOPER* moduleName, unsigned char* const* texts) {
    // The count covers the module name and the seven texts, 8 arguments in all; a new text column
    // needs one more ScratchStr here.
    ExcelCall(xlfRegister, result, 1 + FUNCTION_TEXTS, moduleName, ScratchStr(texts[TEXT_PROCEDURE]),
              ScratchStr(texts[TEXT_TYPE]), ScratchStr(texts[TEXT_FUNCTION]), ScratchStr(texts[TEXT_ARGUMENTS]),
              ScratchStr(texts[TEXT_MACRO_TYPE]), ScratchStr(texts[TEXT_CATEGORY]), ScratchStr(texts[TEXT_SHORTCUT]));
}

// Both callers read an error value in lookUp as "no such menu". The record is set to nil first so
// that it holds no leftovers, which matters for the uninitialised local in xlAutoClose.
void LookUpMenu(XLOPER* lookUp) {
    SetNilValue(lookUp);
    ExcelCall(xlfGetBar, lookUp, 3, ScratchInt(MENU_BAR), ScratchStr(MenuName), ScratchInt(0));
}

// Excel copies the description, so the block lives only for the one call.
void AddMenu() {
    GlobalHandle block = PlatformGlobalAlloc(GMEM_MOVEABLE, MENU_CELLS * sizeof(XLOPER));
    if (!block) return;
    auto* cells = static_cast<XLOPER*>(PlatformGlobalLock(block));
    // A failed lock skips the menu but still reaches the free below.
    if (cells) {
        SetTextArray(&menuDescription, cells, &MenuTable[0][0], MENU_ROWS, MENU_COLUMNS);
        ExcelCall(xlfAddMenu, nullptr, 3, ScratchNum(MENU_BAR), &menuDescription, ScratchStr(BeforeMenuName));
        PlatformGlobalUnlock(block);
    }
    PlatformGlobalFree(block);
}

unsigned char FoldCase(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

}  // namespace

int CountedStrDiffers(const unsigned char* a, const unsigned char* b) {
    // The count bytes must agree first, which also keeps the loop inside both strings.
    if (a[0] != b[0]) return 1;
    // An int index can pass a count of 255; a byte index would wrap round to 0 instead.
    for (int i = 1; i <= a[0]; ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) return 1;
    }
    return 0;
}

extern "C" int XLAPI xlAutoOpen() {
    SetNilValue(&openModuleName);
    ExcelCall(xlGetName, &openModuleName, 0);
    for (int row = 0; row < FUNCTION_ROWS; ++row) RegisterRow(nullptr, &openModuleName, FunctionTable[row]);

    LookUpMenu(&openMenuLookUp);
    // The menu is added only when the look-up finds none, so opening twice does not put up a
    // second one.
    if (IsErrorValue(&openMenuLookUp)) AddMenu();

    ExcelCall(xlFree, nullptr, 2, &openMenuLookUp, &openModuleName);
    return 1;
}

extern "C" int XLAPI xlAutoClose() {
    for (int row = 0; row < FUNCTION_ROWS; ++row) {
        // A name with no value deletes it; the function itself stays registered.
        ExcelCall(xlfSetName, nullptr, 1, ScratchStr(FunctionTable[row][TEXT_FUNCTION]));
    }
    XLOPER lookUp;
    LookUpMenu(&lookUp);
    if (!IsErrorValue(&lookUp)) {
        ExcelCall(xlfDeleteMenu, nullptr, 2, ScratchNum(MENU_BAR), ScratchStr(MenuName));
        ExcelCall(xlFree, nullptr, 1, &lookUp);
    }
    return 1;
}

extern "C" XLOPER* XLAPI xlAutoRegister(XLOPER* name) {
    // Set beforehand, so both early returns answer #VALUE!.
    SetErrorResult(&registerResult, xlerrValue);
    // Read through any other kind of record, the bytes would be a number or a reference.
    const unsigned char* wanted = StringValue(name);
    if (!wanted) return &registerResult;

    int row = 0;
    for (; row < FUNCTION_ROWS; ++row) {
        unsigned char* procedure = FunctionTable[row][TEXT_PROCEDURE];
        SetCountByte(procedure);  // before the first xlAutoOpen it still holds the placeholder
        if (CountedStrDiffers(procedure, wanted) == 0) break;
    }
    // The loop ran out without a break: no row has that procedure.
    if (row == FUNCTION_ROWS) return &registerResult;

    SetNilValue(&registerModuleName);
    ExcelCall(xlGetName, &registerModuleName, 0);
    RegisterRow(&registerResult, &registerModuleName, FunctionTable[row]);
    ExcelCall(xlFree, nullptr, 1, &registerModuleName);
    return &registerResult;
}
