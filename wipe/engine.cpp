#include "wipe/engine.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

#include "platform/unicode.h"
#include "platform/volumes.h"
#include "wipe/jobs.h"
#include "wipe/random_stream.h"
#include "wipe/volume_facts.h"

namespace vx::wipe {
namespace {

constexpr uint16_t kRandomPass = 0xFFFF;

// The published 35-pass sequence: four random passes, 0x55, 0xAA, the rotations of 92 49 24, the
// sixteen bytes 0x00..0xFF in steps of 0x11, the rotations of 92 49 24 again, the rotations of
// 6D B6 DB, four random passes.
constexpr GutmannEntry kGutmann[kGutmannPasses] = {
    {1, {kRandomPass, 0, 0}}, {1, {kRandomPass, 0, 0}}, {1, {kRandomPass, 0, 0}},
    {1, {kRandomPass, 0, 0}}, {1, {0x55, 0, 0}},        {1, {0xAA, 0, 0}},
    {3, {0x92, 0x49, 0x24}},  {3, {0x49, 0x24, 0x92}},  {3, {0x24, 0x92, 0x49}},
    {1, {0x00, 0, 0}},        {1, {0x11, 0, 0}},        {1, {0x22, 0, 0}},
    {1, {0x33, 0, 0}},        {1, {0x44, 0, 0}},        {1, {0x55, 0, 0}},
    {1, {0x66, 0, 0}},        {1, {0x77, 0, 0}},        {1, {0x88, 0, 0}},
    {1, {0x99, 0, 0}},        {1, {0xAA, 0, 0}},        {1, {0xBB, 0, 0}},
    {1, {0xCC, 0, 0}},        {1, {0xDD, 0, 0}},        {1, {0xEE, 0, 0}},
    {1, {0xFF, 0, 0}},        {3, {0x92, 0x49, 0x24}},  {3, {0x49, 0x24, 0x92}},
    {3, {0x24, 0x92, 0x49}},  {3, {0x6D, 0xB6, 0xDB}},  {3, {0xB6, 0xDB, 0x6D}},
    {3, {0xDB, 0x6D, 0xB6}},  {1, {kRandomPass, 0, 0}}, {1, {kRandomPass, 0, 0}},
    {1, {kRandomPass, 0, 0}}, {1, {kRandomPass, 0, 0}},
};

uint64_t roundUp(uint64_t value, uint64_t unit) {
    return unit == 0 ? value : (value + unit - 1) / unit * unit;
}

// Writes all of `length` bytes or fails (a short write continues where it stopped).
bool writeFully(platform::WipeTarget& target, const uint8_t* data, uint32_t length) {
    while (length > 0) {
        int64_t n = target.write(data, length);
        if (n <= 0) return false;
        data += n;
        length -= static_cast<uint32_t>(n);
    }
    return true;
}

// Reads exactly `length` bytes; a read that returns nothing ends the check as a failure.
bool readFully(platform::WipeTarget& target, uint8_t* data, uint32_t length) {
    while (length > 0) {
        int64_t n = target.read(data, length);
        if (n <= 0) return false;
        data += n;
        length -= static_cast<uint32_t>(n);
    }
    return true;
}

}  // namespace

// ---- the method table ----

int PassCount(int32_t method) {
    switch (method) {
        case 1:
        case 102:
        case 205:
            return 1;
        case 2:
            return kGutmannPasses;
        case 100:
        case 101:
            return 7;
        case 103:
        case 104:
        case 206:
            return 2;
        default:
            return 3;
    }
}

bool HonoursRepeat(int32_t method) { return method != 2 && method != 103 && method != 104; }

int PatternForPass(int32_t method, int pass) {
    switch (method) {
        case 101:
            return pass < 6 ? (pass & 1) : 3;
        case 205:
            return -1;
        case 206:
            return pass == 0 ? -1 : 1;
        default:
            return PassCount(method) == 1 ? 2 : pass % 3;
    }
}

bool MethodNeedsCrypto(int32_t code) {
    switch (code) {
        case 103: case 104: case 205: case 206:
        // The whole-volume codes; 803 and 804 reach the BSI body as 903 and 904 do, and a
        // BSI pass without its key stream would be no BSI pass.
        case 803: case 804: case 903: case 904: case 1005: case 1006:
            return true;
        default:
            return false;
    }
}

bool MethodNeedsVerify(int32_t code) { return code == 104 || code == 804 || code == 904; }

namespace {
// The block method a code applies (whole-volume codes 800 + n, 903 to 1006).
int32_t BlockMethodOf(int32_t code) { return code >= 800 ? code - 800 : code; }
}  // namespace

unsigned PatternBuffersOf(int32_t code) {
    const int32_t method = BlockMethodOf(code);
    switch (method) {
        case 2:
        case 103:
        case 104:
            return 0;  // bodies of their own
        case 102:
            return 1u << 0 | 1u << 2;  // zeros, and one random pass over the tail
        default:
            break;
    }
    unsigned mask = 0;
    for (int p = 0; p < PassCount(method); ++p) {
        const int pattern = PatternForPass(method, p);
        mask |= 1u << (pattern < 0 ? 2 : pattern);
    }
    return mask;
}

uint32_t BlockSizeFor(int32_t method) {
    switch (BlockMethodOf(method)) {
        case 2: case 103: case 104:
            return kPatternBufferSize;
        default:
            return kLargeBlockSize;
    }
}

const GutmannEntry* GutmannTable() { return kGutmann; }

std::vector<SampleRegion> BsiSampleRegions(uint32_t length, uint32_t sectorSize) {
    const uint64_t sector = sectorSize ? sectorSize : 512;
    // What is left of the byte budget after the stream pass, its read-back and the 0xFF pass:
    // ceil(length * 0.1) + 3 * length - 3 * length.
    const uint64_t remaining = (static_cast<uint64_t>(length) + 9) / 10;
    const uint64_t third = roundUp(remaining / 3, sector);
    std::vector<SampleRegion> regions;
    if (length <= third) {
        regions.push_back({0, length});
        return regions;
    }
    const uint64_t d = length - third;
    const uint64_t half = roundUp(d / 2, sector);
    regions.push_back({0, third});
    if (half + third > length) {
        regions.push_back({half, length - half});
    } else {
        regions.push_back({half, third});
        regions.push_back({d, third});
    }
    return regions;
}

// ---- CSystemHelper ----

CSystemHelper::CSystemHelper() { srand(static_cast<unsigned>(time(nullptr))); }

// ---- CVXShredder ----

CVXShredder::CVXShredder(bool cryptoOption, bool verifyOption)
    : cryptoOption_(cryptoOption), verifyOption_(verifyOption) {}

CVXShredder::~CVXShredder() {
    random_.reset();  // joins its worker before anything else goes
    if (streamKey_) EVP_CIPHER_CTX_free(streamKey_);
    if (streamKeyCopy_) EVP_CIPHER_CTX_free(streamKeyCopy_);
    if (streamBuffer_) OPENSSL_cleanse(streamBuffer_.data(), kStreamBufferSize);
}

int32_t CVXShredder::InitEngine(int32_t method) {
    progress_ = nullptr;
    error_ = nullptr;
    FolderCount = FileCount = FilesDone = 0;
    systemHelper_ = std::make_unique<CSystemHelper>();

    if (cryptoOption_) {
        unsigned char key[16], iv[16];
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        if (ctx && RAND_bytes(key, sizeof key) == 1 && RAND_bytes(iv, sizeof iv) == 1 &&
            EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, iv) == 1 &&
            EVP_CIPHER_CTX_set_padding(ctx, 0) == 1) {
            streamKey_ = ctx;
            streamKeyCopy_ = EVP_CIPHER_CTX_new();
            if (streamKeyCopy_ && EVP_CIPHER_CTX_copy(streamKeyCopy_, streamKey_) != 1) {
                EVP_CIPHER_CTX_free(streamKeyCopy_);
                streamKeyCopy_ = nullptr;
            }
        } else if (ctx) {
            EVP_CIPHER_CTX_free(ctx);
        }
        OPENSSL_cleanse(key, sizeof key);
        OPENSSL_cleanse(iv, sizeof iv);
    }
    if (method < 0) return 0;

