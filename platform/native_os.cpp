// The native build's stand-in for the Windows calls the add-in makes, and the host's view of them.
// Built as one shared library that both the add-in and the host load, so they see the same state.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/host_os.h"

namespace {

// Keeps global blocks, zero-filled allocations and window calls in process-wide tables, which the
// add-in's calls fill and the host's functions read back. A block enters its table when allocated
// and leaves it when freed, so a table's size is the outstanding count. Window calls touch no real
// window: each one appends to a single log that grows until the host clears it. The host can also
// arm a countdown that makes a later allocation fail.
struct NativeBlock {
    uint32_t flags;
    int locks;
    size_t bytes;
    void* data;
};

// Keyed by handle. A fixed block's handle is its address, as on Windows.
std::unordered_map<void*, NativeBlock>& Blocks() {
    static std::unordered_map<void*, NativeBlock> blocks;
    return blocks;
}

std::unordered_map<void*, size_t>& ZeroAllocs() {
    static std::unordered_map<void*, size_t> allocations;
    return allocations;
}

std::vector<UiCall>& UiLog() {
    static std::vector<UiCall> log;
    return log;
}

long long globalAllocCount = 0;
int zeroAllocFailAfter = -1;
int globalAllocFailAfter = -1;
char cursorToken;  // the address stands for the arrow cursor
CursorHandle currentCursor = nullptr;

// Armed with 2, the countdown lets two calls pass (2 to 1 to 0); the third returns true and resets
// it to -1, so the fourth passes again.
bool ShouldFail(int& countdown) {
    if (countdown < 0) return false;
    if (countdown == 0) {
        countdown = -1;
        return true;
    }
    --countdown;
    return false;
}

}  // namespace

GlobalHandle PlatformGlobalAlloc(uint32_t flags, size_t bytes) {
    // Tested before anything is allocated, so a refused request leaves no table entry and is not
    // counted.
    if (ShouldFail(globalAllocFailAfter)) return nullptr;
    // A request for 0 bytes allocates 1, because malloc(0) may return null and that would read as
    // a failure; the table still records 0.
    void* data = (flags & GMEM_FIXED_ZEROED) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
    if (!data) return nullptr;
    NativeBlock block{flags, 0, bytes, data};
    GlobalHandle handle = data;
    // PlatformGlobalFree tests the same flag to delete this token, so the two conditions must stay
    // in step.
    if (flags & GMEM_MOVEABLE) handle = new char;  // a token distinct from the address
    Blocks()[handle] = block;
    ++globalAllocCount;
    return handle;
}

void* PlatformGlobalLock(GlobalHandle handle) {
    auto found = Blocks().find(handle);
    if (found == Blocks().end()) return nullptr;
    ++found->second.locks;
    return found->second.data;
}

// Returns 1 while locks remain. After two locks, the first unlock gives 1 and the second 0; a
// third also gives 0 and leaves the count at zero.
int PlatformGlobalUnlock(GlobalHandle handle) {
    auto found = Blocks().find(handle);
    if (found == Blocks().end() || found->second.locks == 0) return 0;
    return --found->second.locks > 0;
}

// The lock count is not consulted: a block that is still locked is freed too.
GlobalHandle PlatformGlobalFree(GlobalHandle handle) {
    auto found = Blocks().find(handle);
    if (found == Blocks().end()) return handle;  // Windows answers the handle on failure
    std::free(found->second.data);
    if (found->second.flags & GMEM_MOVEABLE) delete static_cast<char*>(handle);
    Blocks().erase(found);
    return nullptr;
}

void* PlatformZeroAlloc(size_t count, size_t size) {
    if (ShouldFail(zeroAllocFailAfter)) return nullptr;
    void* block = std::calloc(count, size);
    // calloc returns null when the product overflows, so count * size is exact here.
    if (block) ZeroAllocs()[block] = count * size;
    return block;
}

// A block missing from the table is still freed; only the count ignores it.
void PlatformRelease(void* block) {
    if (!block) return;
    ZeroAllocs().erase(block);
    std::free(block);
}

