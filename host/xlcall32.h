// Our own XLCall32: the library whose Excel4v the add-in imports. It forwards every call to the
// handler the host installs.
#pragma once

#include "excel/xloper.h"
#include "platform/platform.h"

using Excel4vHandler = int(XLAPI*)(int function, XLOPER* result, int count, XLOPER** arguments);

extern "C" PLATFORM_IMPORT void XLCallSetHandler(Excel4vHandler handler);
