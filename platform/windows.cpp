// The add-in's system calls on Windows: the real ones, nothing added.
// platform.h comes first: <windows.h> defines macros (IDOK, WM_CLOSE, ...) named like its constants,
// and a function GlobalHandle, kept out of the way of our type of that name.
#include "platform/platform.h"

#define WIN32_LEAN_AND_MEAN
#define GlobalHandle WindowsGlobalHandle
#include <windows.h>
#undef GlobalHandle

#include <cstdlib>

GlobalHandle PlatformGlobalAlloc(uint32_t flags, size_t bytes) {
    return GlobalAlloc(flags, bytes);
}

void* PlatformGlobalLock(GlobalHandle handle) {
    return GlobalLock(handle);
}

int PlatformGlobalUnlock(GlobalHandle handle) {
    return GlobalUnlock(handle);
}

GlobalHandle PlatformGlobalFree(GlobalHandle handle) {
    return GlobalFree(handle);
}

void* PlatformZeroAlloc(size_t count, size_t size) {
    return std::calloc(count, size);
}

void PlatformRelease(void* block) {
    std::free(block);
}

int PlatformStrLen(const char* text) {
    return lstrlenA(text);
}

int PlatformFormat(char* buffer, const char* format) {
    return wsprintfA(buffer, format);
}

int PlatformSetDlgItemText(WindowHandle dialog, int control, const char* text) {
    return SetDlgItemTextA(static_cast<HWND>(dialog), control, text);
}

int PlatformPostMessage(WindowHandle window, uint32_t message, WordParam word, LongParam value) {
    return PostMessageA(static_cast<HWND>(window), message, word, value);
}

int PlatformEndDialog(WindowHandle dialog, intptr_t result) {
    return EndDialog(static_cast<HWND>(dialog), result);
}

WindowResult PlatformCallWindowProc(WindowProcedure previous, WindowHandle window, uint32_t message, WordParam word,
                                    LongParam value) {
    // Same convention and layout as WNDPROC; only the integer type names differ.
    return CallWindowProcA(reinterpret_cast<WNDPROC>(previous), static_cast<HWND>(window), message, word, value);
}

CursorHandle PlatformLoadCursor(void* instance, int resource) {
    return LoadCursorA(static_cast<HINSTANCE>(instance), MAKEINTRESOURCEA(resource));
}

CursorHandle PlatformSetCursor(CursorHandle cursor) {
    return SetCursor(static_cast<HCURSOR>(cursor));
}
