#pragma once
// The engine every wiping job runs on: the job record, the caller's callbacks, the pattern
// buffers, the AES key stream of the BSI method and the random sources, and `WriteWithMethod`,
// which overwrites one block at the current position of the current handle by a method code.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "wipe/include/Rirozere.h"

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace vx::platform {
struct Volume;
}

namespace vx::wipe {

class RandomStream;

constexpr uint32_t kPatternBufferSize = 262144;  // 256 KiB
// The block a job hands to WriteWithMethod where the method writes plain patterns: the pattern
// buffer repeated, in one system call.
constexpr uint32_t kLargeBlockSize = 1024 * 1024;
// kLargeBlockSize for methods whose passes are plain patterns or random data, else
// kPatternBufferSize (the Gutmann and BSI methods work block by block as they always did).
uint32_t BlockSizeFor(int32_t method);
constexpr uint32_t kWorkBufferSize = 1056768;    // 0x102000: fill buffer of the Gutmann method
constexpr uint32_t kStreamBufferSize = 10240;    // one block of the AES stream
// Stream blocks generated and written together (multiple of the sector size).
constexpr uint32_t kStreamRunSize = 25 * kStreamBufferSize;

// Seeds the C runtime generator from the clock, as every job expects of it; the wiping code
// itself draws from the job's keystream (random_stream.h).
class CSystemHelper {
public:
    CSystemHelper();
    virtual ~CSystemHelper() = default;
};

// The job record.
class CShredderInfo {
public:
    virtual ~CShredderInfo() = default;

    int32_t NtFlag = 1;
    std::string Path;  // the job's path (native, UTF-8)
    uint32_t Repeat = 1;
    int32_t FreeSpace = 0;
    // What WriteWithMethod writes to; not owned.
    platform::WipeTarget* CurrentHandle = nullptr;
    int32_t ExtentWalkIncomplete = 0;
    uint64_t Total = 0;
    uint64_t PreviousSize = 0;
    uint32_t TipLength = 0;
    uint32_t AllocationUnit = 0;
    uint32_t SectorSize = 512;
};

class CVXShredder {
public:
    CVXShredder(bool cryptoOption, bool verifyOption);
    virtual ~CVXShredder();
    CVXShredder(const CVXShredder&) = delete;
    CVXShredder& operator=(const CVXShredder&) = delete;

    // Prepares the AES stream (with the crypto option) and allocates the buffers that `method`
    // (an fnShredder code; -1: none yet) writes from. Buffers are filled only as far as a block
    // reaches into them, and a buffer some other method needs later is allocated then: a shred
    // of a small file touches a few pages, not megabytes. 0, or 230 when a buffer of the method
    // cannot be allocated (the job must not run then).
    int32_t InitEngine(int32_t method = -1);

    // Overwrites `length` bytes at the current position of the current handle. 1 done, 200 a
    // write or seek failed (a write that takes no bytes counts as failed), 250 a verify check
    // found a mismatch. After 1 and 250 the position is at the end of the block, so a caller goes
    // on with the next one.
    int32_t WriteWithMethod(uint32_t length, int32_t method);
    int32_t WriteGutmann35(uint32_t length);
    int32_t WriteBsiVerified(uint32_t length);
    // Fresh random bytes in pattern buffer 2.
    void RefillRandomBuffer();

    // A range written pass by pass, each pass over all of it before the next, lets every pass
    // reach the medium before the next one overwrites it: a drive's write cache would otherwise
    // merge them. PassesOf is the number of passes of such a range (the method's passes times
    // Repeat; the Gutmann and BSI methods: theirs, once); WritePass writes pass `pass` over
    // `length` bytes at the current position, which then is at the end of the block. Results as
    // WriteWithMethod. The caller syncs between passes.
    uint64_t PassesOf(int32_t method) const;
    int32_t WritePass(uint32_t length, int32_t method, uint64_t pass);
    // All passes over one block at the current position, as WriteWithMethod, but each synced to
    // the medium before the next: for blocks that are written once and never again.
    int32_t WriteWithMethodSynced(uint32_t length, int32_t method);

    CShredderInfo& Info() { return info_; }
    const CShredderInfo& Info() const { return info_; }

    void SetCallbacks(TShredProgressCallback progress, TShredErrorCallback error, intptr_t ctx1,
                      intptr_t ctx2);
    bool HasProgress() const { return progress_ != nullptr; }
    // Report through the caller's callbacks (nothing happens when a callback is absent).
    void ReportProgress(std::string_view name, uint64_t total, uint64_t done, uint32_t percent) const;
    void ReportError(std::string_view text, int32_t kind, int32_t code) const;

    bool CryptoOption() const { return cryptoOption_; }
    bool VerifyOption() const { return verifyOption_; }
    bool HasStreamCipher() const { return streamKey_ != nullptr; }

