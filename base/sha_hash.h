#pragma once
// SHA-1, SHA-256, SHA-384 and SHA-512 digests as lower-case hexadecimal text, selected by the
// numeric algorithm ids the callers store and pass around (the trace-cleaning engine identifies
// files by SHA-1 of parts of their content). A context is fed in pieces of any size; separate
// contexts may be used on separate threads at the same time.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vx::base {

struct HashState;

// Algorithm ids.
constexpr int32_t HashAlgorithmSha1 = 269;
constexpr int32_t HashAlgorithmSha256 = 270;
constexpr int32_t HashAlgorithmSha384 = 271;
constexpr int32_t HashAlgorithmSha512 = 272;

// Result codes of HashInit, HashUpdate and HashFinalHex.
constexpr int32_t HashResultOk = 0;
constexpr int32_t HashResultUnknownAlgorithm = 1;
constexpr int32_t HashResultNoContext = 2;
constexpr int32_t HashResultNoState = 3;
// Data pointer missing while a length above zero was given.
constexpr int32_t HashResultNoData = 4;

// Number of hexadecimal digits of an algorithm's digest; 0 for an unknown id.
int DigestHexLength(int32_t algorithmId);

// Owned by the caller, usually a local variable. Holds no working state before HashInit and after
// HashFinalHex.
struct HashContext {
    HashContext();
    ~HashContext();
    HashContext(HashContext&&) noexcept;
    HashContext& operator=(HashContext&&) noexcept;

    int32_t algorithm = 0;
    std::unique_ptr<HashState> state;
};

// Starts a digest; a state left from an earlier digest is released first.
int32_t HashInit(HashContext* context, int32_t algorithmId);
// Feeds bytes; may be called any number of times.
int32_t HashUpdate(HashContext* context, const void* data, size_t length);
// Completes the digest into *text (lower-case hex) and releases the working state.
int32_t HashFinalHex(HashContext* context, QString* text);
// One-shot digest; text receives the digest only when every step succeeded.
void HashToHex(int32_t algorithmId, const void* data, size_t length, QString& text);

}  // namespace vx::base
