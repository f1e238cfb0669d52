// The cell value record that Excel and the add-in exchange, and the numbers that go with it.
#pragma once

#include <cstddef>
#include <cstdint>

struct XLREF {
    uint16_t rwFirst;
    uint16_t rwLast;
    uint8_t colFirst;
    uint8_t colLast;
};

struct XLMREF {
    uint16_t count;
    XLREF reftbl[1];  // count rectangles follow
};

struct XLOPER {
    union {
        double num;
        unsigned char* str;  // counted string: first byte is the length
        uint16_t xbool;
        uint16_t err;
        int16_t w;
        struct {
            uint16_t count;
            XLREF ref;
        } sref;
        struct {
            XLMREF* lpmref;
            uint32_t idSheet;
        } mref;
        struct {
            XLOPER* lparray;  // rows * columns elements, row after row
            uint16_t rows;
            uint16_t columns;
        } array;
    } val;
    uint16_t xltype;
};

// Excel keeps the 32-bit layout fixed; other builds take sizes from sizeof.
static_assert(sizeof(void*) != 4 || sizeof(XLOPER) == 16, "XLOPER is 16 bytes on 32-bit");
static_assert(sizeof(void*) != 4 || offsetof(XLOPER, xltype) == 8, "xltype sits at offset 8");
static_assert(sizeof(void*) != 4 || offsetof(XLOPER, val.array.rows) == 4, "array rows at offset 4");
static_assert(sizeof(void*) != 4 || offsetof(XLOPER, val.array.columns) == 6, "array columns at offset 6");
static_assert(sizeof(XLREF) == 6, "XLREF is 6 bytes");

// Type tags.
constexpr uint16_t xltypeNum = 0x0001;
constexpr uint16_t xltypeStr = 0x0002;
constexpr uint16_t xltypeBool = 0x0004;
constexpr uint16_t xltypeRef = 0x0008;
constexpr uint16_t xltypeErr = 0x0010;
constexpr uint16_t xltypeFlow = 0x0020;
constexpr uint16_t xltypeMulti = 0x0040;
constexpr uint16_t xltypeMissing = 0x0080;
constexpr uint16_t xltypeNil = 0x0100;
constexpr uint16_t xltypeSRef = 0x0400;
constexpr uint16_t xltypeInt = 0x0800;

// Ownership flags on the type tag.
constexpr uint16_t xlbitXLFree = 0x1000;
constexpr uint16_t xlbitDLLFree = 0x4000;

// Error codes.
constexpr uint16_t xlerrNull = 0;
constexpr uint16_t xlerrDiv0 = 7;
constexpr uint16_t xlerrValue = 15;
constexpr uint16_t xlerrRef = 23;
constexpr uint16_t xlerrName = 29;
constexpr uint16_t xlerrNum = 36;
constexpr uint16_t xlerrNA = 42;

// Return codes of Excel4v.
constexpr int xlretSuccess = 0;
constexpr int xlretAbort = 1;
constexpr int xlretInvXlfn = 2;
constexpr int xlretInvCount = 4;
constexpr int xlretInvXloper = 8;
constexpr int xlretStackOvfl = 16;
constexpr int xlretFailed = 32;
constexpr int xlretUncalced = 64;

// Function numbers the add-in calls.
constexpr int xlFree = 0x4000;
constexpr int xlCoerce = 0x4002;
constexpr int xlGetName = 0x4009;
constexpr int xlfSetName = 88;
constexpr int xlfRegister = 149;
constexpr int xlfAddMenu = 152;
constexpr int xlfDeleteMenu = 158;
constexpr int xlfGetBar = 182;
constexpr int xlcAlert = 0x8076;
