// The About command, the Add-in Manager's alerts and its name for the add-in.
#pragma once

#include "excel/xloper.h"
#include "platform/platform.h"

extern "C" {
int XLAPI KelvaroAbout();
int XLAPI xlAutoAdd();
int XLAPI xlAutoRemove();
XLOPER* XLAPI xlAddInManagerInfo(XLOPER* action);
}