    // Only what the method writes from is allocated now, so that a job short of memory fails
    // before it touches anything; nothing is filled until a block needs it.
    const int32_t block = BlockMethodOf(method);
    if ((block == 103 || block == 104) && !EnsureStreamBuffers()) return SHRED_NO_BUFFERS;
    if (block == 2 && !workBuffer_.allocateUncleared(kWorkBufferSize)) return SHRED_NO_BUFFERS;
    const unsigned patterns = PatternBuffersOf(method);
    for (int i = 0; i < 4; ++i) {
        if (!(patterns & (1u << i))) continue;
        if (!patterns_[i].allocateUncleared(kPatternBufferSize)) {
            for (auto& b : patterns_) b.release();
            return SHRED_NO_BUFFERS;
        }
        patternFilled_[i] = 0;
    }
    return 0;
}

bool CVXShredder::EnsureStreamBuffers() {
    if (!streamBuffer_ && !streamBuffer_.allocateUncleared(kStreamBufferSize)) return false;
    if (!streamRun_ && !streamRun_.allocateUncleared(kStreamRunSize)) return false;
    if (verifyOption_ && !readBuffer_ && !readBuffer_.allocateUncleared(kStreamRunSize)) return false;
    return true;
}

const uint8_t* CVXShredder::Pattern(int index, uint32_t length) {
    platform::AlignedBuffer& buffer = patterns_[index];
    if (!buffer) {
        if (!buffer.allocateUncleared(kPatternBufferSize)) return nullptr;
        patternFilled_[index] = 0;
    }
    length = std::min(length, kPatternBufferSize);
    uint32_t& filled = patternFilled_[index];
    if (filled < length) {
        static constexpr uint8_t kFill[4] = {0x00, 0xFF, 0, 0xAA};
        if (index == 2)
            FillRandom(buffer.data() + filled, length - filled);
        else
            std::memset(buffer.data() + filled, kFill[index], length - filled);
        filled = length;
    }
    return buffer.data();
}

