#include "wipe/random_stream.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vx::wipe {
namespace {

// Key and initial counter from the kernel's generator; OpenSSL's (which the kernel seeds) only
// when that call is unavailable.
bool systemRandom(uint8_t* out, size_t length) {
    size_t got = 0;
    while (got < length) {
        const ssize_t n = getrandom(out + got, length - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    return got == length || RAND_bytes(out, static_cast<int>(length)) == 1;
}

// Fetched once: an implicit fetch on every job would cost a small file's shred more than its
// keystream does.
const EVP_CIPHER* keystreamCipher() {
    static EVP_CIPHER* fetched = EVP_CIPHER_fetch(nullptr, "AES-128-CTR", nullptr);
    return fetched ? fetched : EVP_aes_128_ctr();
}

// The caller's buffer grows with the takes, so a job on a small file touches no more than it needs.
constexpr size_t kInlineStep = 64 * 1024;

}  // namespace

RandomStream::RandomStream() {
    uint8_t seed[32];
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (ctx && systemRandom(seed, sizeof seed) &&
        EVP_EncryptInit_ex(ctx, keystreamCipher(), nullptr, seed, seed + 16) == 1) {
        cipher_ = ctx;
    } else if (ctx) {
        EVP_CIPHER_CTX_free(ctx);
    }
    OPENSSL_cleanse(seed, sizeof seed);
}

RandomStream::~RandomStream() {
    if (worker_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }
    if (cipher_) EVP_CIPHER_CTX_free(cipher_);
}

bool RandomStream::generate(uint8_t* out, size_t length) {
    // The keystream is the encryption of zeros. Never written, these pages all map the one zero
    // page, so reading them costs no memory traffic.
    alignas(4096) static uint8_t zeros[kPiece];
    int produced = 0;
    return EVP_EncryptUpdate(cipher_, out, &produced, zeros, static_cast<int>(length)) == 1 &&
           static_cast<size_t>(produced) == length;
}

bool RandomStream::startWorker() {
    for (auto& piece : pieces_)
        if (!piece && !piece.allocateUncleared(kPiece)) return false;
    try {
        worker_ = std::thread([this] { work(); });
    } catch (...) {
        return false;  // no thread: the caller's thread generates on
    }
    return true;
}

void RandomStream::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || slots_[produce_] == Slot::Free; });
        if (stopping_) return;
        const int slot = produce_;
        lock.unlock();
        const bool generated = generate(pieces_[slot].data(), kPiece);
        lock.lock();
        slots_[slot] = generated ? Slot::Ready : Slot::Failed;
        produce_ = (produce_ + 1) % kSlots;
        changed_.notify_all();
        if (!generated) return;
    }
}

const uint8_t* RandomStream::take(size_t length) {
    if (!cipher_ || length == 0 || length > kPiece) return nullptr;
    if (!aheadTried_ && taken_ >= kAheadAfter) {
        aheadTried_ = true;
        startWorker();
    }
    taken_ += length;
    if (!worker_.joinable()) {
        if (inline_.size() < length &&
            !inline_.allocateUncleared(std::min(kPiece, (length + kInlineStep - 1) / kInlineStep * kInlineStep)))
            return nullptr;
        return generate(inline_.data(), length) ? inline_.data() : nullptr;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // The piece handed out last is written by now: the worker may fill it again.
    if (inUse_ >= 0) slots_[inUse_] = Slot::Free;
    changed_.notify_all();
    changed_.wait(lock, [this] { return slots_[consume_] != Slot::Free; });
    if (slots_[consume_] == Slot::Failed) {
        inUse_ = -1;
        return nullptr;
    }
    // The rest of a piece longer than the take is never handed out again.
    slots_[consume_] = Slot::InUse;
    inUse_ = consume_;
    consume_ = (consume_ + 1) % kSlots;
    return pieces_[inUse_].data();
}

bool RandomStream::fill(uint8_t* out, size_t length) {
    while (length > 0) {
        const size_t piece = std::min(length, kPiece);
        const uint8_t* bytes = take(piece);
        if (!bytes) return false;
        std::memcpy(out, bytes, piece);
        out += piece;
        length -= piece;
    }
    return true;
}

}  // namespace vx::wipe