    // Pattern buffer 0 (0x00), 1 (0xFF), 2 (random), 3 (0xAA); each kPatternBufferSize bytes,
    // all of them filled. Null when the buffer cannot be allocated.
    const uint8_t* PatternBuffer(int index) { return Pattern(index, kPatternBufferSize); }

    // Fills `data` with the job's random stream (OpenSSL's generator, then a seeded PRNG, if
    // the stream cannot be set up).
    void FillRandom(uint8_t* data, size_t length);
    // The job's stream of random data, made at its first use; null when it cannot be set up.
    RandomStream* Random();

    // Counters of the cluster-tip wipe.
    uint32_t FolderCount = 0, FileCount = 0, FilesDone = 0;

private:
    // The next `length` (at most kStreamRunSize) bytes of the BSI method's AES stream into `out`,
    // which has room for whole stream blocks.
    bool NextStreamRun(uint8_t* out, uint32_t length);
    bool RestoreStreamKey(EVP_CIPHER_CTX* saved);
    int32_t WriteChunks(int pattern, uint32_t length);
    // `length` bytes of the random stream, optionally synced after every chunk.
    int32_t WriteRandom(uint32_t length, bool flushEachChunk);
    int32_t GutmannPass(uint32_t length, int pass, bool flushEachChunk);
    // The two passes of the BSI method; each leaves the position at the end of the block.
    int32_t BsiStreamPass(uint32_t length);
    int32_t BsiFfPass(uint32_t length);
    // Pattern buffer `index`, allocated and filled over its first `length` bytes; null when it
    // cannot be allocated.
    const uint8_t* Pattern(int index, uint32_t length);
    bool EnsureStreamBuffers();

    CShredderInfo info_;
    TShredProgressCallback progress_ = nullptr;
    TShredErrorCallback error_ = nullptr;
    intptr_t ctx1_ = 0, ctx2_ = 0;
    bool cryptoOption_ = false;
    bool verifyOption_ = false;
    std::unique_ptr<CSystemHelper> systemHelper_;
    EVP_CIPHER_CTX* streamKey_ = nullptr;
    EVP_CIPHER_CTX* streamKeyCopy_ = nullptr;
    platform::AlignedBuffer patterns_[4];
    uint32_t patternFilled_[4] = {};  // bytes of each pattern buffer that hold its pattern
    platform::AlignedBuffer streamBuffer_;
    platform::AlignedBuffer streamRun_;
    platform::AlignedBuffer readBuffer_;
    platform::AlignedBuffer workBuffer_;
    std::unique_ptr<RandomStream> random_;
    bool randomTried_ = false;
};

// ---- the method table ----

// Passes of one repetition of a block method (2 and 103/104 have bodies of their own).
int PassCount(int32_t method);
// Whether the job's Repeat count applies.
bool HonoursRepeat(int32_t method);
// The pattern buffer a plain pass writes (0 zeros, 1 0xFF, 2 random, 3 0xAA), or -1 for fresh
// cryptographic random data.
int PatternForPass(int32_t method, int pass);
// Options of an fnShredder method code (also the whole-volume codes 800 + n).
bool MethodNeedsCrypto(int32_t code);
bool MethodNeedsVerify(int32_t code);
// The pattern buffers a method writes from (bit i: buffer i); the whole-volume codes answer for
// the block method they apply.
unsigned PatternBuffersOf(int32_t code);

// One pass of the Gutmann method: count 1 and a fill byte (0xFFFF: random), or count 3 and three
// bytes repeated.
struct GutmannEntry {
    uint8_t Count;
    uint16_t Values[3];
};
const GutmannEntry* GutmannTable();  // 35 entries, in pass order
constexpr int kGutmannPasses = 35;

// The regions the BSI method samples after its 0xFF pass, relative to the block start.
struct SampleRegion {
    uint64_t Offset;
    uint64_t Length;
};
std::vector<SampleRegion> BsiSampleRegions(uint32_t length, uint32_t sectorSize);

// ---- volume and system helpers shared by the jobs ----

// `TFileSystemKind` of the drive of a path (0 when unknown); true when the kind is not 0.
bool GetFileSystemKind(const std::string& path, int& kind);
bool IsNtfsVolume(const std::string& path);
// Opens the block device of the drive that holds `path` for unbuffered reading and writing
// (platform::openVolumeDevice; `offset` is where the device begins in what was opened).
// 0 opened, -1 the device cannot be opened (or there is none), 702 the file-system kind is 0.
int32_t OpenRawVolume(const std::string& path, platform::File& device, platform::Volume* volume,
                      uint64_t* offset = nullptr);
// Writes the text of an errno value and a line end to standard output, and hands it to the
// error callback of the job that runs (kind 1, `code`).
void ReportSystemError(int error, int32_t code = -1);
// Only the standard-output line (diagnostics of what the caller is not to be told about).
void WriteSystemError(int error);

}  // namespace vx::wipe
