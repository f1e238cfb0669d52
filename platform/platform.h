// The operating-system calls the add-in makes. On Windows they are the real ones; on the native
// build a stand-in library of ours behaves the same for the add-in and lets the test host watch.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define XLAPI __stdcall
#else
#define XLAPI
#endif

#if defined(_WIN32)
#define PLATFORM_IMPORT
#else
#define PLATFORM_IMPORT __attribute__((visibility("default")))
#endif

using GlobalHandle = void*;
using WindowHandle = void*;
using CursorHandle = void*;
using WordParam = uintptr_t;
using LongParam = intptr_t;
using WindowResult = intptr_t;
using WindowProcedure = WindowResult(XLAPI*)(WindowHandle, uint32_t, WordParam, LongParam);

constexpr uint32_t GMEM_FIXED_ZEROED = 0x0040;  // fixed, zero-filled
constexpr uint32_t GMEM_MOVEABLE = 0x0002;

constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_INITDIALOG = 0x0110;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDC_ARROW = 32512;

// Global memory (GlobalAlloc, GlobalLock, GlobalUnlock, GlobalFree).
PLATFORM_IMPORT GlobalHandle PlatformGlobalAlloc(uint32_t flags, size_t bytes);
PLATFORM_IMPORT void* PlatformGlobalLock(GlobalHandle handle);
PLATFORM_IMPORT int PlatformGlobalUnlock(GlobalHandle handle);
PLATFORM_IMPORT GlobalHandle PlatformGlobalFree(GlobalHandle handle);

// The standard library's zero-filling allocation and its release (calloc, free).
PLATFORM_IMPORT void* PlatformZeroAlloc(size_t count, size_t size);
PLATFORM_IMPORT void PlatformRelease(void* block);

// lstrlenA, and wsprintfA with a format that holds no conversion (a verbatim copy).
PLATFORM_IMPORT int PlatformStrLen(const char* text);
PLATFORM_IMPORT int PlatformFormat(char* buffer, const char* format);

// User-interface calls of the window procedures.
PLATFORM_IMPORT int PlatformSetDlgItemText(WindowHandle dialog, int control, const char* text);
PLATFORM_IMPORT int PlatformPostMessage(WindowHandle window, uint32_t message, WordParam word, LongParam value);
PLATFORM_IMPORT int PlatformEndDialog(WindowHandle dialog, intptr_t result);
PLATFORM_IMPORT WindowResult PlatformCallWindowProc(WindowProcedure previous, WindowHandle window, uint32_t message,
                                                    WordParam word, LongParam value);
PLATFORM_IMPORT CursorHandle PlatformLoadCursor(void* instance, int resource);
PLATFORM_IMPORT CursorHandle PlatformSetCursor(CursorHandle cursor);
