// Argument records built from the fuzzer's bytes, with what the host will answer when the add-in
// coerces them, and a model of the add-in's argument readers over those answers. The byte layout is
// the same for reading (the fuzz targets) and writing (the seed corpus), through the constants here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "excel/xloper.h"
#include "host/host.h"
#include "tests/fuzz/fuzz_bytes.h"

namespace fuzz {

// ---- the byte layout ----

// An argument: one byte of kind, then what that kind needs. A byte below ARG_KIND_BASE is a number
// (the commonest argument); otherwise (byte - ARG_KIND_BASE) % ARG_KINDS is the kind.
enum ArgumentKind : uint8_t {
    ARG_NUMBER,      // number
    ARG_SREF,        // grid, placed on the current sheet
    ARG_REF,         // grid, placed on a sheet of its own
    ARG_ARRAY,       // grid
    ARG_TEXT,        // text
    ARG_BOOL,        // byte
    ARG_ERROR,       // error code
    ARG_INT,         // u16
    ARG_MISSING,
    ARG_NIL,
    ARG_RAW_TAG,     // u16 tag (flags included), then the contents its base type needs
    ARG_BROKEN_REF,  // byte: which way the reference is unusable
    ARG_NULL,        // a null pointer in place of a record
    ARG_KINDS,
};
constexpr uint8_t ARG_KIND_BASE = 64;

// A number: one byte of mode (modulo NUMBER_MODES), then its operand.
enum NumberMode : uint8_t {
    NUMBER_NOTABLE,      // byte: index into NotableNumbers()
    NUMBER_RAW,          // 8 bytes: any bit pattern
    NUMBER_SMALL,        // signed byte
    NUMBER_ROWS_PLUS,    // signed byte: the data's row count plus this
    NUMBER_FRACTION,     // signed byte / 100
    NUMBER_ROWS_SCALED,  // byte: the data's row count times this / 255, plus 0.5 for odd bytes
    NUMBER_SHORT,        // byte: 1 + (byte % 16) / 2, a short period
    NUMBER_MODES,
};

// A grid (references and arrays):
//   rows:    byte b < 232: b % 40; b < 250: u16 % 1024 follows; b < 254: u16 follows; else 65535 - (b & 1)
//   columns: byte c < 200: 1; c < 250: (c - 200) % 6; else a byte follows
//   for references only: first row (byte a < 128: a; else u16 follows), first column (byte)
//   explicit elements: count byte, placement byte (GridPlacement), then that many elements
//   filling the rest: mode byte (GridFill), u32 seed for the series modes
enum GridPlacement : uint8_t { PLACE_FIRST, PLACE_LAST, PLACE_SPREAD, PLACEMENTS };
enum GridFill : uint8_t { FILL_ODD_SERIES, FILL_WALK, FILL_REPEAT_LAST, FILL_CYCLE, FILLS };
constexpr uint8_t ROWS_BELOW_1024 = 232;
constexpr uint8_t ROWS_U16 = 250;
constexpr uint8_t COLUMNS_ONE = 0;
constexpr uint8_t COLUMNS_FEW = 200;  // + count (0 to 5)
constexpr uint8_t FIRST_ROW_U16 = 128;

// An element: byte e < 128 is a number; otherwise (e - 128) % ELEMENT_KINDS picks the kind.
enum ElementKind : uint8_t {
    ELEMENT_NUMBER,
    ELEMENT_TEXT,
    ELEMENT_BOOL,
    ELEMENT_ERROR,
    ELEMENT_NIL,
    ELEMENT_INT,
    ELEMENT_MISSING,
    ELEMENT_UNCALCULATED,  // a cell not yet calculated (an empty element inside an array)
    ELEMENT_RAW_TAG,       // u16 tag; the record's value bytes follow the base type's rules
    ELEMENT_KINDS,
};
constexpr uint8_t ELEMENT_KIND_BASE = 128;

// Faults, first in every input: a byte whose top bit arms them, then per low bit:
//   bit 0, bit 1: a failing coercion (byte: which coercion from now, byte: index into FailureCodes())
//   bit 2: a failing zero-filled allocation (byte: successes before it, modulo 8)
//   bit 3: a failing global allocation (byte: successes before it, modulo 2)
constexpr uint8_t FAULTS_ARMED = 0x80;
constexpr uint8_t FAULT_COERCION_1 = 0x01;
constexpr uint8_t FAULT_COERCION_2 = 0x02;
constexpr uint8_t FAULT_ZERO_ALLOC = 0x04;
constexpr uint8_t FAULT_GLOBAL_ALLOC = 0x08;

const std::vector<double>& NotableNumbers();
const std::vector<int>& FailureCodes();

// ---- reading ----

struct FaultPlan {
    int coercionAt[2] = {-1, -1};  // counted from the call's first coercion
    int coercionCode[2] = {0, 0};
    int zeroAllocAfter = -1;
    int globalAllocAfter = -1;
};

FaultPlan TakeFaults(ByteReader& bytes);
// Arms the plan in the host and the platform layer for the next call; Disarm clears what is left.
void ArmFaults(const FaultPlan& faults);
void DisarmFaults();
bool AllocationMayFail(const FaultPlan& faults);

// One argument as the add-in is handed it, and what coercing it to an array answers.
struct Argument {
    bool null = false;
    host::Value value;
    int coerceCode = xlretSuccess;
    uint16_t rows = 0;
    uint16_t columns = 0;
    std::vector<host::Value> cells;  // the coerced array's elements, row after row
};

// `position` (0 to 3) keeps each argument's cells apart from the others'; `dataRows` is what the
// number modes that follow the data measure against.
Argument TakeArgument(ByteReader& bytes, int position, int32_t dataRows);
double TakeNumber(ByteReader& bytes, int32_t dataRows);
std::string TakeText(ByteReader& bytes);
// The record handed to the add-in (null for ARG_NULL); it lives until host::ClearArguments.
XLOPER* RecordFor(const Argument& argument);
std::string Summary(const Argument& argument);

// ---- the readers' model ----

enum Outcome { OUTCOME_NULL, OUTCOME_BAD, OUTCOME_OK };
const char* OutcomeName(Outcome outcome);

// The coercions the add-in is expected to make, in order, and what the plan does to them.
struct Model {
    const FaultPlan* faults;
    int coercions = 0;  // coercions made so far
    int givenBack = 0;  // of them, the ones that succeeded and so are owed an xlFree
};

struct SeriesModel {
    Outcome outcome;
    std::vector<double> series;
};
struct ParameterModel {
    Outcome outcome;
    double value;
};

constexpr int32_t ANY_ROWS = -1;
SeriesModel ModelReadSeries(Model& model, const Argument& argument, int32_t requiredRows = ANY_ROWS);
ParameterModel ModelReadParameter(Model& model, const Argument& argument);

// ---- writing (the seed corpus) ----

void PutNoFaults(ByteWriter& out);
void PutKind(ByteWriter& out, ArgumentKind kind);
void PutNumber(ByteWriter& out, double value);         // as raw bits
void PutNotable(ByteWriter& out, size_t index);
void PutRowsPlus(ByteWriter& out, int delta);
// A one-column grid of numbers; explicit elements are written in full.
void PutColumn(ByteWriter& out, ArgumentKind kind, const std::vector<double>& numbers);
// A grid of `rows` x `columns` filled from a seeded series, with `explicitCount` given elements
// (written by the caller right after, each by PutElement*) placed as asked.
void PutGridHead(ByteWriter& out, ArgumentKind kind, uint16_t rows, uint8_t columns, uint16_t firstRow,
                 uint8_t explicitCount, GridPlacement placement);
// The same without the kind byte, as it follows an ARG_RAW_TAG tag.
void PutGridShape(ByteWriter& out, bool reference, uint16_t rows, uint8_t columns, uint16_t firstRow,
                  uint8_t explicitCount, GridPlacement placement);
void PutGridFill(ByteWriter& out, GridFill fill, uint32_t seed);
void PutElementNumber(ByteWriter& out, double value);
void PutElementKind(ByteWriter& out, ElementKind kind);  // for kinds that take nothing more
void PutText(ByteWriter& out, const std::string& text);

}  // namespace fuzz
