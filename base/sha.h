#pragma once
// The four secure hash functions of FIPS 180-4, fed byte-wise so a digest can be built from pieces
// of any size, with the hex and bit helpers they are written with.
#include <QString>

#include <cstddef>
#include <cstdint>

namespace vx::base {

// Lowest `digits` hex digits of value, most significant first, lower case, zero-padded.
QString IntToHexText(uint64_t value, int digits);
uint32_t RotateLeft32(uint32_t value, unsigned count);
uint32_t RotateRight32(uint32_t value, unsigned count);
uint64_t RotateRight64(uint64_t value, unsigned count);
uint32_t SwapBytes32(uint32_t value);
uint64_t SwapBytes64(uint64_t value);

// SHA-1 and SHA-256 share the small state, SHA-384 and SHA-512 the large one.
struct ShaSmallState {
    uint32_t chain[8];
    uint64_t bitCount;
    uint64_t fill;
    uint8_t block[64];
};

struct ShaLargeState {
    uint64_t chain[8];
    uint64_t bitCount;
    uint64_t fill;
    uint8_t block[128];
};

void Sha1Init(ShaSmallState& s);
void Sha256Init(ShaSmallState& s);
void Sha384Init(ShaLargeState& s);
void Sha512Init(ShaLargeState& s);

void Sha1Update(ShaSmallState& s, const uint8_t* data, size_t length);
void Sha256Update(ShaSmallState& s, const uint8_t* data, size_t length);
void Sha512Update(ShaLargeState& s, const uint8_t* data, size_t length);  // also SHA-384

QString Sha1Final(ShaSmallState& s);
QString Sha256Final(ShaSmallState& s);
QString Sha384Final(ShaLargeState& s);
QString Sha512Final(ShaLargeState& s);

}  // namespace vx::base
