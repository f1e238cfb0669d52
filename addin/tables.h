// What the add-in offers Excel: the registration table, the menu, the alerts and the names.
// Every text is a writable counted string stored behind a blank placeholder byte, which receives the
// text's length whenever the text is handed to Excel.
#pragma once

constexpr int FUNCTION_ROWS = 13;
constexpr int FUNCTION_TEXTS = 7;  // in the order xlfRegister takes them after the module name

enum FunctionText {
    TEXT_PROCEDURE,
    TEXT_TYPE,
    TEXT_FUNCTION,
    TEXT_ARGUMENTS,
    TEXT_MACRO_TYPE,
    TEXT_CATEGORY,
    TEXT_SHORTCUT,
};

extern unsigned char* const FunctionTable[FUNCTION_ROWS][FUNCTION_TEXTS];

constexpr int MENU_ROWS = 2;
constexpr int MENU_COLUMNS = 5;  // name, macro, shortcut key, status-bar text, help reference
extern unsigned char* const MenuTable[MENU_ROWS][MENU_COLUMNS];

constexpr int MENU_BAR = 1;                // the worksheet menu bar
extern unsigned char* const MenuName;      // the caption without its accelerator mark
extern unsigned char* const BeforeMenuName;  // the menu ours goes in front of

// Stored with its count byte already in place: Excel reads it as it is.
extern unsigned char AddInManagerName[];

constexpr int ALERT_BUFFER_BYTES = 256;
constexpr int ALERT_INFORMATION = 2;  // icon type of xlcAlert
extern unsigned char AboutAlertText[];
extern unsigned char AddedAlertText[];
extern unsigned char RemovedAlertText[];
