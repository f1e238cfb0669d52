/*
 * Plays Excel's part for the add-in, so that its exports can be run from an ordinary program. Load
 * installs HandleExcel4v as the receiver of the add-in's calls and loads the module; Call encodes
 * Values into records, runs an export and decodes what comes back. Calls made by the add-in
 * meanwhile are dispatched by function number, answered from the sheet and menu bar kept here, and
 * logged. One HostState holds everything, including the memory lent to the add-in until it calls
 * xlFree. Breaches of the calling rules are collected as protocol errors and do not stop the run.
 */
#include "host/host.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>

#include "host/xlcall32.h"

#ifndef KELVARO_DEFAULT_ADDIN
// Used when the environment names no add-in; a build may define its own path.
#define KELVARO_DEFAULT_ADDIN "kelvaro.xll"
#endif

namespace host {

namespace {

// Bits that say who frees a record. They are masked off before a tag is compared with a type.
constexpr uint16_t OWNERSHIP_FLAGS = xlbitXLFree | xlbitDLLFree;
constexpr int MAX_ARGUMENTS = 30;

using Function1 = XLOPER*(XLAPI*)(XLOPER*);
using Function2 = XLOPER*(XLAPI*)(XLOPER*, XLOPER*);
using Function4 = XLOPER*(XLAPI*)(XLOPER*, XLOPER*, XLOPER*, XLOPER*);
using IntFunction = int(XLAPI*)();
using FreeFunction = void(XLAPI*)(XLOPER*);
using DialogProcedure = int32_t(XLAPI*)(WindowHandle, uint32_t, WordParam, LongParam);

// Memory lent to the add-in by one answer: an array with its strings, or one string.
struct Loan {
    // Sized once, before its address is handed out, because growing it would move the elements.
    std::vector<XLOPER> elements;
    // Appending to a deque leaves earlier buffers in place, so string pointers already written
    // into elements stay valid.
    std::deque<std::vector<unsigned char>> strings;
};

// Everything the host remembers between calls. The three record containers hold the arguments
// built by Record and are deques so that adding one leaves the addresses of the others unchanged.
struct HostState {
    // Sheet id, then (row, column), then value. A cell without an entry reads as empty.
    std::map<uint32_t, std::map<std::pair<int, int>, Value>> sheets;
    std::deque<XLOPER> records;
    std::deque<std::vector<XLOPER>> recordArrays;
    std::deque<std::vector<unsigned char>> recordBytes;

    void* module = nullptr;
    std::string modulePath;
    std::string moduleName;
    // Looked-up exports, with null kept for those not found. The addresses belong to the loaded
    // module and are dropped with it.
    std::map<std::string, void*> symbols;
    bool autoFree = true;

    std::vector<CallRecord> log;
    bool logArguments = true;
    // Keyed by the address the add-in sees in its record, which is what it hands back through
    // xlFree.
    std::map<const void*, std::unique_ptr<Loan>> loans;
    std::vector<std::string> protocolErrors;
    // Runs on through Reset. The keys of coercionFailures are positions in this count.
    long long coercions = 0;
    std::map<long long, int> coercionFailures;
    std::map<int, int> callFailures;  // function number -> return code of its next call

