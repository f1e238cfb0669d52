/*
 * Keeps one handler pointer for the whole library; XLCallSetHandler must run before Excel4v can do
 * any work.
 */
#include "host/xlcall32.h"

#include "excel/gateway.h"

namespace {

Excel4vHandler installedHandler = nullptr;

}  // namespace

extern "C" PLATFORM_IMPORT void XLCallSetHandler(Excel4vHandler handler) {
    installedHandler = handler;
}

extern "C" PLATFORM_IMPORT int XLAPI Excel4v(int function, XLOPER* result, int count, XLOPER** arguments) {
    // With a null handler the call fails and result is left unwritten.
    return installedHandler ? installedHandler(function, result, count, arguments) : xlretFailed;
}
