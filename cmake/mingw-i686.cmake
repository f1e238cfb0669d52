# Cross build of the 32-bit Windows add-in with mingw-w64 (posix thread model: GoogleTest needs
# std::mutex). The test programs run under Wine, in a prefix of their own inside the build folder.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(KELVARO_CROSS i686-w64-mingw32)
set(CMAKE_C_COMPILER ${KELVARO_CROSS}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELVARO_CROSS}-g++-posix)
set(CMAKE_RC_COMPILER ${KELVARO_CROSS}-windres)
set(CMAKE_DLLTOOL ${KELVARO_CROSS}-dlltool)
set(CMAKE_OBJDUMP ${KELVARO_CROSS}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${KELVARO_CROSS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Nothing may need the compiler's runtime DLLs: neither a user's machine nor Wine has them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Windows looks for a program's DLLs (XLCall32.dll) and for LoadLibrary("kelvaro.xll") in the
# program's own folder first, so every program and library lands in the top of the build folder.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# A 32-bit prefix: it is made in a few seconds on the first start and is half the size of a 64-bit
# one. No prompts to install extra runtimes (mscoree, mshtml), no debug chatter.
set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= WINEARCH=win32 WINEPREFIX=${CMAKE_BINARY_DIR}/wine
    wine)