void CVXShredder::SetCallbacks(TShredProgressCallback progress, TShredErrorCallback error,
                               intptr_t ctx1, intptr_t ctx2) {
    progress_ = progress;
    error_ = error;
    ctx1_ = ctx1;
    ctx2_ = ctx2;
}

void CVXShredder::ReportProgress(std::string_view name, uint64_t total, uint64_t done,
                                 uint32_t percent) const {
    if (!progress_) return;
    std::u16string text = platform::utf8ToUtf16(name);
    progress_(text.c_str(), total, done, percent, ctx1_, ctx2_);
}

void CVXShredder::ReportError(std::string_view text, int32_t kind, int32_t code) const {
    if (!error_) return;
    std::u16string wide = platform::utf8ToUtf16(text);
    error_(wide.c_str(), kind, code, ctx1_, ctx2_);
}

RandomStream* CVXShredder::Random() {
    if (!randomTried_) {
        randomTried_ = true;
        auto stream = std::make_unique<RandomStream>();
        if (stream->ok()) random_ = std::move(stream);
    }
    return random_.get();
}

void CVXShredder::FillRandom(uint8_t* data, size_t length) {
    if (RandomStream* stream = Random(); stream && stream->fill(data, length)) return;
    while (length > 0) {
        int piece = static_cast<int>(std::min<size_t>(length, 1 << 30));
        if (RAND_bytes(data, piece) != 1) {
            // The generator is unavailable: a seeded PRNG still gives patterns no disk can
            // predict from the old data.
            std::mt19937_64 prng(std::random_device{}() ^ static_cast<uint64_t>(time(nullptr)));
            for (size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(prng());
            return;
        }
        data += piece;
        length -= static_cast<size_t>(piece);
    }
}

void CVXShredder::RefillRandomBuffer() {
    // Fresh bytes are drawn as the next block reaches into the buffer.
    patternFilled_[2] = 0;
}

int32_t CVXShredder::WriteRandom(uint32_t length, bool flushEachChunk) {
    platform::WipeTarget& target = *info_.CurrentHandle;
    RandomStream* stream = Random();
    const uint8_t* fallback = stream ? nullptr : Pattern(2, 0);
    if (!stream && !fallback) return SHRED_WRITE_FAILED;
    uint32_t written = 0;
    while (written < length) {
        const uint32_t chunk = std::min<uint32_t>(length - written, RandomStream::kPiece);
        const uint8_t* bytes = fallback;
        if (stream) {
            bytes = stream->take(chunk);
            if (!bytes) return SHRED_WRITE_FAILED;
        } else {
            // No cipher: every chunk still gets bytes of its own from the next best generator.
            const uint32_t piece = std::min(chunk, kPatternBufferSize);
            FillRandom(patterns_[2].data(), piece);
            patternFilled_[2] = piece;
            if (!writeFully(target, fallback, piece)) return SHRED_WRITE_FAILED;
            written += piece;
            if (flushEachChunk && !target.flush()) return SHRED_WRITE_FAILED;
            continue;
        }
        // A write that takes nothing leaves the rest of the block as it was: no overwrite.
        if (!writeFully(target, bytes, chunk)) return SHRED_WRITE_FAILED;
        written += chunk;
        if (flushEachChunk && !target.flush()) return SHRED_WRITE_FAILED;
    }
    return 1;
}

int32_t CVXShredder::WriteChunks(int pattern, uint32_t length) {
    // A random pass never repeats a buffer: a drive that compresses or deduplicates would keep
    // one copy of it and the old data beside.
    if (pattern < 0 || pattern == 2) return WriteRandom(length, false);
    platform::WipeTarget& target = *info_.CurrentHandle;
    const uint8_t* buffer = Pattern(pattern, length);
    if (!buffer) return SHRED_WRITE_FAILED;
    uint32_t written = 0;
    while (written < length) {
        uint32_t chunk = std::min(length - written, kPatternBufferSize);
        const uint32_t wholeChunks = (length - written) / kPatternBufferSize;
        if (wholeChunks > 1) {
            // The same pattern again and again: one system call takes several chunks, and an
            // unbuffered write that large keeps the device busy between calls.
            const int64_t n = target.writeRepeated(buffer, kPatternBufferSize, wholeChunks);
            if (n <= 0) return SHRED_WRITE_FAILED;
            written += static_cast<uint32_t>(n);
            continue;
        }
        int64_t n = target.write(buffer, chunk);
        // A write that takes nothing leaves the rest of the block as it was: no overwrite.
        if (n <= 0) return SHRED_WRITE_FAILED;
        written += static_cast<uint32_t>(n);
    }
    return 1;
}

int32_t CVXShredder::WriteWithMethod(uint32_t length, int32_t method) {
    if (method == 103 || method == 104) return WriteBsiVerified(length);
    if (method == 2) return WriteGutmann35(length);
    if (!info_.CurrentHandle) return SHRED_WRITE_FAILED;
    platform::WipeTarget& target = *info_.CurrentHandle;
    const int64_t back = -static_cast<int64_t>(length);
    const uint64_t passes = PassesOf(method);
    for (uint64_t p = 0; p < passes; ++p) {
        if (p > 0 && !target.seek(back, SEEK_CUR)) return SHRED_WRITE_FAILED;
        const int32_t result = WritePass(length, method, p);
        if (result != 1) return result;
    }
    return 1;
}

uint64_t CVXShredder::PassesOf(int32_t method) const {
    if (method == 2) return kGutmannPasses;
    if (method == 103 || method == 104) return 2;
    return static_cast<uint64_t>(info_.Repeat) * static_cast<uint64_t>(PassCount(method));
}

int32_t CVXShredder::WritePass(uint32_t length, int32_t method, uint64_t pass) {
    if (!info_.CurrentHandle) return SHRED_WRITE_FAILED;
    if (method == 103 || method == 104) return pass == 0 ? BsiStreamPass(length) : BsiFfPass(length);
    if (method == 2) return GutmannPass(length, static_cast<int>(pass % kGutmannPasses), false);
    return WriteChunks(PatternForPass(method, static_cast<int>(pass % PassCount(method))), length);
}

int32_t CVXShredder::WriteWithMethodSynced(uint32_t length, int32_t method) {
    if (!info_.CurrentHandle) return SHRED_WRITE_FAILED;
    platform::WipeTarget& target = *info_.CurrentHandle;
    const uint64_t passes = PassesOf(method);
    int32_t outcome = 1;
    for (uint64_t p = 0; p < passes; ++p) {
        if (p > 0 && (!target.flush() || !target.seek(-static_cast<int64_t>(length), SEEK_CUR)))
            return SHRED_WRITE_FAILED;
        const int32_t result = WritePass(length, method, p);
        if (result == SHRED_WRITE_FAILED) return result;
        if (result != 1) outcome = result;
    }
    return outcome;
}

int32_t CVXShredder::WriteGutmann35(uint32_t length) {
    if (!info_.CurrentHandle) return SHRED_WRITE_FAILED;
    for (int k = 0; k < kGutmannPasses; ++k) {
        if (k > 0 && !info_.CurrentHandle->seek(-static_cast<int64_t>(length), SEEK_CUR))
            return SHRED_WRITE_FAILED;  // never write the next pass past the block
        const int32_t result = GutmannPass(length, k, true);
        if (result != 1) return result;
    }
    return 1;
}

int32_t CVXShredder::GutmannPass(uint32_t length, int pass, bool flushEachChunk) {
    const GutmannEntry& e = kGutmann[pass];
    if (e.Count == 1 && e.Values[0] == kRandomPass) return WriteRandom(length, flushEachChunk);
    if (!workBuffer_ && !workBuffer_.allocateUncleared(kWorkBufferSize)) return SHRED_WRITE_FAILED;
    platform::WipeTarget& target = *info_.CurrentHandle;
    uint8_t* work = workBuffer_.data();
    const uint32_t filled = std::min(length, kWorkBufferSize);
    if (e.Count == 1) {
        std::memset(work, e.Values[0] & 0xFF, filled);
    } else {
        const uint8_t bytes[3] = {static_cast<uint8_t>(e.Values[0]), static_cast<uint8_t>(e.Values[1]),
                                  static_cast<uint8_t>(e.Values[2])};
        for (uint32_t i = 0; i < filled; ++i) work[i] = bytes[i % 3];
    }
    uint32_t written = 0;
    while (written < length) {
        uint32_t chunk = std::min(length - written, kWorkBufferSize);
        int64_t n = target.write(work, chunk);
        if (n <= 0) return SHRED_WRITE_FAILED;
        written += static_cast<uint32_t>(n);
        if (flushEachChunk && !target.flush()) return SHRED_WRITE_FAILED;
    }
    return 1;
}

bool CVXShredder::NextStreamRun(uint8_t* out, uint32_t length) {
    if (!streamKey_) return false;
    // Each block of the stream is the one before it encrypted, the chain going on from call to
    // call; the stream buffer holds the block the run goes on from.
    const uint8_t* previous = streamBuffer_.data();
    const uint32_t blocks = (length + kStreamBufferSize - 1) / kStreamBufferSize;
    for (uint32_t k = 0; k < blocks; ++k) {
        uint8_t* block = out + static_cast<size_t>(k) * kStreamBufferSize;
        int produced = 0;
        if (EVP_EncryptUpdate(streamKey_, block, &produced, previous, kStreamBufferSize) != 1 ||
            produced != static_cast<int>(kStreamBufferSize))
            return false;
        previous = block;
    }
    std::memcpy(streamBuffer_.data(), previous, kStreamBufferSize);
    return true;
}

bool CVXShredder::RestoreStreamKey(EVP_CIPHER_CTX* saved) {
    return streamKey_ && saved && EVP_CIPHER_CTX_copy(streamKey_, saved) == 1;
}

int32_t CVXShredder::WriteBsiVerified(uint32_t length) {
    if (length == 0) return 1;
    const int32_t stream = BsiStreamPass(length);
    if (stream != 1) return stream;
    if (!info_.CurrentHandle->seek(-static_cast<int64_t>(length), SEEK_CUR)) return SHRED_WRITE_FAILED;
    return BsiFfPass(length);
}

int32_t CVXShredder::BsiStreamPass(uint32_t length) {
    if (length == 0) return 1;
    if (!info_.CurrentHandle || !EnsureStreamBuffers()) return SHRED_WRITE_FAILED;
    platform::WipeTarget& target = *info_.CurrentHandle;
    if (!streamKey_) {
        // Zeros are no AES stream: refuse instead of writing them under the method's name.
        ReportError("BSI-Verfahren: AES-Schlüsselstrom nicht verfügbar", 1, SHRED_WRITE_FAILED);
        return SHRED_WRITE_FAILED;
    }
    const int64_t start = target.position();
    if (start < 0) return SHRED_WRITE_FAILED;

    // The saved state fixes the stream that follows, so the read-back can regenerate it.
    EVP_CIPHER_CTX* saved = nullptr;
    struct SavedKey {
        EVP_CIPHER_CTX*& ctx;
        ~SavedKey() {
            if (ctx) EVP_CIPHER_CTX_free(ctx);
        }
    } savedGuard{saved};
    if (verifyOption_) {
        saved = EVP_CIPHER_CTX_new();
        if (!saved || EVP_CIPHER_CTX_copy(saved, streamKey_) != 1) return SHRED_WRITE_FAILED;
    }

    // The stream starts again from zeros in every call, its chain going on from the key's state;
    // many of its blocks go out in one write, not a small write each.
    uint8_t* run = streamRun_.data();
    std::memset(streamBuffer_.data(), 0, kStreamBufferSize);
    for (uint32_t written = 0; written < length;) {
        const uint32_t piece = std::min(length - written, kStreamRunSize);
        if (!NextStreamRun(run, piece) || !writeFully(target, run, piece)) return SHRED_WRITE_FAILED;
        written += piece;
    }
    if (!target.flush()) return SHRED_WRITE_FAILED;

    // A mismatch ends the block, but the caller goes on with the next one, which must begin
    // where this one ends.
    auto mismatch = [&]() -> int32_t {
        return target.seek(start + static_cast<int64_t>(length), SEEK_SET) ? SHRED_VERIFY_MISMATCH
                                                                           : SHRED_WRITE_FAILED;
    };
    // A handle opened without read access can never pass a check: that fails the job instead of
    // leaving every following block without its 0xFF pass.
    auto readFailure = [&]() -> int32_t {
        return target.lastError() == EBADF ? SHRED_WRITE_FAILED : mismatch();
    };

    // Read-back of the stream pass.
    if (verifyOption_) {
        if (!target.seek(-static_cast<int64_t>(length), SEEK_CUR) || !RestoreStreamKey(saved))
            return mismatch();
        std::memset(streamBuffer_.data(), 0, kStreamBufferSize);
        uint8_t* readBack = readBuffer_.data();
        for (uint32_t checked = 0; checked < length;) {
            const uint32_t piece = std::min(length - checked, kStreamRunSize);
            if (!NextStreamRun(run, piece)) return mismatch();
            if (!readFully(target, readBack, piece)) return readFailure();
            if (std::memcmp(readBack, run, piece) != 0) return mismatch();
            checked += piece;
        }
    }
    return 1;
}

int32_t CVXShredder::BsiFfPass(uint32_t length) {
    if (length == 0) return 1;
    if (!info_.CurrentHandle || !EnsureStreamBuffers()) return SHRED_WRITE_FAILED;
    platform::WipeTarget& target = *info_.CurrentHandle;
    const int64_t start = target.position();
    if (start < 0) return SHRED_WRITE_FAILED;
    auto mismatch = [&]() -> int32_t {
        return target.seek(start + static_cast<int64_t>(length), SEEK_SET) ? SHRED_VERIFY_MISMATCH
                                                                           : SHRED_WRITE_FAILED;
    };
    auto readFailure = [&]() -> int32_t {
        return target.lastError() == EBADF ? SHRED_WRITE_FAILED : mismatch();
    };

    const uint8_t* ff = Pattern(1, std::min(length, kPatternBufferSize));
    if (!ff) return SHRED_WRITE_FAILED;
    uint32_t written = 0;
    while (written < length) {
        uint32_t piece = std::min(length - written, kPatternBufferSize);
        if (!writeFully(target, ff, piece)) return SHRED_WRITE_FAILED;
        written += piece;
    }
    if (!target.flush()) return SHRED_WRITE_FAILED;

    // Sampled check of the 0xFF pass.
    if (verifyOption_) {
        uint8_t* readBack = readBuffer_.data();
        for (const SampleRegion& region : BsiSampleRegions(length, info_.SectorSize)) {
            if (!target.seek(start + static_cast<int64_t>(region.Offset), SEEK_SET))
                return mismatch();
            uint64_t left = region.Length;
            while (left > 0) {
                uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(left, kStreamBufferSize));
                if (!readFully(target, readBack, piece)) return readFailure();
                if (std::memcmp(readBack, ff, piece) != 0) return mismatch();
                left -= piece;
            }
        }
        if (!target.seek(start + static_cast<int64_t>(length), SEEK_SET)) return SHRED_WRITE_FAILED;
    }
    return 1;
}

