// The host's side of the platform seam on Windows: loading the add-in with LoadLibraryA, and watching
// what it takes from the system. Watching points entries of a module's import address table at hooks
// here; each hook records the call and makes the real one, so the tests count on Windows exactly
// what they count on the native build.
#include "platform/host_os.h"

// After platform.h: <windows.h> defines macros named like its constants, and a function GlobalHandle
// that would clash with our type of that name (the real one is found by name below).
#define WIN32_LEAN_AND_MEAN
#define GlobalHandle WindowsGlobalHandle
#include <windows.h>
#undef GlobalHandle
#include <tlhelp32.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_map>

namespace {

// The hooks' own tables live on the process heap, not the C runtime's: a program that carries the
// add-in's objects has its free() hooked too, and a table growing or shrinking inside that hook must
// not come back into it.
template <typename T>
struct ProcessHeapAllocator {
    using value_type = T;
    ProcessHeapAllocator() = default;
    template <typename U>
    ProcessHeapAllocator(const ProcessHeapAllocator<U>&) {}
    T* allocate(size_t count) {
        void* memory = HeapAlloc(GetProcessHeap(), 0, count * sizeof(T));
        if (!memory) throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, size_t) { HeapFree(GetProcessHeap(), 0, memory); }
    template <typename U>
    bool operator==(const ProcessHeapAllocator<U>&) const {
        return true;
    }
};

template <typename Key, typename Value>
using HeapMap = std::unordered_map<Key, Value, std::hash<Key>, std::equal_to<Key>,
                                   ProcessHeapAllocator<std::pair<const Key, Value>>>;

struct WatchedBlock {
    uint32_t flags;
    int locks;
    size_t bytes;
    void* address;  // what locking gave; a fixed block's address is its handle
};

struct WatchState {
    HeapMap<HGLOBAL, WatchedBlock> blocks;
    HeapMap<void*, size_t> zeroAllocs;
    std::vector<UiCall> uiCalls;
    long long globalAllocCount = 0;
    int zeroAllocFailAfter = -1;
    int globalAllocFailAfter = -1;
};

// Made on the first watch, before any hook can run, and never destroyed: the add-in's runtime still
// frees memory while the program exits.
WatchState& State() {
    static WatchState* state = new WatchState;
    return *state;
}

bool ShouldFail(int& countdown) {
    if (countdown < 0) return false;
    if (countdown == 0) {
        countdown = -1;
        return true;
    }
    --countdown;
    return false;
}

// ---- the real functions, found by name in the DLL the module imports them from ----

HGLOBAL(WINAPI* realGlobalAlloc)(UINT, SIZE_T) = nullptr;
LPVOID(WINAPI* realGlobalLock)(HGLOBAL) = nullptr;
BOOL(WINAPI* realGlobalUnlock)(HGLOBAL) = nullptr;
HGLOBAL(WINAPI* realGlobalFree)(HGLOBAL) = nullptr;
void*(__cdecl* realCalloc)(size_t, size_t) = nullptr;
void(__cdecl* realFree)(void*) = nullptr;
BOOL(WINAPI* realSetDlgItemText)(HWND, int, LPCSTR) = nullptr;
BOOL(WINAPI* realPostMessage)(HWND, UINT, WPARAM, LPARAM) = nullptr;
BOOL(WINAPI* realEndDialog)(HWND, INT_PTR) = nullptr;
LRESULT(WINAPI* realCallWindowProc)(WNDPROC, HWND, UINT, WPARAM, LPARAM) = nullptr;
HCURSOR(WINAPI* realLoadCursor)(HINSTANCE, LPCSTR) = nullptr;
HCURSOR(WINAPI* realSetCursor)(HCURSOR) = nullptr;
HGLOBAL(WINAPI* systemGlobalHandle)(LPCVOID) = nullptr;

// ---- global memory ----

HGLOBAL WINAPI HookGlobalAlloc(UINT flags, SIZE_T bytes) {
    WatchState& state = State();
    if (ShouldFail(state.globalAllocFailAfter)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    HGLOBAL handle = realGlobalAlloc(flags, bytes);
    if (!handle) return nullptr;
    state.blocks[handle] = WatchedBlock{flags, 0, bytes, (flags & GMEM_MOVEABLE) ? nullptr : handle};
    ++state.globalAllocCount;
    return handle;
}

// A handle the add-in was never given (or has freed) is answered as Windows answers a bad handle,
// without handing it to the real heap.
LPVOID WINAPI HookGlobalLock(HGLOBAL handle) {
    auto found = State().blocks.find(handle);
    if (found == State().blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* address = realGlobalLock(handle);
    if (address) {
        ++found->second.locks;
        found->second.address = address;
    }
    return address;
}

BOOL WINAPI HookGlobalUnlock(HGLOBAL handle) {
    auto found = State().blocks.find(handle);
    if (found == State().blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (found->second.locks > 0) --found->second.locks;
    return realGlobalUnlock(handle);
}

HGLOBAL WINAPI HookGlobalFree(HGLOBAL handle) {
    auto found = State().blocks.find(handle);
    if (found == State().blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return handle;
    }
    HGLOBAL answer = realGlobalFree(handle);
    if (!answer) State().blocks.erase(found);
    return answer;
}

// ---- zero-filled allocations: only blocks that calloc gave are counted; the static C++ runtime
// frees plenty of other memory ----

void* __cdecl HookCalloc(size_t count, size_t size) {
    WatchState& state = State();
    if (ShouldFail(state.zeroAllocFailAfter)) {
        errno = ENOMEM;
        return nullptr;
    }
    void* block = realCalloc(count, size);
    if (block) state.zeroAllocs[block] = count * size;
    return block;
}

void __cdecl HookFree(void* block) {
    if (block) State().zeroAllocs.erase(block);
    realFree(block);
}

// ---- window calls: recorded, then made for real when the window exists. The test host's windows
// are made-up handles, for which the answer is the success the native stand-in gives. ----

void Record(UiCall call) {
    State().uiCalls.push_back(std::move(call));
}

BOOL WINAPI HookSetDlgItemText(HWND dialog, int control, LPCSTR text) {
    UiCall call;
    call.name = "SetDlgItemTextA";
    call.window = dialog;
    call.word = static_cast<WordParam>(control);
    call.text = text ? text : "";
    Record(call);
    return IsWindow(dialog) ? realSetDlgItemText(dialog, control, text) : TRUE;
}

BOOL WINAPI HookPostMessage(HWND window, UINT message, WPARAM word, LPARAM value) {
    Record(UiCall{"PostMessageA", window, message, word, value, {}, nullptr});
    return IsWindow(window) ? realPostMessage(window, message, word, value) : TRUE;
}

BOOL WINAPI HookEndDialog(HWND dialog, INT_PTR result) {
    Record(UiCall{"EndDialog", dialog, 0, 0, result, {}, nullptr});
    return IsWindow(dialog) ? realEndDialog(dialog, result) : TRUE;
}

// Calls the previous procedure itself, whatever the window, as the native stand-in does.
LRESULT WINAPI HookCallWindowProc(WNDPROC previous, HWND window, UINT message, WPARAM word, LPARAM value) {
    Record(UiCall{"CallWindowProcA", window, message, word, value, {}, reinterpret_cast<void*>(previous)});
    return previous ? realCallWindowProc(previous, window, message, word, value) : 0;
}

// Cursors need no window: always the real calls.
HCURSOR WINAPI HookLoadCursor(HINSTANCE instance, LPCSTR resource) {
    Record(UiCall{"LoadCursorA", nullptr, 0, reinterpret_cast<WordParam>(resource), 0, {}, instance});
    return realLoadCursor(instance, resource);
}

HCURSOR WINAPI HookSetCursor(HCURSOR cursor) {
    Record(UiCall{"SetCursor", nullptr, 0, 0, 0, {}, cursor});
    return realSetCursor(cursor);
}

// ---- the import address table ----

struct Hook {
    const char* library;
    const char* name;
    void* hook;
    void** real;
};

const Hook Hooks[] = {
    {"kernel32.dll", "GlobalAlloc", reinterpret_cast<void*>(&HookGlobalAlloc), reinterpret_cast<void**>(&realGlobalAlloc)},
    {"kernel32.dll", "GlobalLock", reinterpret_cast<void*>(&HookGlobalLock), reinterpret_cast<void**>(&realGlobalLock)},
    {"kernel32.dll", "GlobalUnlock", reinterpret_cast<void*>(&HookGlobalUnlock), reinterpret_cast<void**>(&realGlobalUnlock)},
    {"kernel32.dll", "GlobalFree", reinterpret_cast<void*>(&HookGlobalFree), reinterpret_cast<void**>(&realGlobalFree)},
    {"msvcrt.dll", "calloc", reinterpret_cast<void*>(&HookCalloc), reinterpret_cast<void**>(&realCalloc)},
    {"msvcrt.dll", "free", reinterpret_cast<void*>(&HookFree), reinterpret_cast<void**>(&realFree)},
    {"user32.dll", "SetDlgItemTextA", reinterpret_cast<void*>(&HookSetDlgItemText), reinterpret_cast<void**>(&realSetDlgItemText)},
    {"user32.dll", "PostMessageA", reinterpret_cast<void*>(&HookPostMessage), reinterpret_cast<void**>(&realPostMessage)},
    {"user32.dll", "EndDialog", reinterpret_cast<void*>(&HookEndDialog), reinterpret_cast<void**>(&realEndDialog)},
    {"user32.dll", "CallWindowProcA", reinterpret_cast<void*>(&HookCallWindowProc), reinterpret_cast<void**>(&realCallWindowProc)},
    {"user32.dll", "LoadCursorA", reinterpret_cast<void*>(&HookLoadCursor), reinterpret_cast<void**>(&realLoadCursor)},
    {"user32.dll", "SetCursor", reinterpret_cast<void*>(&HookSetCursor), reinterpret_cast<void**>(&realSetCursor)},
};

bool FindReals() {
    for (const Hook& hook : Hooks) {
        if (*hook.real) continue;
        HMODULE library = GetModuleHandleA(hook.library);
        if (!library) library = LoadLibraryA(hook.library);
        if (!library) return false;
        *hook.real = reinterpret_cast<void*>(GetProcAddress(library, hook.name));
        if (!*hook.real) return false;
    }
    return true;
}

const Hook* HookFor(const char* library, const char* name) {
    for (const Hook& hook : Hooks) {
        if (lstrcmpiA(hook.library, library) == 0 && std::strcmp(hook.name, name) == 0) return &hook;
    }
    return nullptr;
}

void Redirect(IMAGE_THUNK_DATA* slot, void* target) {
    DWORD protection = 0;
    if (!VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &protection)) return;
    slot->u1.Function = reinterpret_cast<uintptr_t>(target);
    VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, protection, &protection);
}

// Calls `visit(library, name thunk, slot)` for every entry of the module's import tables.
template <typename Visit>
bool ForEachImport(HMODULE module, Visit visit) {
    auto* base = reinterpret_cast<unsigned char*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return false;
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE) return false;
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) return true;  // imports nothing
    for (auto* descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        if (descriptor->OriginalFirstThunk == 0) continue;
        const char* library = reinterpret_cast<const char*>(base + descriptor->Name);
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) visit(library, names, slots);
    }
    return true;
}

