#pragma once
// The random data of every random pass: the AES-128-CTR keystream under a key and counter drawn
// from the system's generator when the stream is made. A counter-mode stream never repeats a
// block within a job, so no two blocks a job writes are alike and a drive that compresses or
// deduplicates cannot keep one copy for many. Once a job has taken more than a few pieces, the
// stream is generated ahead on a worker thread while the caller writes the piece before.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/files.h"

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace vx::wipe {

class RandomStream {
public:
    // The most one take hands out; a piece the worker prepares.
    static constexpr size_t kPiece = 1024 * 1024;

    RandomStream();
    ~RandomStream();
    RandomStream(const RandomStream&) = delete;
    RandomStream& operator=(const RandomStream&) = delete;

    // False when neither the system's generator nor the cipher could be set up.
    bool ok() const { return cipher_ != nullptr; }

    // `length` (at most kPiece) bytes of the stream, page-aligned, that no earlier take handed
    // out; valid until the next take. Null when the generator failed.
    const uint8_t* take(size_t length);
    // Copies the next `length` bytes of the stream into `out`.
    bool fill(uint8_t* out, size_t length);

    // Bytes handed out so far (tests and benchmarks).
    uint64_t taken() const { return taken_; }

private:
    enum class Slot { Free, Ready, InUse, Failed };
    // Pieces ready ahead: enough that a worker kept off the processor for a while on a busy
    // machine still does not hold up the writes.
    static constexpr int kSlots = 8;
    // Takes beyond this many bytes go through the worker; a job on small files never starts it.
    static constexpr uint64_t kAheadAfter = 2 * kPiece;

    bool generate(uint8_t* out, size_t length);
    bool startWorker();
    void work();

    EVP_CIPHER_CTX* cipher_ = nullptr;  // the worker's alone once it runs
    platform::AlignedBuffer inline_;
    uint64_t taken_ = 0;

    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable changed_;
    platform::AlignedBuffer pieces_[kSlots];
    Slot slots_[kSlots] = {};
    int produce_ = 0, consume_ = 0, inUse_ = -1;
    bool stopping_ = false;
    bool aheadTried_ = false;
};

}  // namespace vx::wipe
