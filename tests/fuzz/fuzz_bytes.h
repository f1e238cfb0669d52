// Reading the fuzzer's bytes as small numbers, and writing them back for the seed corpus. A read past
// the end gives zeros, so every input, however short, decodes to some call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace fuzz {

struct ByteReader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

inline uint8_t TakeByte(ByteReader& bytes) {
    return bytes.at < bytes.size ? bytes.data[bytes.at++] : 0;
}

inline uint16_t TakeU16(ByteReader& bytes) {
    uint16_t low = TakeByte(bytes);
    return static_cast<uint16_t>(low | (TakeByte(bytes) << 8));
}

inline uint32_t TakeU32(ByteReader& bytes) {
    uint32_t low = TakeU16(bytes);
    return low | (static_cast<uint32_t>(TakeU16(bytes)) << 16);
}

inline uint64_t TakeU64(ByteReader& bytes) {
    uint64_t low = TakeU32(bytes);
    return low | (static_cast<uint64_t>(TakeU32(bytes)) << 32);
}

inline double TakeRawDouble(ByteReader& bytes) {
    uint64_t bits = TakeU64(bytes);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

struct ByteWriter {
    std::vector<uint8_t> bytes;
};

inline void PutByte(ByteWriter& out, unsigned value) {
    out.bytes.push_back(static_cast<uint8_t>(value));
}

inline void PutU16(ByteWriter& out, unsigned value) {
    PutByte(out, value & 0xFF);
    PutByte(out, (value >> 8) & 0xFF);
}

inline void PutU32(ByteWriter& out, uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

inline void PutRawDouble(ByteWriter& out, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(out, static_cast<uint32_t>(bits));
    PutU32(out, static_cast<uint32_t>(bits >> 32));
}

}  // namespace fuzz