// Points every hooked import of the module at its hook. The names come from the import lookup
// table, so a slot is found whatever the loader put in it.
bool WatchImports(HMODULE module) {
    auto* base = reinterpret_cast<unsigned char*>(module);
    return ForEachImport(module, [base](const char* library, IMAGE_THUNK_DATA* name, IMAGE_THUNK_DATA* slot) {
        if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) return;
        auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData);
        const Hook* hook = HookFor(library, reinterpret_cast<const char*>(byName->Name));
        if (hook) Redirect(slot, hook->hook);
    });
}

// The add-in's code is whatever imports Excel4v by ordinal from XLCall32.dll: the add-in itself and,
// in the unit tests, the DLL of its objects.
bool CarriesAddinCode(HMODULE module) {
    bool found = false;
    ForEachImport(module, [&found](const char* library, IMAGE_THUNK_DATA* name, IMAGE_THUNK_DATA*) {
        found = found || (lstrcmpiA(library, "XLCall32.dll") == 0 && IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal) &&
                          IMAGE_ORDINAL(name->u1.Ordinal) == 3);
    });
    return found;
}

}  // namespace

void* PlatformLoadModule(const char* path, std::string* error) {
    HMODULE module = LoadLibraryA(path);
    if (!module && error) {
        DWORD code = GetLastError();
        char text[512] = "";
        DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                      sizeof text, nullptr);
        while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) text[--length] = '\0';
        char line[600];
        std::snprintf(line, sizeof line, "LoadLibrary failed with error %lu: %s", static_cast<unsigned long>(code), text);
        *error = line;
    }
    return module;
}

