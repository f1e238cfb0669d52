/*
 * Turns the fuzzer's bytes into a fault plan and argument records, and predicts how the add-in's
 * readers will answer them. A grid is decoded once and used twice: its cells go onto the host's
 * sheets or into an array value, and a plain copy with the expected coercion code stays in the
 * Argument for the model. The model functions count coercions, so they must run in the order in
 * which the add-in reads its arguments. The writing half emits the same layout, so a change to the
 * reading order must be made in both.
 */
#include "tests/fuzz/fuzz_arguments.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/host_os.h"
#include "tests/random_series.h"

namespace fuzz {

namespace {

// Masked off a tag to find its base type and kept apart in the value's flags; RawType joins the
// two again.
constexpr uint16_t OWNERSHIP_FLAGS = xlbitXLFree | xlbitDLLFree;
constexpr int BAND_COLUMNS = 64;          // each argument's references stay within its own columns
constexpr uint32_t REF_SHEET_BASE = 100;  // xltypeRef arguments each get a sheet of their own
constexpr size_t MAX_CELLS = 2 * 65535;   // a grid's size, so that one input stays quick

double FromBits(uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

const uint16_t ERROR_CODES[] = {xlerrNull, xlerrDiv0, xlerrValue, xlerrRef, xlerrName, xlerrNum, xlerrNA};

uint16_t TakeErrorCode(ByteReader& bytes) {
    uint8_t choice = TakeByte(bytes);
    // 200 of the 256 choices give a listed code, so 9 gives index 9 % 7 = 2, xlerrValue. The rest
    // take any 16-bit code, listed or not.
    if (choice < 200) return ERROR_CODES[choice % (sizeof ERROR_CODES / sizeof ERROR_CODES[0])];
    return TakeU16(bytes);
}

// Compares the whole tag, so a reference with an ownership bit set does not match. The model
// passes the raw type and rejects such a record; Summary passes the bare type and still describes
// it as a grid.
bool IsGridType(uint16_t type) {
    return type == xltypeSRef || type == xltypeRef || type == xltypeMulti;
}

// A record of any tag; its value follows the base type so that every pointer in it is sound.
host::Value TakeTagged(ByteReader& bytes, uint16_t tag, int32_t dataRows) {
    host::Value value = host::Tagged(static_cast<uint16_t>(tag & ~OWNERSHIP_FLAGS));
    value.flags = tag & OWNERSHIP_FLAGS;
    switch (value.type) {
        case xltypeNum: value.num = TakeNumber(bytes, dataRows); break;
        case xltypeStr: value.str = TakeText(bytes); break;
        case xltypeBool: value.xbool = (TakeByte(bytes) & 1) != 0; break;
        case xltypeErr: value.err = TakeErrorCode(bytes); break;
        case xltypeInt: value.w = static_cast<int16_t>(TakeU16(bytes)); break;
        default: break;  // other tags keep all-zero value bytes (an xltypeRef gets an empty list)
    }
    return value;
}

// Bytes below 128 give a number, which is also what an exhausted input decodes to. Above that the
// remainder picks the kind: 135 gives (135 - 128) % 9 = 7, an uncalculated cell.
host::Value TakeElement(ByteReader& bytes, int32_t dataRows, bool inReference) {
    uint8_t choice = TakeByte(bytes);
    if (choice < ELEMENT_KIND_BASE) return host::Num(TakeNumber(bytes, dataRows));
    switch ((choice - ELEMENT_KIND_BASE) % ELEMENT_KINDS) {
        case ELEMENT_NUMBER: return host::Num(TakeNumber(bytes, dataRows));
        case ELEMENT_TEXT: return host::Str(TakeText(bytes));
        case ELEMENT_BOOL: return host::Bool((TakeByte(bytes) & 1) != 0);
        case ELEMENT_ERROR: return host::Err(TakeErrorCode(bytes));
        case ELEMENT_NIL: return host::Nil();
        case ELEMENT_INT: return host::Int(static_cast<int16_t>(TakeU16(bytes)));
        case ELEMENT_MISSING: return host::Missing();
        case ELEMENT_UNCALCULATED: return inReference ? host::Uncalculated() : host::Nil();
        // A grid tag here gets no nested cells, unlike a top-level raw tag, which TakeArgument
        // sends through GridArgument.
        default: return TakeTagged(bytes, TakeU16(bytes), dataRows);
    }
}

struct Grid {
    uint16_t rows = 0;
    uint16_t columns = 0;
    uint16_t firstRow = 0;
    uint8_t firstColumn = 0;  // within the argument's band
    std::vector<host::Value> cells;
};

// The reads run in the layout's order: shape, position for references, explicit elements, then the
// fill. The result holds exactly rows x columns cells, row after row, which GridArgument's
// indexing relies on.
Grid TakeGrid(ByteReader& bytes, bool reference, int32_t dataRows) {
    Grid grid;
    uint8_t rowsChoice = TakeByte(bytes);
    // A choice of 45 gives 45 % 40 = 5 rows; 254 and 255 give 65535 and 65534, the sizes at the
    // upper edge of the 16-bit count.
    uint32_t rows = rowsChoice < ROWS_BELOW_1024 ? rowsChoice % 40u
                    : rowsChoice < ROWS_U16          ? TakeU16(bytes) % 1024u
                    : rowsChoice < 254               ? TakeU16(bytes)
                                                     : 65535u - (rowsChoice & 1u);
    uint8_t columnsChoice = TakeByte(bytes);
    uint32_t columns = columnsChoice < COLUMNS_FEW ? 1u
                       : columnsChoice < 250      ? (columnsChoice - COLUMNS_FEW) % 6u
                                                  : TakeByte(bytes);
    // A reference names its last row and column inclusively, so it needs at least one of each, and
    // it may not spill out of its band. An array may keep zero rows or columns.
    if (reference) {
        if (rows < 1) rows = 1;
        if (columns < 1) columns = 1;
        if (columns > BAND_COLUMNS) columns = BAND_COLUMNS;
    }
    // Rows give way, not columns: 65535 x 6 is cut to 131070 / 6 = 21845 rows, while 65535 x 2
    // just fits. The test for zero columns prevents a division by zero.
    if (columns > 0 && rows * columns > MAX_CELLS) rows = static_cast<uint32_t>(MAX_CELLS / columns);
    grid.rows = static_cast<uint16_t>(rows);
    grid.columns = static_cast<uint16_t>(columns);
    if (reference) {
        uint8_t rowChoice = TakeByte(bytes);
        uint32_t firstRow = rowChoice < FIRST_ROW_U16 ? rowChoice : TakeU16(bytes);
        // Keeps the last row at 65535 or above it on the sheet; with 65535 rows the first row can
        // only be 0 or 1. As rows is at least 1 here, the result still fits 16 bits.
        if (firstRow > 65536u - rows) firstRow = 65536u - rows;
        grid.firstRow = static_cast<uint16_t>(firstRow);
        // The modulus leaves room for the width: 6 columns may start at 0 to 58, and 64 columns
        // only at 0.
        grid.firstColumn = static_cast<uint8_t>(TakeByte(bytes) % (BAND_COLUMNS - columns + 1));
    }

    const size_t total = static_cast<size_t>(rows) * columns;
    size_t explicitCount = TakeByte(bytes);
    const uint8_t placement = TakeByte(bytes) % PLACEMENTS;
    std::vector<host::Value> given;
    // Elements beyond the grid's size are still read, so that the fill byte is found where the
    // layout puts it. The count is cut down only afterwards.
    for (size_t i = 0; i < explicitCount; ++i) given.push_back(TakeElement(bytes, dataRows, reference));
    if (explicitCount > total) explicitCount = total;

    const uint8_t fill = TakeByte(bytes) % FILLS;
    grid.cells.reserve(total);
    if (fill == FILL_ODD_SERIES || fill == FILL_WALK) {
        // The seed is present only for the two series fills; reading it for the others would shift
        // whatever follows.
        uint32_t seed = TakeU32(bytes);
        std::vector<double> series = fill == FILL_ODD_SERIES ? RandomSeries(seed, static_cast<int32_t>(total))
                                                             : RandomWalk(seed, static_cast<int32_t>(total));
        for (double number : series) grid.cells.push_back(host::Num(number));
    } else {
        for (size_t i = 0; i < total; ++i) {
            // With elements given, the fill repeats the last one or cycles through them all. With
            // none, repeating gives zeros and cycling gives empty cells.
            if (given.empty()) grid.cells.push_back(fill == FILL_REPEAT_LAST ? host::Num(0.0) : host::Nil());
            else grid.cells.push_back(fill == FILL_REPEAT_LAST ? given.back() : given[i % given.size()]);
        }
    }
    for (size_t i = 0; i < explicitCount; ++i) {
        // For 10 cells and 3 elements, spreading picks 0, 3 and 6, and placing last picks 7, 8 and
        // 9. The count is at most the total here, so the positions are distinct and in range; a
        // count of zero skips the loop and its division.
        size_t at = placement == PLACE_FIRST ? i : placement == PLACE_LAST ? total - explicitCount + i : i * total / explicitCount;
        grid.cells[at] = given[i];
    }
    return grid;
}

// What the host's coercion of a grid answers: the cells as plain values, or uncalculated.
void SetCoercedGrid(Argument& argument, const Grid& grid, bool reference) {
    argument.rows = grid.rows;
    argument.columns = grid.columns;
    argument.cells = grid.cells;
    bool uncalculated = false;
    for (host::Value& cell : argument.cells) {
        // One uncalculated cell makes the whole coercion answer xlretUncalced. The mark must be
        // read before the next line clears it; only this copy is cleaned, not the cells
        // GridArgument put on the sheet.
        uncalculated = uncalculated || (reference && cell.uncalculated);
        cell.uncalculated = false;
        cell.flags = 0;
    }
    argument.coerceCode = uncalculated ? xlretUncalced : xlretSuccess;
}

// Builds the record and the expected answer from the same grid, so the two cannot drift apart.
// Cells written to the host's sheet stay there until it is cleared, which EndInput does.
Argument GridArgument(ByteReader& bytes, uint16_t type, int position, int32_t dataRows) {
    Argument argument;
    const bool reference = type != xltypeMulti;
    Grid grid = TakeGrid(bytes, reference, dataRows);
    if (!reference) {
        argument.value = host::Array(grid.rows, grid.columns, grid.cells);
    } else {
        // Position 2 with a first column of 5 starts at 2 * 64 + 5 = 133. Positions 0 to 3
        // therefore cover columns 0 to 255 without overlap, which matters because xltypeSRef
        // arguments share sheet 1.
        const int firstColumn = position * BAND_COLUMNS + grid.firstColumn;
        const uint32_t sheet = type == xltypeSRef ? 1 : REF_SHEET_BASE + static_cast<uint32_t>(position);
        for (uint16_t r = 0; r < grid.rows; ++r) {
            for (uint16_t c = 0; c < grid.columns; ++c) {
                const host::Value& cell = grid.cells[static_cast<size_t>(r) * grid.columns + c];
                // An empty cell is skipped only when it carries neither ownership bits nor the
                // uncalculated mark; either would be lost by leaving it out.
                if (cell.type == xltypeNil && cell.flags == 0 && !cell.uncalculated) continue;  // empty already
                host::SetCell(grid.firstRow + r, firstColumn + c, cell, sheet);
            }
        }
        const int lastRow = grid.firstRow + grid.rows - 1;
        const int lastColumn = firstColumn + grid.columns - 1;
        argument.value = type == xltypeSRef ? host::SRef(grid.firstRow, lastRow, firstColumn, lastColumn)
                                            : host::Ref(grid.firstRow, lastRow, firstColumn, lastColumn, sheet);
    }
    SetCoercedGrid(argument, grid, reference);
    return argument;
}

// References the host cannot coerce: no rectangle, two of them, or one turned inside out.
Argument BrokenReference(ByteReader& bytes, int position) {
    Argument argument;
    // The column after this one is used as a first column below, which gives a reference whose
    // left edge lies right of its right edge.
    const int column = position * BAND_COLUMNS + 1;
    const uint32_t sheet = REF_SHEET_BASE + static_cast<uint32_t>(position);
    switch (TakeByte(bytes) % 4) {
        case 0:
            argument.value = host::Ref(0, 0, column, column, sheet);
            // Building a normal reference first and then emptying its list leaves the xltypeRef
            // tag over zero rectangles.
            argument.value.refs.clear();
            break;
        case 1:
            argument.value = host::Ref(0, 2, column, column, sheet);
            argument.value.refs.push_back(host::Ref(4, 6, column, column, sheet).refs[0]);
            break;
        case 2: argument.value = host::SRef(5, 2, column, column); break;
        default: argument.value = host::Ref(0, 3, column + 1, column, sheet); break;
    }
    // Rows, columns and cells stay at zero and empty, so the model has to look at the code before
    // the contents.
    argument.coerceCode = xlretFailed;
    return argument;
}

// Each call counts one coercion, numbered from 0, whether or not it succeeds. With coercionAt {-1,
// 1} the second coercion gets the planned code, which overrides the argument's own; -1 matches no
// index.
int NextCoercionCode(Model& model, const Argument& argument) {
    const int index = model.coercions++;
    for (int i = 1; i >= 0; --i) {
        if (model.faults->coercionAt[i] == index) return model.faults->coercionCode[i];
    }
    return argument.coerceCode;
}

uint16_t RawType(const Argument& argument) {
    return static_cast<uint16_t>(argument.value.type | argument.value.flags);
}

}  // namespace

// Inputs store a position in this list, so inserting or reordering entries changes what existing
// inputs mean. The entries built with FromBits are NaNs that differ in their bits.
const std::vector<double>& NotableNumbers() {
    static const std::vector<double> numbers = {
        0.0, -0.0, 1.0, 2.0, 3.0, 4.0, 0.5, 0.99, 1.9, 2.9, 2.999, 3.9, -0.5, -0.7, -1.0, -2.5, 0.35, -0.01, 1.01,
        0.9999999999999999, 1.0000000000000002, -999.0, -999.0000001, 999.0, 65535.0, 65536.0, 32767.0, 32768.0,
        -32769.0, 2147483647.0, 2147483648.0, -2147483648.0, -2147483649.0, 4294967296.0, 9.2233720368547758e18,
        1e50, -1e50, 2e50, 1e300, -1e300, std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
        std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), FromBits(0x7ff8000000000000ULL), FromBits(0xfff8000000000000ULL),
        FromBits(0x7ff0000000000001ULL), FromBits(0x7ff8dead0000beefULL), 0.1, 0.2, 0.30000000000000004, 100.0,
    };
    return numbers;
}

// xlretUncalced stands twice, so it comes up for two of the ten remainders; it is the one code the
// model turns into a null result. Success is not listed, so a planned fault always replaces the
// answer with a failure.
const std::vector<int>& FailureCodes() {
    static const std::vector<int> codes = {
        xlretUncalced, xlretUncalced, xlretFailed, xlretAbort, xlretInvXlfn, xlretInvCount, xlretInvXloper,
        xlretStackOvfl, 3, -1,
    };
    return codes;
}

FaultPlan TakeFaults(ByteReader& bytes) {
    FaultPlan plan;
    const uint8_t flags = TakeByte(bytes);
    // Without the top bit no further byte is read, so a fault-free input spends one byte here.
    if (!(flags & FAULTS_ARMED)) return plan;
    const uint8_t coercionBits[] = {FAULT_COERCION_1, FAULT_COERCION_2};
    for (int i = 0; i < 2; ++i) {
        if (!(flags & coercionBits[i])) continue;
        // Operands follow in bit order, present only for the bits set. The bytes 0x85, 1, 2, 3
        // make the second coercion fail with xlretFailed and let three zero-filled allocations
        // succeed before one fails.
        plan.coercionAt[i] = TakeByte(bytes) % 6;
        plan.coercionCode[i] = FailureCodes()[TakeByte(bytes) % FailureCodes().size()];
    }
    if (plan.coercionAt[0] == plan.coercionAt[1]) plan.coercionAt[0] = -1;  // the later one stands
    if (flags & FAULT_ZERO_ALLOC) plan.zeroAllocAfter = TakeByte(bytes) % 8;
    if (flags & FAULT_GLOBAL_ALLOC) plan.globalAllocAfter = TakeByte(bytes) % 2;
    return plan;
}

void ArmFaults(const FaultPlan& faults) {
    for (int i = 0; i < 2; ++i) {
        if (faults.coercionAt[i] >= 0) host::FailCoercion(faults.coercionAt[i], faults.coercionCode[i]);
    }
    // Passed on even when it is -1, the value DisarmFaults uses, so a count left from an earlier
    // plan does not survive.
    PlatformFailZeroAllocAfter(faults.zeroAllocAfter);
    PlatformFailGlobalAllocAfter(faults.globalAllocAfter);
}

void DisarmFaults() {
    host::ClearCoercionFailures();
    PlatformFailZeroAllocAfter(-1);
    PlatformFailGlobalAllocAfter(-1);
}

// Coercion faults are left out on purpose of the answer: CheckCall uses it to accept a memory
// error and fewer coercions than modelled, and the model already accounts for failing coercions.
bool AllocationMayFail(const FaultPlan& faults) {
    return faults.zeroAllocAfter >= 0 || faults.globalAllocAfter >= 0;
}

double TakeNumber(ByteReader& bytes, int32_t dataRows) {
    switch (TakeByte(bytes) % NUMBER_MODES) {
        case NUMBER_NOTABLE: return NotableNumbers()[TakeByte(bytes) % NotableNumbers().size()];
        case NUMBER_RAW: return TakeRawDouble(bytes);
        case NUMBER_SMALL: return static_cast<int8_t>(TakeByte(bytes));
        // The byte is signed: with 100 data rows, 0xFE reads as -2 and gives 98. This aims at the
        // edges of the row count.
        case NUMBER_ROWS_PLUS: return static_cast<double>(dataRows + static_cast<int8_t>(TakeByte(bytes)));
        case NUMBER_FRACTION: return static_cast<int8_t>(TakeByte(bytes)) / 100.0;
        case NUMBER_SHORT: return 1.0 + (TakeByte(bytes) % 16) / 2.0;
        default: {
            const uint8_t scale = TakeByte(bytes);
            // With 100 data rows, a scale of 51 gives floor(20.0) + 0.5 = 20.5, and 255 gives
            // 100.5, just past the data.
            return std::floor(static_cast<double>(dataRows) * scale / 255.0) + ((scale & 1) ? 0.5 : 0.0);
        }
    }
}

std::string TakeText(ByteReader& bytes) {
    const size_t length = TakeByte(bytes);
    std::string text;
    // Stops at the end of the input instead of padding with zeros, so a length of 200 with 5 bytes
    // left gives 5 characters.
    for (size_t i = 0; i < length && bytes.at < bytes.size; ++i) text.push_back(static_cast<char>(TakeByte(bytes)));
    return text;
}

Argument TakeArgument(ByteReader& bytes, int position, int32_t dataRows) {
    Argument argument;
    const uint8_t kind = TakeByte(bytes);
    // Bytes below 64 are numbers; 75 gives (75 - 64) % 13 = 11, a broken reference.
    switch (kind < ARG_KIND_BASE ? ARG_NUMBER : (kind - ARG_KIND_BASE) % ARG_KINDS) {
        case ARG_NUMBER: argument.value = host::Num(TakeNumber(bytes, dataRows)); break;
        case ARG_SREF: return GridArgument(bytes, xltypeSRef, position, dataRows);
        case ARG_REF: return GridArgument(bytes, xltypeRef, position, dataRows);
        case ARG_ARRAY: return GridArgument(bytes, xltypeMulti, position, dataRows);
        case ARG_TEXT: argument.value = host::Str(TakeText(bytes)); break;
        case ARG_BOOL: argument.value = host::Bool((TakeByte(bytes) & 1) != 0); break;
        case ARG_ERROR: argument.value = host::Err(TakeErrorCode(bytes)); break;
        case ARG_INT: argument.value = host::Int(static_cast<int16_t>(TakeU16(bytes))); break;
        case ARG_MISSING: argument.value = host::Missing(); break;
        case ARG_NIL: argument.value = host::Nil(); break;
        case ARG_RAW_TAG: {
            const uint16_t tag = TakeU16(bytes);
            const uint16_t base = static_cast<uint16_t>(tag & ~OWNERSHIP_FLAGS);
            if (IsGridType(base)) {
                argument = GridArgument(bytes, base, position, dataRows);
                // Set after GridArgument, which replaces the whole argument. A nonzero value makes
                // the raw type differ from the grid types, so the model rejects the argument
                // without counting a coercion.
                argument.value.flags = tag & OWNERSHIP_FLAGS;
                return argument;
            }
            argument.value = TakeTagged(bytes, tag, dataRows);
            break;
        }
        case ARG_BROKEN_REF: return BrokenReference(bytes, position);
        default: argument.null = true; return argument;
    }
    // A scalar: the worksheet readers never coerce one; what the host would answer is its own.
    argument.rows = 1;
    argument.columns = 1;
    argument.cells = {argument.value};
    return argument;
}

XLOPER* RecordFor(const Argument& argument) {
    return argument.null ? nullptr : host::Record(argument.value);
}

std::string Summary(const Argument& argument) {
    if (argument.null) return "(null pointer)";
    char text[96];
    const uint16_t type = RawType(argument);
    if (IsGridType(argument.value.type)) {
        std::snprintf(text, sizeof text, "tag 0x%x, %u x %u, coerces with %d", type, argument.rows, argument.columns,
                      argument.coerceCode);
        std::string summary = text;
        // Only small grids are spelled out; a large one can hold 131070 cells.
        if (argument.cells.size() <= 12) summary += " " + host::Describe(host::Array(argument.rows, argument.columns, argument.cells));
        return summary;
    }
    std::snprintf(text, sizeof text, "tag 0x%x ", type);
    return text + host::Describe(argument.value);
}

const char* OutcomeName(Outcome outcome) {
    switch (outcome) {
        case OUTCOME_NULL: return "null";
        case OUTCOME_BAD: return "ERR_BAD_ARGS";
        default: return "array";
    }
}

SeriesModel ModelReadSeries(Model& model, const Argument& argument, int32_t requiredRows) {
    // Rejected before NextCoercionCode, so the coercion count does not move and later planned
    // faults still line up.
    if (argument.null || !IsGridType(RawType(argument))) return {OUTCOME_BAD, {}};
    const int code = NextCoercionCode(model, argument);
    if (code == xlretUncalced) return {OUTCOME_NULL, {}};
    if (code != xlretSuccess) return {OUTCOME_BAD, {}};
    // Counted before the shape is checked: a coerced array must be given back even when its
    // contents are then refused.
    ++model.givenBack;
    if (argument.columns != 1 || argument.rows < 1 || (requiredRows != ANY_ROWS && argument.rows != requiredRows)) {
        return {OUTCOME_BAD, {}};
    }
    SeriesModel read{OUTCOME_OK, {}};
    for (const host::Value& cell : argument.cells) {
        // A single cell of another type refuses the whole series, an integer or an empty cell
        // included.
        if (cell.type != xltypeNum) return {OUTCOME_BAD, {}};
        read.series.push_back(cell.num);
    }
    return read;
}

ParameterModel ModelReadParameter(Model& model, const Argument& argument) {
    if (argument.null) return {OUTCOME_BAD, 0.0};
    const uint16_t type = RawType(argument);
    // A plain number is used directly and costs no coercion. The raw type is compared, so a number
    // carrying an ownership bit falls through to the bad outcome.
    if (type == xltypeNum) return {OUTCOME_OK, argument.value.num};
    if (!IsGridType(type)) return {OUTCOME_BAD, 0.0};
    const int code = NextCoercionCode(model, argument);
    if (code == xlretUncalced) return {OUTCOME_NULL, 0.0};
    if (code != xlretSuccess) return {OUTCOME_BAD, 0.0};
    ++model.givenBack;
    // The size test comes first, so that the first cell is looked at only when there is one.
    if (argument.rows != 1 || argument.columns != 1 || argument.cells[0].type != xltypeNum) return {OUTCOME_BAD, 0.0};
    return {OUTCOME_OK, argument.cells[0].num};
}

// ---- writing ----

void PutNoFaults(ByteWriter& out) {
    PutByte(out, 0);
}

void PutKind(ByteWriter& out, ArgumentKind kind) {
    PutByte(out, ARG_KIND_BASE + kind);
}

void PutNumber(ByteWriter& out, double value) {
    PutByte(out, NUMBER_RAW);
    PutRawDouble(out, value);
}

void PutNotable(ByteWriter& out, size_t index) {
    PutByte(out, NUMBER_NOTABLE);
    // The index must fit one byte and lie within NotableNumbers(), or the reader wraps it to
    // another entry.
    PutByte(out, static_cast<unsigned>(index));
}

void PutRowsPlus(ByteWriter& out, int delta) {
    PutByte(out, NUMBER_ROWS_PLUS);
    // The delta must lie between -128 and 127; -1 is written as 0xFF and read back as -1.
    PutByte(out, static_cast<uint8_t>(static_cast<int8_t>(delta)));
}

void PutGridHead(ByteWriter& out, ArgumentKind kind, uint16_t rows, uint8_t columns, uint16_t firstRow,
                 uint8_t explicitCount, GridPlacement placement) {
    PutKind(out, kind);
    PutGridShape(out, kind != ARG_ARRAY, rows, columns, firstRow, explicitCount, placement);
}

void PutGridShape(ByteWriter& out, bool reference, uint16_t rows, uint8_t columns, uint16_t firstRow,
                  uint8_t explicitCount, GridPlacement placement) {
    // Picks the shortest form that TakeGrid reads back unchanged: 5 rows is the byte 5, while 500
    // rows is 232 followed by the 16-bit 500.
    if (rows < 40) {
        PutByte(out, rows);
    } else {
        PutByte(out, rows < 1024 ? ROWS_BELOW_1024 : ROWS_U16);
        PutU16(out, rows);
    }
    if (columns == 1) {
        PutByte(out, COLUMNS_ONE);
    } else if (columns < 6) {
        // Three columns become 203, which reads back as (203 - 200) % 6 = 3; zero columns become
        // 200.
        PutByte(out, COLUMNS_FEW + columns);
    } else {
        PutByte(out, 250);
        PutByte(out, columns);
    }
    if (reference) {
        if (firstRow < FIRST_ROW_U16) {
            PutByte(out, firstRow);
        } else {
            PutByte(out, FIRST_ROW_U16);
            PutU16(out, firstRow);
        }
        // The first column within the band. Arrays have no position bytes, so writing it for them
        // would be taken as the element count.
        PutByte(out, 0);
    }
    PutByte(out, explicitCount);
    PutByte(out, placement);
}

void PutGridFill(ByteWriter& out, GridFill fill, uint32_t seed) {
    PutByte(out, fill);
    if (fill == FILL_ODD_SERIES || fill == FILL_WALK) PutU32(out, seed);
}

void PutElementNumber(ByteWriter& out, double value) {
    PutByte(out, 0);  // below ELEMENT_KIND_BASE: a number
    PutNumber(out, value);
}

void PutElementKind(ByteWriter& out, ElementKind kind) {
    PutByte(out, ELEMENT_KIND_BASE + kind);
}

void PutColumn(ByteWriter& out, ArgumentKind kind, const std::vector<double>& numbers) {
    // The count is one byte, so a column holds at most 255 numbers. It equals the row count, so
    // the fill that follows has nothing left to set, but its byte must still be there. An empty
    // list for a reference reads back as one cell of 0.0.
    PutGridHead(out, kind, static_cast<uint16_t>(numbers.size()), 1, 0, static_cast<uint8_t>(numbers.size()),
                PLACE_FIRST);
    for (double number : numbers) PutElementNumber(out, number);
    PutGridFill(out, FILL_REPEAT_LAST, 0);
}

void PutText(ByteWriter& out, const std::string& text) {
    // The length is one byte, so the text must be at most 255 characters long.
    PutByte(out, static_cast<unsigned>(text.size()));
    for (char c : text) PutByte(out, static_cast<unsigned char>(c));
}

}  // namespace fuzz
