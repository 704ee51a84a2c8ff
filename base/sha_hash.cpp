#include "base/sha_hash.h"

#include <QByteArrayView>
#include <QCryptographicHash>

#include <optional>

namespace vx::base {

namespace {

std::optional<QCryptographicHash::Algorithm> qtAlgorithm(int32_t algorithmId) {
    switch (algorithmId) {
        case HashAlgorithmSha1: return QCryptographicHash::Sha1;
        case HashAlgorithmSha256: return QCryptographicHash::Sha256;
        case HashAlgorithmSha384: return QCryptographicHash::Sha384;
        case HashAlgorithmSha512: return QCryptographicHash::Sha512;
        default: return std::nullopt;
    }
}

// The checks HashUpdate and HashFinalHex share, in their order of precedence.
int32_t checkContext(const HashContext* context) {
    if (!context) return HashResultNoContext;
    if (!context->state) return HashResultNoState;
    if (!qtAlgorithm(context->algorithm)) return HashResultUnknownAlgorithm;
    return HashResultOk;
}

}  // namespace

HashContext::HashContext() = default;
HashContext::~HashContext() = default;
HashContext::HashContext(HashContext&&) noexcept = default;
HashContext& HashContext::operator=(HashContext&&) noexcept = default;

int DigestHexLength(int32_t algorithmId) {
    const auto algorithm = qtAlgorithm(algorithmId);
    return algorithm ? 2 * QCryptographicHash::hashLength(*algorithm) : 0;
}

int32_t HashInit(HashContext* context, int32_t algorithmId) {
    if (!context) return HashResultNoContext;
    context->state.reset();
    context->algorithm = algorithmId;
    const auto algorithm = qtAlgorithm(algorithmId);
    if (!algorithm) return HashResultUnknownAlgorithm;
    context->state = std::make_unique<QCryptographicHash>(*algorithm);
    return HashResultOk;
}

int32_t HashUpdate(HashContext* context, const void* data, size_t length) {
    if (const int32_t result = checkContext(context); result != HashResultOk) return result;
    if (length == 0) return HashResultOk;
    if (!data) return HashResultNoData;
    // QByteArrayView takes a signed size: feed very large buffers in slices.
    const char* bytes = static_cast<const char*>(data);
    constexpr size_t slice = size_t(1) << 30;
    while (length > 0) {
        const size_t part = length < slice ? length : slice;
        context->state->addData(QByteArrayView(bytes, qsizetype(part)));
        bytes += part;
        length -= part;
    }
    return HashResultOk;
}

int32_t HashFinalHex(HashContext* context, QString* text) {
    if (const int32_t result = checkContext(context); result != HashResultOk) return result;
    const QByteArray digest = context->state->result().toHex();
    context->state.reset();
    if (text) *text = QString::fromLatin1(digest);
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