void* PlatformModuleSymbol(void* module, const char* name) {
    return module ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name)) : nullptr;
}

void PlatformFreeModule(void* module) {
    if (module) FreeLibrary(static_cast<HMODULE>(module));
}

// Watches the add-in, and any other module already loaded that carries the add-in's code.
bool PlatformWatchModule(void* module) {
    if (!module) return false;
    State();
    if (!FindReals()) return false;
    systemGlobalHandle = reinterpret_cast<decltype(systemGlobalHandle)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GlobalHandle")));
    if (!WatchImports(static_cast<HMODULE>(module))) return false;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    MODULEENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry)) {
        if (entry.hModule != module && CarriesAddinCode(entry.hModule)) WatchImports(entry.hModule);
    }
    CloseHandle(snapshot);
    return true;
}

int PlatformOutstandingGlobalBlocks() {
    return static_cast<int>(State().blocks.size());
}

int PlatformOutstandingZeroAllocs() {
    return static_cast<int>(State().zeroAllocs.size());
}

long long PlatformGlobalAllocCount() {
    return State().globalAllocCount;
}

// Flags and lock count as the add-in asked for them; size and handle as Windows reports them for the
// live block. A freed block is only looked for in the table.
GlobalBlockInfo PlatformInspectGlobalBlock(const void* lockedAddress) {
    GlobalBlockInfo info;
    for (const auto& [handle, block] : State().blocks) {
        if (!block.address || block.address != lockedAddress) continue;
        info.live = true;
        info.flags = block.flags;
        info.locks = block.locks;
        info.bytes = GlobalSize(handle);
        info.handle = systemGlobalHandle ? systemGlobalHandle(lockedAddress) : handle;
        break;
    }
    return info;
}

void PlatformFailZeroAllocAfter(int successes) {
    State().zeroAllocFailAfter = successes;
}

void PlatformFailGlobalAllocAfter(int successes) {
    State().globalAllocFailAfter = successes;
}

std::vector<UiCall> PlatformUiCalls() {
    return State().uiCalls;
}

void PlatformClearUiCalls() {
    State().uiCalls.clear();
}
