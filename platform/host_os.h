// The host's side of the platform seam: loading the add-in as Excel does, and watching what the
// add-in takes from the system (global memory, zero-filled allocations, window calls), so that tests
// can count it on both builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

#if defined(_WIN32)
#define HOST_OS_API
#else
#define HOST_OS_API __attribute__((visibility("default")))
#endif

struct GlobalBlockInfo {
    bool live = false;
    uint32_t flags = 0;
    int locks = 0;
    size_t bytes = 0;
    GlobalHandle handle = nullptr;
};

struct UiCall {
    std::string name;  // "SetDlgItemTextA", "PostMessageA", "EndDialog", "CallWindowProcA", "LoadCursorA", "SetCursor"
    WindowHandle window = nullptr;
    uint32_t message = 0;
    WordParam word = 0;
    LongParam value = 0;
    std::string text;      // SetDlgItemTextA
    void* pointer = nullptr;  // CallWindowProcA: the previous procedure; LoadCursorA: the instance; SetCursor: the cursor
};

// Loading a module by path and finding its exports by name. The error text explains a failed load.
HOST_OS_API void* PlatformLoadModule(const char* path, std::string* error);
HOST_OS_API void* PlatformModuleSymbol(void* module, const char* name);
HOST_OS_API void PlatformFreeModule(void* module);

// Starts watching a loaded add-in's calls into the system; needed once per load.
HOST_OS_API bool PlatformWatchModule(void* module);

HOST_OS_API int PlatformOutstandingGlobalBlocks();
HOST_OS_API int PlatformOutstandingZeroAllocs();
HOST_OS_API long long PlatformGlobalAllocCount();
// Looks a block up by the address that locking it gave; live is false once it has been freed.
HOST_OS_API GlobalBlockInfo PlatformInspectGlobalBlock(const void* lockedAddress);

// After `successes` more allocations of the kind succeed, the next one fails (once). -1: never.
HOST_OS_API void PlatformFailZeroAllocAfter(int successes);
HOST_OS_API void PlatformFailGlobalAllocAfter(int successes);

HOST_OS_API std::vector<UiCall> PlatformUiCalls();
HOST_OS_API void PlatformClearUiCalls();
