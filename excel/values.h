// The plain values the add-in's own entry points exchange with Excel outside the worksheet
// functions: counted texts, a text array for a menu, and what a look-up or coercion answered.
#pragma once

#include <cstdint>

#include "excel/xloper.h"

// Stores in the placeholder byte the low 8 bits of the count of bytes from the second up to the
// terminating zero (the rule ScratchStr applies to every text it hands over).
void SetCountByte(unsigned char* text);

// Marks a record as holding nothing. Done before a call that fills it, so that a call Excel
// refuses leaves nothing stale to read or to give back.
void SetNilValue(XLOPER* record);

bool IsErrorValue(const XLOPER* record);
bool IsIntegerValue(const XLOPER* record, int16_t value);

// The counted string a record holds, or null when it holds anything else (or is null itself).
const unsigned char* StringValue(const XLOPER* record);

// A string result that Excel only reads: the text stays the add-in's.
XLOPER* SetStringValue(XLOPER* record, unsigned char* text);

// `record` becomes a rows x columns array over `elements`, element k the text texts[k] with its
// count byte set.
void SetTextArray(XLOPER* record, XLOPER* elements, unsigned char* const* texts, uint16_t rows, uint16_t columns);
