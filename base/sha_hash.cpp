#include "base/sha_hash.h"

#include "base/sha.h"

namespace vx::base {

// SHA-1 and SHA-256 use the small state, SHA-384 and SHA-512 the large one.
struct HashState {
    ShaSmallState small;
    ShaLargeState large;
};

namespace {

bool knownAlgorithm(int32_t id) { return id >= HashAlgorithmSha1 && id <= HashAlgorithmSha512; }

// The checks HashUpdate and HashFinalHex share, in their order of precedence.
int32_t checkContext(const HashContext* context) {
    if (!context) return HashResultNoContext;
    if (!context->state) return HashResultNoState;
    if (!knownAlgorithm(context->algorithm)) return HashResultUnknownAlgorithm;
    return HashResultOk;
}

}  // namespace

HashContext::HashContext() = default;
HashContext::~HashContext() = default;
HashContext::HashContext(HashContext&&) noexcept = default;
HashContext& HashContext::operator=(HashContext&&) noexcept = default;

int DigestHexLength(int32_t algorithmId) {
    switch (algorithmId) {
        case HashAlgorithmSha1: return 40;
        case HashAlgorithmSha256: return 64;
        case HashAlgorithmSha384: return 96;
        case HashAlgorithmSha512: return 128;
        default: return 0;
    }
}

int32_t HashInit(HashContext* context, int32_t algorithmId) {
    if (!context) return HashResultNoContext;
    context->state.reset();
    context->algorithm = algorithmId;
    if (!knownAlgorithm(algorithmId)) return HashResultUnknownAlgorithm;
    context->state = std::make_unique<HashState>();
    switch (algorithmId) {
        case HashAlgorithmSha1: Sha1Init(context->state->small); break;
        case HashAlgorithmSha256: Sha256Init(context->state->small); break;
        case HashAlgorithmSha384: Sha384Init(context->state->large); break;
        default: Sha512Init(context->state->large); break;
    }
    return HashResultOk;
}

int32_t HashUpdate(HashContext* context, const void* data, size_t length) {
    if (const int32_t result = checkContext(context); result != HashResultOk) return result;
    if (length == 0) return HashResultOk;
    if (!data) return HashResultNoData;
    const auto* bytes = static_cast<const uint8_t*>(data);
    switch (context->algorithm) {
        case HashAlgorithmSha1: Sha1Update(context->state->small, bytes, length); break;
        case HashAlgorithmSha256: Sha256Update(context->state->small, bytes, length); break;
        default: Sha512Update(context->state->large, bytes, length); break;
    }
    return HashResultOk;
}

int32_t HashFinalHex(HashContext* context, QString* text) {
    if (const int32_t result = checkContext(context); result != HashResultOk) return result;
    QString digest;
    switch (context->algorithm) {
        case HashAlgorithmSha1: digest = Sha1Final(context->state->small); break;
        case HashAlgorithmSha256: digest = Sha256Final(context->state->small); break;
        case HashAlgorithmSha384: digest = Sha384Final(context->state->large); break;
        default: digest = Sha512Final(context->state->large); break;
    }
    context->state.reset();
    if (text) *text = digest;
    return HashResultOk;
}

void HashToHex(int32_t algorithmId, const void* data, size_t length, QString& text) {
    HashContext context;
    QString digest;
    if (HashInit(&context, algorithmId) != HashResultOk) return;
    if (HashUpdate(&context, data, length) != HashResultOk) return;
    if (HashFinalHex(&context, &digest) != HashResultOk) return;
    text = digest;
}

}  // namespace vx::base