int PlatformStrLen(const char* text) {
    return text ? static_cast<int>(std::strlen(text)) : 0;
}

// The buffer needs room for the terminator as well: a format of 2000 characters fills 1025 bytes
// and returns 1024.
int PlatformFormat(char* buffer, const char* format) {
    // wsprintfA writes at most 1024 characters and a terminator.
    size_t length = std::strlen(format);
    if (length > 1024) length = 1024;
    std::memcpy(buffer, format, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

int PlatformSetDlgItemText(WindowHandle dialog, int control, const char* text) {
    UiCall call;
    call.name = "SetDlgItemTextA";
    call.window = dialog;
    call.word = static_cast<WordParam>(control);
    call.text = text ? text : "";
    UiLog().push_back(call);
    return 1;
}

int PlatformPostMessage(WindowHandle window, uint32_t message, WordParam word, LongParam value) {
    UiLog().push_back(UiCall{"PostMessageA", window, message, word, value, {}, nullptr});
    return 1;
}

int PlatformEndDialog(WindowHandle dialog, intptr_t result) {
    UiLog().push_back(UiCall{"EndDialog", dialog, 0, 0, result, {}, nullptr});
    return 1;
}

WindowResult PlatformCallWindowProc(WindowProcedure previous, WindowHandle window, uint32_t message, WordParam word,
                                    LongParam value) {
    // Logged before the call, so anything the previous procedure logs comes after this entry.
    UiLog().push_back(UiCall{"CallWindowProcA", window, message, word, value, {}, reinterpret_cast<void*>(previous)});
    return previous ? previous(window, message, word, value) : 0;
}

CursorHandle PlatformLoadCursor(void* instance, int resource) {
    UiLog().push_back(UiCall{"LoadCursorA", nullptr, 0, static_cast<WordParam>(resource), 0, {}, instance});
    return (instance == nullptr && resource == IDC_ARROW) ? static_cast<CursorHandle>(&cursorToken) : nullptr;
}

CursorHandle PlatformSetCursor(CursorHandle cursor) {
    UiLog().push_back(UiCall{"SetCursor", nullptr, 0, 0, 0, {}, cursor});
    CursorHandle previous = currentCursor;
    currentCursor = cursor;
    return previous;
}

void* PlatformLoadModule(const char* path, std::string* error) {
    // RTLD_NOW makes an unresolved symbol fail the load here, where dlerror can explain it, and
    // not at a later call.
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module && error) *error = dlerror();
    return module;
}

void* PlatformModuleSymbol(void* module, const char* name) {
    // The null test matters: on Linux dlsym takes a null handle as RTLD_DEFAULT and would search
    // the whole program.
    return module ? dlsym(module, name) : nullptr;
}

void PlatformFreeModule(void* module) {
    if (module) dlclose(module);
}

bool PlatformWatchModule(void*) {
    return true;  // the add-in already calls this library
}

int PlatformOutstandingGlobalBlocks() {
    return static_cast<int>(Blocks().size());
}

int PlatformOutstandingZeroAllocs() {
    return static_cast<int>(ZeroAllocs().size());
}

long long PlatformGlobalAllocCount() {
    return globalAllocCount;
}

GlobalBlockInfo PlatformInspectGlobalBlock(const void* lockedAddress) {
    GlobalBlockInfo info;
    // The table is keyed by handle, which differs from the address for a moveable block, so the
    // address needs a linear search. If nothing matches, the defaults stand and live is false.
    for (const auto& [handle, block] : Blocks()) {
        if (block.data == lockedAddress) {
            info.live = true;
            info.flags = block.flags;
            info.locks = block.locks;
            info.bytes = block.bytes;
            info.handle = handle;
            break;
        }
    }
    return info;
}

void PlatformFailZeroAllocAfter(int successes) {
    zeroAllocFailAfter = successes;
}

void PlatformFailGlobalAllocAfter(int successes) {
    globalAllocFailAfter = successes;
}

std::vector<UiCall> PlatformUiCalls() {
    // Returns a copy, which later calls or a clear do not change.
    return UiLog();
}

void PlatformClearUiCalls() {
    UiLog().clear();
}
