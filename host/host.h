// The test host: plays Excel for tests and tools. It keeps an in-memory sheet, answers the add-in's
// calls into Excel (Excel4v) with a log of each, counts what it lends the add-in, loads the add-in by
// its exported names and follows Excel's result protocol (copy the result, then xlAutoFree).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "excel/xloper.h"
#include "platform/host_os.h"

namespace host {

// A value as the host sees it: a sheet cell, an array element, a decoded argument or a result.
struct Value {
    uint16_t type = xltypeNil;  // the type tag without the ownership flags
    uint16_t flags = 0;         // xlbitXLFree / xlbitDLLFree as they came
    double num = 0.0;
    std::string str;
    bool strCounted = true;  // count byte equals the text's true length (the bytes up to its zero)
    bool xbool = false;
    uint16_t err = 0;
    int16_t w = 0;
    uint16_t rows = 0;
    uint16_t columns = 0;
    std::vector<Value> elements;  // xltypeMulti, row after row
    std::vector<XLREF> refs;      // xltypeSRef (one) and xltypeRef rectangles
    uint32_t sheet = 1;           // xltypeRef
    bool uncalculated = false;    // a sheet cell not yet calculated
    bool nullRecord = false;      // a decoded argument that was a null pointer
};

Value Num(double number);
Value Str(const std::string& text);
Value Bool(bool logical);
Value Err(uint16_t code);
Value Int(int16_t integer);
Value Nil();
Value Missing();
Value Uncalculated();
Value SRef(int rowFirst, int rowLast, int colFirst, int colLast);
Value Ref(int rowFirst, int rowLast, int colFirst, int colLast, uint32_t sheet = 1);
Value Column(const std::vector<double>& numbers);  // array constant {a;b;c}
Value Row(const std::vector<double>& numbers);     // array constant {a,b,c}
Value Array(uint16_t rows, uint16_t columns, const std::vector<Value>& elements);
Value Tagged(uint16_t rawType);  // a record of any tag, its value all zero bytes

std::string Describe(const Value& value);

// The sheet. Rows and columns count from 0; a cell never set is empty.
void ClearSheet();
void SetCell(int row, int column, const Value& value, uint32_t sheet = 1);
void SetColumn(int column, int firstRow, const std::vector<double>& numbers, uint32_t sheet = 1);
Value GetCell(int row, int column, uint32_t sheet = 1);

// Argument records built from values; they live until ClearArguments (Call clears none).
XLOPER* Record(const Value& value);
void ClearArguments();

// Loading the add-in as Excel does. DefaultAddinPath is the add-in built beside the tests.
std::string DefaultAddinPath();
bool Load(const std::string& path, std::string* error = nullptr);
void Unload();
bool Loaded();
void* Symbol(const char* exportName);

struct Result {
    bool null = false;         // the function answered a null pointer
    uint16_t rawType = 0;      // the returned record's tag, flags included
    Value value;               // a copy of what the record held
    const XLOPER* record = nullptr;
    const XLOPER* elements = nullptr;  // element pointer of an array result
    bool autoFreed = false;            // xlAutoFree was called after copying
    bool missingExport = false;
};

// Calls an exported worksheet-style function (1, 2 or 4 XLOPER arguments, XLOPER result).
Result Call(const char* exportName, const std::vector<Value>& arguments);
Result CallRecords(const char* exportName, const std::vector<XLOPER*>& arguments);
// Calls an export that takes nothing and answers a 32-bit integer (xlAutoOpen, KelvaroAbout, ...).
int CallInt(const char* exportName, bool* found = nullptr);
WindowResult CallWindowProcedure(const char* exportName, WindowHandle window, uint32_t message, WordParam word,
                                 LongParam value, bool* found = nullptr);
// A dialog procedure answers a 32-bit boolean, narrower than a window result on 64-bit builds.
int32_t CallDialogProcedure(const char* exportName, WindowHandle window, uint32_t message, WordParam word,
                            LongParam value, bool* found = nullptr);
// Excel calls xlAutoFree after every result flagged xlbitDLLFree; a test may turn that off.
void SetAutoFree(bool enabled);
void AutoFree(const XLOPER* returned);

// What the add-in asked of Excel.
struct CallRecord {
    int function = 0;
    int count = 0;
    std::vector<Value> arguments;
    bool wantsResult = false;
    int returnCode = 0;
};
const std::vector<CallRecord>& Log();
void ClearLog();
int CountCalls(int function);
// Whether log entries keep a decoded copy of their arguments (on; Reset turns it back on). The
// benchmarks turn it off: decoding a long array costs far more than the call that passes it.
void SetLogArguments(bool keep);

// Memory the host lent the add-in (coerced arrays, strings) and has not had back through xlFree.
int OutstandingAllocations();
// Mistakes the add-in made against the protocol (freeing what it was not given, for one).
const std::vector<std::string>& ProtocolErrors();
void ClearProtocolErrors();

// The coercion `nth` from now (0 = the next) answers `returnCode` and fills nothing.
void FailCoercion(int nth, int returnCode);
void ClearCoercionFailures();
// The next call of `function` answers `returnCode` and fills nothing; it is logged like any other.
void FailNextCall(int function, int returnCode);

// Registration, names, menus and alerts as Excel would keep them.
struct Registration {
    std::vector<std::string> texts;  // module name, then the texts in the order given
    int count = 0;
    double id = 0;
};
const std::vector<Registration>& Registrations();
const std::vector<std::string>& DeletedNames();
struct Menu {
    std::string name;  // as given, accelerator mark included
    std::vector<std::vector<std::string>> rows;  // the description's rows below the first
};
std::vector<Menu>& MenuBar();  // bar 1, left to right
void ResetMenuBar();
struct Alert {
    std::string text;
    int type = 0;
};
const std::vector<Alert>& Alerts();
void SetModuleName(const std::string& name);  // what xlGetName answers; the add-in's path by default

// Everything back to a fresh host with the add-in still loaded.
void Reset();

}  // namespace host