// ---- volume and system helpers ----

bool GetFileSystemKind(const std::string& path, int& kind) {
    platform::Volume volume;
    kind = VolumeFactsOf(path, volume) ? volume.fileSystemKind : platform::FsUnknown;
    return kind != platform::FsUnknown;
}

bool IsNtfsVolume(const std::string& path) {
    int kind = 0;
    return GetFileSystemKind(path, kind) && kind == platform::FsNtfs;
}

int32_t OpenRawVolume(const std::string& path, platform::File& device, platform::Volume* volume,
                      uint64_t* offset) {
    device.close();
    platform::Volume v;
    if (!VolumeFactsOf(path, v)) return -1;
    if (volume) *volume = v;
    if (v.fileSystemKind == platform::FsUnknown) return 702;
    uint64_t start = 0;
    int error = 0;
    if (!platform::openVolumeDevice(v, device, start, &error)) {
        ReportSystemError(error);
        return -1;
    }
    if (offset) *offset = start;
    return 0;
}

void WriteSystemError(int error) {
    std::string text = platform::errorText(error) + "\n";
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
}

void ReportSystemError(int error, int32_t code) {
    WriteSystemError(error);
    // Callers with a window never see standard output: the reason goes to the job's error
    // callback as well.
    if (const CVXShredder* engine = CurrentEngine())
        engine->ReportError("Systemfehler: " + platform::errorText(error), 1, code);
}

}  // namespace vx::wipe
