// The one road into Excel, and the arena that holds the temporary values of the next call.
#pragma once

#include <cstdint>

#include "excel/xloper.h"
#include "platform/platform.h"

// Excel's callback, exported by XLCall32 (ordinal 3 on Windows).
extern "C" int XLAPI Excel4v(int function, XLOPER* result, int count, XLOPER** arguments);

constexpr int32_t SCRATCH_BYTES = 1024;
constexpr int EXCEL_CALL_MAX_ARGUMENTS = 30;

// Calls Excel with `count` argument records (XLOPER*) and empties the arena, whatever Excel answers.
int ExcelCall(int function, XLOPER* result, int count, ...);

void* ScratchAlloc(int32_t bytes);
void ScratchReset();
XLOPER* ScratchNum(double value);
XLOPER* ScratchStr(unsigned char* text);  // text: placeholder byte, characters, terminating zero
XLOPER* ScratchInt(int16_t value);

// For tests of the arena itself.
int32_t ScratchFillLevel();
const unsigned char* ScratchArenaStart();
