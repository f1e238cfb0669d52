// Placeholder until Lane's stochastics is built: every call is an unusable argument.
#include "excel/results.h"
#include "worksheet/worksheet.h"

extern "C" XLOPER* XLAPI LanesStochs(XLOPER*, XLOPER*, XLOPER*, XLOPER*) {
    return SetErrorResult(&StochResult, ERR_BAD_ARGS);
}
