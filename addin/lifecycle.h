// Opening, closing and registering the add-in.
#pragma once

#include "excel/xloper.h"
#include "platform/platform.h"

// 0 when the two counted strings hold the same text, ASCII letters compared without case; 1 otherwise.
int CountedStrDiffers(const unsigned char* a, const unsigned char* b);

extern "C" {
int XLAPI xlAutoOpen();
int XLAPI xlAutoClose();
XLOPER* XLAPI xlAutoRegister(XLOPER* name);
}