    std::vector<Registration> registrations;
    // A double because the id is answered as a number record.
    double nextRegistrationId = 1;
    std::vector<std::string> deletedNames;
    std::vector<Menu> menuBar;
    bool menuBarReady = false;
    std::vector<Alert> alerts;
};

HostState& State() {
    static HostState* state = new HostState;  // never destroyed: the add-in may call in while exiting
    return *state;
}

// ---- values and records ----

std::vector<unsigned char> CountedBytes(const std::string& text) {
    // The count is a single byte, so longer text is cut. 300 characters give a 257-byte buffer:
    // the count 255, 255 characters and a closing zero.
    size_t length = text.size() > 255 ? 255 : text.size();
    std::vector<unsigned char> bytes(length + 2, 0);
    bytes[0] = static_cast<unsigned char>(length);
    std::memcpy(bytes.data() + 1, text.data(), length);
    return bytes;
}

// Copies a record into a Value that owns its contents, so it can still be read after the add-in
// has freed or reused the record. The ownership flags are split from the type. The depth stops at
// one level: an array found inside an array keeps its rows and columns but its elements are not
// followed.
Value Decode(const XLOPER* record, int depth = 0) {
    Value value;
    if (!record) {
        value.type = 0;
        value.nullRecord = true;
        return value;
    }
    value.flags = record->xltype & OWNERSHIP_FLAGS;
    value.type = record->xltype & static_cast<uint16_t>(~OWNERSHIP_FLAGS);
    switch (value.type) {
        case xltypeNum: value.num = record->val.num; break;
        case xltypeStr: {
            const unsigned char* bytes = record->val.str;
            if (!bytes) break;
            size_t count = bytes[0];
            value.str.assign(reinterpret_cast<const char*>(bytes + 1), count);
            // True when the count matches the text exactly. For "abc", count 3 passes; count 2
            // fails because the byte after "ab" is not zero, and count 4 fails because a zero lies
            // inside the counted bytes.
            value.strCounted = std::memchr(bytes + 1, 0, count) == nullptr && bytes[count + 1] == 0;
            break;
        }
        case xltypeBool: value.xbool = record->val.xbool != 0; break;
        case xltypeErr: value.err = record->val.err; break;
        case xltypeInt: value.w = record->val.w; break;
        case xltypeSRef: value.refs.push_back(record->val.sref.ref); break;
        case xltypeRef:
            value.sheet = record->val.mref.idSheet;
            if (record->val.mref.lpmref) {
                for (uint16_t i = 0; i < record->val.mref.lpmref->count; ++i) {
                    value.refs.push_back(record->val.mref.lpmref->reftbl[i]);
                }
            }
            break;
        case xltypeMulti: {
            value.rows = record->val.array.rows;
            value.columns = record->val.array.columns;
            size_t count = static_cast<size_t>(value.rows) * value.columns;
            if (record->val.array.lparray && depth == 0) {
                value.elements.reserve(count);
                for (size_t i = 0; i < count; ++i) value.elements.push_back(Decode(&record->val.array.lparray[i], 1));
            }
            break;
        }
        default: break;
    }
    return value;
}

// Fills `record` from `value`, keeping whatever it points at in `strings` / `arrays`.
void Encode(const Value& value, XLOPER* record, std::deque<std::vector<unsigned char>>& strings,
            std::deque<std::vector<XLOPER>>* arrays) {
    // Clears the union and the padding too, so members not set below are zero.
    std::memset(record, 0, sizeof(XLOPER));
    record->xltype = value.type | value.flags;
    switch (value.type) {
        case xltypeNum: record->val.num = value.num; break;
        case xltypeStr:
            strings.push_back(CountedBytes(value.str));
            // The pointer is taken from the stored buffer, which must live as long as the record
            // does.
            record->val.str = strings.back().data();
            break;
        case xltypeBool: record->val.xbool = value.xbool ? 1 : 0; break;
        case xltypeErr: record->val.err = value.err; break;
        case xltypeInt: record->val.w = value.w; break;
        case xltypeSRef:
            record->val.sref.count = 1;
            if (!value.refs.empty()) record->val.sref.ref = value.refs[0];
            break;
        case xltypeRef: {
            size_t count = value.refs.size();
            // XLMREF already contains one rectangle, so only the others are added: three areas
            // need sizeof(XLMREF) plus 2 * 6 bytes.
            std::vector<unsigned char> bytes(sizeof(XLMREF) + (count ? count - 1 : 0) * sizeof(XLREF), 0);
            auto* mref = reinterpret_cast<XLMREF*>(bytes.data());
            mref->count = static_cast<uint16_t>(count);
            for (size_t i = 0; i < count; ++i) mref->reftbl[i] = value.refs[i];
            strings.push_back(std::move(bytes));
            record->val.mref.lpmref = reinterpret_cast<XLMREF*>(strings.back().data());
            record->val.mref.idSheet = value.sheet;
            break;
        }
        case xltypeMulti: {
            if (!arrays) break;  // arrays hold no arrays
            // The vector gets its full size at once, so the element addresses taken below do not
            // move.
            arrays->emplace_back(value.elements.size());
            std::vector<XLOPER>& elements = arrays->back();
            for (size_t i = 0; i < value.elements.size(); ++i) Encode(value.elements[i], &elements[i], strings, nullptr);
            record->val.array.lparray = elements.empty() ? nullptr : elements.data();
            record->val.array.rows = value.rows;
            record->val.array.columns = value.columns;
            break;
        }
        default: break;
    }
}

// Notes the breach and lets the call go on, so one run can gather several of them.
void ProtocolError(const std::string& message) {
    State().protocolErrors.push_back(message);
}

// Compares without regard to case and drops the ampersands from the menu's name alone. "F&ormat"
// thus matches "format", while a wanted name that itself contains an ampersand matches nothing.
bool SameMenuName(const std::string& menu, const std::string& wanted) {
    std::string bare;
    for (char c : menu) {
        // tolower is undefined for negative values, which a plain char may hold, hence the cast.
        if (c != '&') bare += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::string other;
    for (char c : wanted) other += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return bare == other;
}

// ---- coercion ----

// The values an argument stands for, as a grid; the answer is a return code.
int Gather(const Value& source, std::vector<Value>& grid, uint16_t& rows, uint16_t& columns) {
    grid.clear();
    if (source.type == xltypeSRef || source.type == xltypeRef) {
        // A reference made of several areas has no single rectangular grid, so it is refused.
        if (source.refs.size() != 1) return xlretFailed;
        const XLREF& ref = source.refs[0];
        if (ref.rwFirst > ref.rwLast || ref.colFirst > ref.colLast) return xlretFailed;
        // The short reference carries no sheet id and is read from sheet 1.
        uint32_t sheet = source.type == xltypeSRef ? 1 : source.sheet;
        rows = static_cast<uint16_t>(ref.rwLast - ref.rwFirst + 1);
        // Rows 0 to 65535 make 65536, which would wrap to 0 in the 16-bit count, so a full column
        // is refused.
        if (ref.rwLast - ref.rwFirst + 1 > 65535) return xlretFailed;
        columns = static_cast<uint16_t>(ref.colLast - ref.colFirst + 1);
        grid.reserve(static_cast<size_t>(rows) * columns);
        bool uncalculated = false;
        for (int r = ref.rwFirst; r <= ref.rwLast; ++r) {
            for (int c = ref.colFirst; c <= ref.colLast; ++c) {
                Value cell = GetCell(r, c, sheet);
                // One uncalculated cell decides the answer for the whole range.
                uncalculated = uncalculated || cell.uncalculated;
                grid.push_back(cell);
            }
        }
        return uncalculated ? xlretUncalced : xlretSuccess;
    }
    if (source.type == xltypeMulti) {
        rows = source.rows;
        columns = source.columns;
        grid = source.elements;
        // Also catches an array whose element pointer was null: Decode leaves it without elements
        // while its rows and columns say otherwise.
        if (grid.size() != static_cast<size_t>(rows) * columns) return xlretInvXloper;
        return xlretSuccess;
    }
    rows = 1;
    columns = 1;
    Value single = source;
    // An omitted argument is coerced as an empty cell would be.
    if (single.type == xltypeMissing) single = Nil();
    grid.push_back(single);
    return xlretSuccess;
}

// Accepts a text only when strtod uses up the whole of it: "12" passes and "12abc" does not. The
// empty text is refused up front, since strtod would stop at its terminating zero and it would
// pass as 0.
bool ParseNumber(const std::string& text, double* number) {
    if (text.empty()) return false;
    char* end = nullptr;
    *number = std::strtod(text.c_str(), &end);
    return end && *end == '\0';
}

// One value as a scalar of the wanted type; false when Excel could not convert it.
bool ToScalar(const Value& value, uint16_t wanted, Value* out) {
    if (value.type == xltypeErr) {
        *out = value;  // an error stays the error
        return true;
    }
    double number = 0.0;
    switch (value.type) {
        case xltypeNum: number = value.num; break;
        case xltypeInt: number = value.w; break;
        case xltypeBool: number = value.xbool ? 1.0 : 0.0; break;
        case xltypeNil: number = 0.0; break;
        case xltypeStr:
            // Text wanted as text is copied as it is; for the other types it must parse as a
            // number.
            if (wanted == xltypeStr) {
                *out = value;
                return true;
            }
            if (!ParseNumber(value.str, &number)) return false;
            break;
        default: return false;
    }
    switch (wanted) {
        case xltypeNum: *out = Num(number); return true;
        case xltypeBool: *out = Bool(number != 0.0); return true;
        case xltypeInt: {
            // Halves round away from zero, and the range is judged afterwards: 32767.4 becomes
            // 32767 and fits, 32767.5 becomes 32768 and is refused. The negated test refuses NaN
            // as well, before the cast.
            double rounded = std::round(number);
            if (!(rounded >= -32768.0 && rounded <= 32767.0)) return false;
            *out = Int(static_cast<int16_t>(rounded));
            return true;
        }
        case xltypeStr: {
            char text[64];
            // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is written as 0.3.
            std::snprintf(text, sizeof text, "%.15g", number);
            *out = Str(text);
            return true;
        }
        default: return false;
    }
}

// Writes a value into the add-in's record and keeps the memory behind it as a loan. Arrays and
// strings must come back through xlFree; other types fit in the record itself, so nothing is
// registered for them.
void Lend(XLOPER* result, const Value& value) {
    auto loan = std::make_unique<Loan>();
    const void* key = nullptr;
    if (value.type == xltypeMulti) {
        loan->elements.resize(value.elements.size());
        for (size_t i = 0; i < value.elements.size(); ++i) {
            Encode(value.elements[i], &loan->elements[i], loan->strings, nullptr);
        }
        std::memset(result, 0, sizeof(XLOPER));
        result->xltype = xltypeMulti;
        result->val.array.lparray = loan->elements.empty() ? nullptr : loan->elements.data();
        result->val.array.rows = value.rows;
        result->val.array.columns = value.columns;
        // An empty array has no element address to be known by. The loan's own address serves as
        // the key and goes into the record, so that xlFree can still find it.
        key = loan->elements.empty() ? static_cast<const void*>(loan.get()) : loan->elements.data();
        if (!result->val.array.lparray) result->val.array.lparray = reinterpret_cast<XLOPER*>(loan.get());
    } else if (value.type == xltypeStr) {
        Encode(value, result, loan->strings, nullptr);
        key = result->val.str;
    } else {
        Encode(value, result, loan->strings, nullptr);
        return;  // nothing lent
    }
    // Moving the pointer leaves the Loan where it is on the heap, so the addresses in the record
    // stay good.
    State().loans[key] = std::move(loan);
}

// An array of nothing but numbers lent as a copy straight from its record: the same bytes as the
// general road below (each element zeroed, then its tag and number), without decoding it.
bool LendNumberArray(const XLOPER* source, XLOPER* result) {
    if ((source->xltype & static_cast<uint16_t>(~OWNERSHIP_FLAGS)) != xltypeMulti) return false;
    const XLOPER* elements = source->val.array.lparray;
    const size_t count = static_cast<size_t>(source->val.array.rows) * source->val.array.columns;
    if (!elements || count == 0) return false;
    auto loan = std::make_unique<Loan>();
    loan->elements.resize(count);  // zeroed
    XLOPER* copy = loan->elements.data();
    for (size_t i = 0; i < count; ++i) {
        // The first element that is not a plain number ends the attempt. The partial copy dies
        // with `loan` and `result` has not been touched, so Coerce can start over on the general
        // road.
        if (elements[i].xltype != xltypeNum) return false;
        copy[i].val.num = elements[i].val.num;
        copy[i].xltype = xltypeNum;
    }
    std::memset(result, 0, sizeof(XLOPER));
    result->xltype = xltypeMulti;
    result->val.array.lparray = loan->elements.data();
    result->val.array.rows = source->val.array.rows;
    result->val.array.columns = source->val.array.columns;
    // std::move is only a cast here; `loan` is emptied by the assignment itself, after the key has
    // been read from it.
    State().loans[loan->elements.data()] = std::move(loan);
    return true;
}

// Answers xlCoerce. A planned failure comes first, then the quick copy of a number array, then the
// general road: Decode the source, Gather its grid, and lend either the whole grid or its first
// cell converted to the wanted type. Without a type record the target is an array.
int Coerce(XLOPER* sourceRecord, XLOPER* typeRecord, XLOPER* result) {
    HostState& state = State();
    // Each coercion that gets here takes a number, even one that is then refused. A failure
    // planned through FailNextCall is answered earlier and takes none.
    long long index = state.coercions++;
    auto failure = state.coercionFailures.find(index);
    if (failure != state.coercionFailures.end()) {
        int code = failure->second;
        // Erased so that it strikes once.
        state.coercionFailures.erase(failure);
        return code;
    }
    if (!sourceRecord || !result) return xlretInvXloper;
    uint16_t wanted = xltypeMulti;
    if (typeRecord) {
        Value type = Decode(typeRecord);
        if (type.type == xltypeInt) wanted = static_cast<uint16_t>(type.w);
        else if (type.type == xltypeNum) wanted = static_cast<uint16_t>(type.num);
        else return xlretInvXloper;
    }
    if (wanted == xltypeMulti && LendNumberArray(sourceRecord, result)) return xlretSuccess;
    Value source = Decode(sourceRecord);
    std::vector<Value> grid;
    uint16_t rows = 0, columns = 0;
    int code = Gather(source, grid, rows, columns);
    if (code != xlretSuccess) return code;

    if (wanted == xltypeMulti) {
        // Lent elements carry bare tags, because the add-in compares an element's whole tag with
        // xltypeNum.
        for (Value& cell : grid) {
            cell.uncalculated = false;
            cell.flags = 0;
        }
        Lend(result, Array(rows, columns, grid));
        return xlretSuccess;
    }
    if (grid.empty()) return xlretFailed;
    Value scalar;
    // A scalar is made from the top-left cell; the rest of the grid is ignored.
    if (!ToScalar(grid[0], wanted, &scalar)) return xlretFailed;
    Lend(result, scalar);
    return xlretSuccess;
}

// Ends a loan, found by the address inside the record, not by the record itself. A copy of the
// record therefore frees just as well, and numbers, errors and the like succeed with nothing to
// do.
int FreeRecord(XLOPER* record) {
    if (!record) return xlretInvXloper;
    uint16_t type = record->xltype & static_cast<uint16_t>(~OWNERSHIP_FLAGS);
    const void* key = nullptr;
    if (type == xltypeMulti) key = record->val.array.lparray;
    else if (type == xltypeStr) key = record->val.str;
    else return xlretSuccess;  // nothing of ours in it
    auto loan = State().loans.find(key);
    if (loan == State().loans.end()) {
        // A coerced empty array is keyed by its loan; anything else was never ours.
        ProtocolError("xlFree of memory the host did not lend (type " + std::to_string(type) + ")");
        return xlretFailed;
    }
    // Destroys the elements and strings of the loan, so pointers into them are dead from here on.
    State().loans.erase(loan);
    return xlretSuccess;
}

// ---- the rest of Excel's functions ----

std::vector<std::string> Texts(int count, XLOPER** arguments, int from) {
    // An argument that is no string is put in as its description, so each text keeps the position
    // of its argument.
    std::vector<std::string> texts;
    for (int i = from; i < count; ++i) {
        Value value = Decode(arguments[i]);
        if (value.type == xltypeStr && !value.strCounted) {
            ProtocolError("a counted string whose count byte is not its length: \"" + value.str + "\"");
        }
        texts.push_back(value.type == xltypeStr ? value.str : Describe(value));
    }
    return texts;
}

// Fills the bar on first use and then leaves it alone, so menus the add-in adds survive later
// calls. ResetMenuBar clears the flag to have it rebuilt.
void PrepareMenuBar() {
    HostState& state = State();
    if (state.menuBarReady) return;
    state.menuBarReady = true;
    state.menuBar.clear();
    for (const char* name : {"&File", "&Edit", "&View", "&Insert", "F&ormat", "&Tools", "&Data", "&Window", "&Help"}) {
        state.menuBar.push_back(Menu{name, {}});
    }
}

// Notes each attempt, accepted or not. It is accepted when there are at least four arguments and
// all of them are strings. A refusal shows in the result record as #VALUE! and in a registration
// without a new id, while the return code is success either way.
int Register(XLOPER* result, int count, XLOPER** arguments) {
    HostState& state = State();
    Registration registration;
    registration.count = count;
    registration.texts = Texts(count, arguments, 0);
    bool allTexts = count >= 4;
    // The null test stands before Decode's type test, so an argument passed as null counts as no
    // text.
    for (int i = 0; i < count; ++i) allTexts = allTexts && arguments[i] && Decode(arguments[i]).type == xltypeStr;
    if (result) {
        std::memset(result, 0, sizeof(XLOPER));
        if (allTexts) {
            registration.id = state.nextRegistrationId++;
            result->xltype = xltypeNum;
            result->val.num = registration.id;
        } else {
            result->xltype = xltypeErr;
            result->val.err = xlerrValue;
        }
    } else if (allTexts) {
        // An accepted registration uses up an id even when the add-in asks for no result.
        registration.id = state.nextRegistrationId++;
    }
    state.registrations.push_back(registration);
    return xlretSuccess;
}

// A null `result` means the add-in does not want the answer, so nothing is written.
void AnswerNumber(XLOPER* result, double number) {
    if (!result) return;
    std::memset(result, 0, sizeof(XLOPER));
    result->xltype = xltypeNum;
    result->val.num = number;
}

void AnswerError(XLOPER* result, uint16_t code) {
    if (!result) return;
    std::memset(result, 0, sizeof(XLOPER));
    result->xltype = xltypeErr;
    result->val.err = code;
}

// Finds a menu's position by name. A wrong bar or a name that is no text answers #VALUE!, an
// unknown menu #N/A, both with a successful return code, so the caller has to look at the record.
// The third argument must be there but is not read.
int GetBar(XLOPER* result, int count, XLOPER** arguments) {
    PrepareMenuBar();
    if (count != 3) return xlretInvCount;
    Value bar = Decode(arguments[0]);
    Value name = Decode(arguments[1]);
    double barNumber = bar.type == xltypeInt ? bar.w : bar.num;
    if (barNumber != 1 || name.type != xltypeStr) {
        AnswerError(result, xlerrValue);
        return xlretSuccess;
    }
    std::vector<Menu>& menus = State().menuBar;
    for (size_t i = 0; i < menus.size(); ++i) {
        if (SameMenuName(menus[i].name, name.str)) {
            // Positions count from 1: on the fresh bar "File" answers 1 and "Help" answers 9.
            AnswerNumber(result, static_cast<double>(i + 1));
            return xlretSuccess;
        }
    }
    AnswerError(result, xlerrNA);
    return xlretSuccess;
}

// Inserts a menu described by an array: the first element is its name, and each further row is one
// command. The rest of the first row is not read.
int AddMenu(XLOPER* result, int count, XLOPER** arguments) {
    PrepareMenuBar();
    if (count < 2) return xlretInvCount;
    Value description = Decode(arguments[1]);
    if (description.type != xltypeMulti || description.rows < 1 || description.columns < 1) {
        AnswerError(result, xlerrValue);
        return xlretSuccess;
    }
    for (const Value& element : description.elements) {
        if (element.type == xltypeStr && !element.strCounted) {
            ProtocolError("menu text whose count byte is not its length: \"" + element.str + "\"");
        }
    }
    Menu menu;
    menu.name = description.elements[0].str;
    for (uint16_t r = 1; r < description.rows; ++r) {
        std::vector<std::string> row;
        for (uint16_t c = 0; c < description.columns; ++c) {
            // Elements lie row after row: in a four-column description, row 2, column 1 is element
            // 2 * 4 + 1 = 9.
            const Value& element = description.elements[static_cast<size_t>(r) * description.columns + c];
            row.push_back(element.type == xltypeStr ? element.str : Describe(element));
        }
        menu.rows.push_back(row);
    }
    std::vector<Menu>& menus = State().menuBar;
    // The end of the bar is the place when no menu to stand before is given, or none matches.
    // Before "Help" on the fresh bar, position is 8 and the answer 9.
    size_t position = menus.size();
    if (count >= 3) {
        Value before = Decode(arguments[2]);
        for (size_t i = 0; i < menus.size(); ++i) {
            if (before.type == xltypeStr && SameMenuName(menus[i].name, before.str)) {
                position = i;
                break;
            }
        }
    }
    menus.insert(menus.begin() + static_cast<long>(position), menu);
    AnswerNumber(result, static_cast<double>(position + 1));
    return xlretSuccess;
}

// Removes the first menu of that name. A menu given by number, or one not on the bar, answers
// #VALUE!.
int DeleteMenu(XLOPER* result, int count, XLOPER** arguments) {
    PrepareMenuBar();
    if (count != 2) return xlretInvCount;
    Value name = Decode(arguments[1]);
    std::vector<Menu>& menus = State().menuBar;
    for (size_t i = 0; i < menus.size(); ++i) {
        if (name.type == xltypeStr && SameMenuName(menus[i].name, name.str)) {
            menus.erase(menus.begin() + static_cast<long>(i));
            AnswerNumber(result, 1);
            // Returning at once matters, because the erase has shifted the menus that follow.
            return xlretSuccess;
        }
    }
    AnswerError(result, xlerrValue);
    return xlretSuccess;
}

// Menu names given to the menu functions must be counted like every other text.
void CheckCountedArguments(const CallRecord& entry) {
    // Works on the decoded copies in the log entry, so it has something to check only while
    // arguments are being logged.
    for (const Value& argument : entry.arguments) {
        if (argument.type == xltypeStr && !argument.strCounted) {
            ProtocolError("a counted string whose count byte is not its length: \"" + argument.str + "\"");
        }
    }
}

// Receives each call the add-in makes to Excel. After the count check it decodes the arguments for
// the log, lets a planned failure pre-empt the call, and otherwise dispatches on the function
// number. A call with an impossible count is turned away before it is logged; the others are
// logged with their return code.
int XLAPI HandleExcel4v(int function, XLOPER* result, int count, XLOPER** arguments) {
    HostState& state = State();
    if (count < 0 || count > MAX_ARGUMENTS || (count > 0 && !arguments)) return xlretInvCount;
    CallRecord entry;
    entry.function = function;
    entry.count = count;
    entry.wantsResult = result != nullptr;
    if (state.logArguments) {
        // Done before the dispatch, because xlFree may release the very memory these arguments
        // point at.
        for (int i = 0; i < count; ++i) entry.arguments.push_back(Decode(arguments[i]));
    }

    // A planned failure answers instead of the function: nothing is run and `result` stays as the
    // add-in left it, as with a call Excel refuses.
    auto failure = state.callFailures.find(function);
    if (failure != state.callFailures.end()) {
        entry.returnCode = failure->second;
        state.callFailures.erase(failure);
        state.log.push_back(std::move(entry));
        // Read back from the log because `entry` has been moved from.
        return state.log.back().returnCode;
    }
    if (function == xlfGetBar || function == xlfAddMenu || function == xlfDeleteMenu) CheckCountedArguments(entry);

    int code = xlretSuccess;
    switch (function) {
        case xlCoerce:
            code = count == 2 || count == 1 ? Coerce(arguments[0], count == 2 ? arguments[1] : nullptr, result)
                                            : xlretInvCount;
            break;
        case xlFree:
            // Goes on after a failure, so one bad record does not keep the others from being
            // freed.
            for (int i = 0; i < count; ++i) {
                if (FreeRecord(arguments[i]) != xlretSuccess) code = xlretFailed;
            }
            break;
        case xlGetName:
            // The name is lent, so the add-in has to give it back with xlFree.
            if (result) Lend(result, Str(state.moduleName.empty() ? state.modulePath : state.moduleName));
            break;
        case xlfRegister: code = Register(result, count, arguments); break;
        case xlfSetName: {
            std::vector<std::string> texts = Texts(count, arguments, 0);
            // A name given without a value is a deletion. Other forms are answered alike but not
            // noted here.
            if (count == 1 && !texts.empty()) state.deletedNames.push_back(texts[0]);
            AnswerNumber(result, 1);
            break;
        }
        case xlfGetBar: code = GetBar(result, count, arguments); break;
        case xlfAddMenu: code = AddMenu(result, count, arguments); break;
        case xlfDeleteMenu: code = DeleteMenu(result, count, arguments); break;
        case xlcAlert: {
            std::vector<std::string> texts = Texts(count, arguments, 0);
            Alert alert;
            alert.text = texts.empty() ? "" : texts[0];
            if (count >= 2) {
                Value type = Decode(arguments[1]);
                alert.type = type.type == xltypeInt ? type.w : static_cast<int>(type.num);
            }
            state.alerts.push_back(alert);
            AnswerNumber(result, 1);
            break;
        }
        default: code = xlretInvXlfn; break;
    }
    entry.returnCode = code;
    state.log.push_back(std::move(entry));
    return code;
}

// Narrows to the field widths of XLREF. Rows must lie in 0 to 65535 and columns in 0 to 255;
// column 256 would become 0.
XLREF Rect(int rowFirst, int rowLast, int colFirst, int colLast) {
    XLREF ref;
    ref.rwFirst = static_cast<uint16_t>(rowFirst);
    ref.rwLast = static_cast<uint16_t>(rowLast);
    ref.colFirst = static_cast<uint8_t>(colFirst);
    ref.colLast = static_cast<uint8_t>(colLast);
    return ref;
}

}  // namespace

// ---- public: values ----

Value Num(double number) {
    Value value;
    value.type = xltypeNum;
    value.num = number;
    return value;
}

Value Str(const std::string& text) {
    Value value;
    value.type = xltypeStr;
    value.str = text;
    return value;
}

Value Bool(bool logical) {
    Value value;
    value.type = xltypeBool;
    value.xbool = logical;
    return value;
}

Value Err(uint16_t code) {
    Value value;
    value.type = xltypeErr;
    value.err = code;
    return value;
}

Value Int(int16_t integer) {
    Value value;
    value.type = xltypeInt;
    value.w = integer;
    return value;
}

// An empty cell is a default-constructed Value, which is also what GetCell answers for a cell that
// was not set.
Value Nil() {
    return Value{};
}

Value Missing() {
    Value value;
    value.type = xltypeMissing;
    return value;
}

// The flag has no place in an XLOPER and Encode drops it. It takes effect on a cell that Gather
// reaches through a reference, not on a value passed directly.
Value Uncalculated() {
    Value value;
    value.uncalculated = true;
    return value;
}

// Both ends are included: SRef(0, 9, 2, 2) covers ten rows of one column.
Value SRef(int rowFirst, int rowLast, int colFirst, int colLast) {
    Value value;
    value.type = xltypeSRef;
    value.refs.push_back(Rect(rowFirst, rowLast, colFirst, colLast));
    return value;
}

Value Ref(int rowFirst, int rowLast, int colFirst, int colLast, uint32_t sheet) {
    Value value;
    value.type = xltypeRef;
    value.sheet = sheet;
    value.refs.push_back(Rect(rowFirst, rowLast, colFirst, colLast));
    return value;
}

// `elements` must hold rows * columns values, row after row, because readers of the encoded record
// go by its rows and columns and not by the size of this vector.
Value Array(uint16_t rows, uint16_t columns, const std::vector<Value>& elements) {
    Value value;
    value.type = xltypeMulti;
    value.rows = rows;
    value.columns = columns;
    value.elements = elements;
    return value;
}

// The row count is 16 bits wide, so at most 65535 numbers fit.
Value Column(const std::vector<double>& numbers) {
    std::vector<Value> elements;
    for (double number : numbers) elements.push_back(Num(number));
    return Array(static_cast<uint16_t>(numbers.size()), 1, elements);
}

Value Row(const std::vector<double>& numbers) {
    std::vector<Value> elements;
    for (double number : numbers) elements.push_back(Num(number));
    return Array(1, static_cast<uint16_t>(numbers.size()), elements);
}

// Takes a raw tag as it is. For a tag Encode does not know, the body of the record stays zero.
Value Tagged(uint16_t rawType) {
    Value value;
    value.type = rawType;
    return value;
}

std::string Describe(const Value& value) {
    char text[64];
    if (value.nullRecord) return "(null)";
    switch (value.type) {
        // Seventeen significant digits tell two different doubles apart.
        case xltypeNum: std::snprintf(text, sizeof text, "%.17g", value.num); return text;
        case xltypeStr: return "\"" + value.str + "\"";
        case xltypeBool: return value.xbool ? "TRUE" : "FALSE";
        case xltypeErr: std::snprintf(text, sizeof text, "#ERR%u", value.err); return text;
        case xltypeInt: std::snprintf(text, sizeof text, "int %d", value.w); return text;
        case xltypeNil: return value.uncalculated ? "(uncalculated)" : "(empty)";
        case xltypeMissing: return "(missing)";
        case xltypeSRef: return "(sref)";
        case xltypeRef: return "(ref)";
        case xltypeMulti: {
            std::string all = "{";
            for (size_t i = 0; i < value.elements.size(); ++i) {
                // A semicolon starts a new row and a comma a new column: a 2 x 2 array of 1 to 4
                // reads {1,2;3,4}.
                if (i) all += (value.columns && i % value.columns == 0) ? ";" : ",";
                all += Describe(value.elements[i]);
            }
            return all + "}";
        }
        default: std::snprintf(text, sizeof text, "(type 0x%x)", value.type); return text;
    }
}

// ---- public: the sheet ----

void ClearSheet() {
    State().sheets.clear();
}

void SetCell(int row, int column, const Value& value, uint32_t sheet) {
    State().sheets[sheet][{row, column}] = value;
}

void SetColumn(int column, int firstRow, const std::vector<double>& numbers, uint32_t sheet) {
    for (size_t i = 0; i < numbers.size(); ++i) SetCell(firstRow + static_cast<int>(i), column, Num(numbers[i]), sheet);
}

// Looks up with find, since operator[] would create an entry for each cell merely read.
Value GetCell(int row, int column, uint32_t sheet) {
    auto& sheets = State().sheets;
    auto found = sheets.find(sheet);
    if (found == sheets.end()) return Nil();
    auto cell = found->second.find({row, column});
    return cell == found->second.end() ? Nil() : cell->second;
}

// Builds an argument record that stays valid, with the memory it points at, until ClearArguments
// or Reset.
XLOPER* Record(const Value& value) {
    HostState& state = State();
    state.records.emplace_back();
    XLOPER* record = &state.records.back();
    Encode(value, record, state.recordBytes, &state.recordArrays);
    return record;
}

// Pointers handed out by Record are dead after this.
void ClearArguments() {
    HostState& state = State();
    state.records.clear();
    state.recordArrays.clear();
    state.recordBytes.clear();
}

// ---- public: loading and calling ----

std::string DefaultAddinPath() {
    const char* configured = std::getenv("KELVARO_XLL");
    // A variable that is set but empty counts as not set.
    return configured && *configured ? configured : KELVARO_DEFAULT_ADDIN;
}

// Replaces the loaded add-in. The old module is unloaded first, so after a failed load none is
// loaded.
bool Load(const std::string& path, std::string* error) {
    HostState& state = State();
    Unload();
    // Installed before the module is loaded, so that a call made during loading already finds its
    // handler.
    XLCallSetHandler(&HandleExcel4v);
    std::string why;
    state.module = PlatformLoadModule(path.c_str(), &why);
    if (!state.module) {
        if (error) *error = why.empty() ? "cannot load " + path : why;
        return false;
    }
    state.modulePath = path;
    PlatformWatchModule(state.module);
    return true;
}

void Unload() {
    HostState& state = State();
    if (state.module) PlatformFreeModule(state.module);
    state.module = nullptr;
    // The cached addresses point into the module just freed and would be wrong for the next one.
    state.symbols.clear();
}

bool Loaded() {
    return State().module != nullptr;
}

// Remembers the answer for each name, a failed look-up included, so repeated calls do not search
// the module again.
void* Symbol(const char* exportName) {
    HostState& state = State();
    auto found = state.symbols.find(exportName);
    if (found != state.symbols.end()) return found->second;
    void* symbol = PlatformModuleSymbol(state.module, exportName);
    state.symbols[exportName] = symbol;
    return symbol;
}

void SetAutoFree(bool enabled) {
    State().autoFree = enabled;
}

void AutoFree(const XLOPER* returned) {
    auto free = reinterpret_cast<FreeFunction>(Symbol("xlAutoFree"));
    if (free) free(const_cast<XLOPER*>(returned));
}

// Calls an export on ready-made records, then decodes the answer before having the add-in free it.
// A null answer and an unknown export are reported in the result, not by an exception.
Result CallRecords(const char* exportName, const std::vector<XLOPER*>& arguments) {
    Result result;
    void* symbol = Symbol(exportName);
    if (!symbol) {
        result.missingExport = true;
        ProtocolError(std::string("no export named ") + exportName);
        return result;
    }
    XLOPER* returned = nullptr;
    // The export must be called through a type with its true number of parameters, so each
    // supported count has its own.
    switch (arguments.size()) {
        case 1: returned = reinterpret_cast<Function1>(symbol)(arguments[0]); break;
        case 2: returned = reinterpret_cast<Function2>(symbol)(arguments[0], arguments[1]); break;
        case 4:
            returned = reinterpret_cast<Function4>(symbol)(arguments[0], arguments[1], arguments[2], arguments[3]);
            break;
        default: ProtocolError("no worksheet function takes that many arguments"); return result;
    }
    result.record = returned;
    if (!returned) {
        result.null = true;
        return result;
    }
    result.rawType = returned->xltype;
    // Must come before AutoFree, which releases the array being read here. After that,
    // result.elements is an address to compare, not to read through.
    result.value = Decode(returned);
    if ((returned->xltype & ~OWNERSHIP_FLAGS) == xltypeMulti) result.elements = returned->val.array.lparray;
    // As Excel does, xlAutoFree is called only for a result flagged as the add-in's own memory.
    // SetAutoFree(false) leaves that to the caller.
    if ((returned->xltype & xlbitDLLFree) && State().autoFree) {
        AutoFree(returned);
        result.autoFreed = true;
    }
    return result;
}

// The records stay in the host after the call. A long loop should build them once with Record and
// use CallRecords, or clear them now and then.
Result Call(const char* exportName, const std::vector<Value>& arguments) {
    std::vector<XLOPER*> records;
    for (const Value& argument : arguments) records.push_back(Record(argument));
    return CallRecords(exportName, records);
}

// An export not found answers 0 like one that returns 0; `found` tells the two apart.
int CallInt(const char* exportName, bool* found) {
    auto function = reinterpret_cast<IntFunction>(Symbol(exportName));
    if (found) *found = function != nullptr;
    return function ? function() : 0;
}

WindowResult CallWindowProcedure(const char* exportName, WindowHandle window, uint32_t message, WordParam word,
                                 LongParam value, bool* found) {
    auto procedure = reinterpret_cast<WindowProcedure>(Symbol(exportName));
    if (found) *found = procedure != nullptr;
    return procedure ? procedure(window, message, word, value) : 0;
}

int32_t CallDialogProcedure(const char* exportName, WindowHandle window, uint32_t message, WordParam word,
                            LongParam value, bool* found) {
    auto procedure = reinterpret_cast<DialogProcedure>(Symbol(exportName));
    if (found) *found = procedure != nullptr;
    return procedure ? procedure(window, message, word, value) : 0;
}

// ---- public: what the add-in asked ----

const std::vector<CallRecord>& Log() {
    return State().log;
}

void SetLogArguments(bool keep) {
    State().logArguments = keep;
}

void ClearLog() {
    State().log.clear();
}

// Counts logged calls, including those that failed.
int CountCalls(int function) {
    int count = 0;
    for (const CallRecord& entry : State().log) count += entry.function == function;
    return count;
}

// A coerced array or string that has not yet gone through xlFree counts as one; the number returns
// to its old level when the add-in gives back what it took.
int OutstandingAllocations() {
    return static_cast<int>(State().loans.size());
}

const std::vector<std::string>& ProtocolErrors() {
    return State().protocolErrors;
}

void ClearProtocolErrors() {
    State().protocolErrors.clear();
}

// `nth` counts from 0, starting at the next coercion: after five coercions, nth 0 strikes index 5,
// the sixth.
void FailCoercion(int nth, int returnCode) {
    HostState& state = State();
    state.coercionFailures[state.coercions + nth] = returnCode;
}

void ClearCoercionFailures() {
    State().coercionFailures.clear();
}

// Strikes the next call of that function and is then used up. A second plan for the same function
// replaces the first.
void FailNextCall(int function, int returnCode) {
    State().callFailures[function] = returnCode;
}

const std::vector<Registration>& Registrations() {
    return State().registrations;
}

const std::vector<std::string>& DeletedNames() {
    return State().deletedNames;
}

// Hands out the live bar, filled first if need be, so a caller can change it.
std::vector<Menu>& MenuBar() {
    PrepareMenuBar();
    return State().menuBar;
}

void ResetMenuBar() {
    State().menuBarReady = false;
    PrepareMenuBar();
}

const std::vector<Alert>& Alerts() {
    return State().alerts;
}

// An empty name makes xlGetName answer the path given to Load.
void SetModuleName(const std::string& name) {
    State().moduleName = name;
}

// Returns sheet, arguments, logs, plans and menu bar to their starting state. The loaded module,
// its name and outstanding loans are kept, so OutstandingAllocations still counts memory lent
// before. The coercion count runs on too, which does no harm because FailCoercion counts from its
// current value.
void Reset() {
    HostState& state = State();
    ClearSheet();
    ClearArguments();
    state.log.clear();
    state.protocolErrors.clear();
    state.coercionFailures.clear();
    state.callFailures.clear();
    state.registrations.clear();
    state.nextRegistrationId = 1;
    state.deletedNames.clear();
    state.alerts.clear();
    state.autoFree = true;
    state.logArguments = true;
    ResetMenuBar();
}

}  // namespace host
