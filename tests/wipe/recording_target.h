#pragma once
// A file in memory that records what a wipe does to it: every write (offset, length, the bytes),
// every seek and flush. Reads return what was written; faults can be switched on.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"

namespace vxtest {

class RecordingTarget : public vx::platform::WipeTarget {
public:
    struct Write {
        int64_t offset;
        std::vector<uint8_t> bytes;
    };

    std::vector<uint8_t> data;
    std::vector<Write> writes;
    int seeks = 0;
    int flushes = 0;
    int64_t pos = 0;

    bool failWrites = false;
    bool writesTakeNothing = false;  // every write reports 0 bytes
    bool failSeeks = false;
    bool readsReturnNothing = false;
    int64_t corruptOffset = -1;  // a read covering this byte sees it flipped
    bool corruptOnlyFF = false;  // ... only once it holds 0xFF (the sampled check sees it)

    int64_t write(const void* p, size_t length) override {
        if (failWrites) {
            lastError_ = 5;
            return -1;
        }
        if (writesTakeNothing) return 0;
        const auto* b = static_cast<const uint8_t*>(p);
        writes.push_back({pos, std::vector<uint8_t>(b, b + length)});
        if (data.size() < static_cast<size_t>(pos) + length) data.resize(pos + length);
        std::memcpy(data.data() + pos, b, length);
        pos += static_cast<int64_t>(length);
        return static_cast<int64_t>(length);
    }
    int64_t read(void* p, size_t length) override {
        if (readsReturnNothing || pos >= static_cast<int64_t>(data.size())) return 0;
        size_t n = std::min(length, data.size() - static_cast<size_t>(pos));
        std::memcpy(p, data.data() + pos, n);
        if (corruptOffset >= pos && corruptOffset < pos + static_cast<int64_t>(n) &&
            (!corruptOnlyFF || data[corruptOffset] == 0xFF))
            static_cast<uint8_t*>(p)[corruptOffset - pos] ^= 0x5A;
        pos += static_cast<int64_t>(n);
        return static_cast<int64_t>(n);
    }
    bool seek(int64_t offset, int whence) override {
        if (failSeeks) return false;
        int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? pos : static_cast<int64_t>(data.size());
        if (base + offset < 0) return false;
        ++seeks;
        pos = base + offset;
        return true;
    }
    int64_t position() const override { return pos; }
    bool flush() override {
        ++flushes;
        return true;
    }
};

// What a run of bytes holds: "00", "FF", "AA" ... for one repeated byte, a three-byte cycle
// "924924", or "random" for anything else.
inline std::string classify(const std::vector<uint8_t>& bytes, size_t from = 0, size_t length = SIZE_MAX) {
    length = std::min(length, bytes.size() - from);
    if (length == 0) return "empty";
    const uint8_t* b = bytes.data() + from;
    auto hex = [](uint8_t v) {
        const char* d = "0123456789ABCDEF";
        return std::string{d[v >> 4], d[v & 15]};
    };
    bool same = true;
    for (size_t i = 1; i < length && same; ++i) same = b[i] == b[0];
    if (same) return hex(b[0]);
    if (length >= 6) {
        bool cycle = true;
        for (size_t i = 3; i < length && cycle; ++i) cycle = b[i] == b[i - 3];
        if (cycle) return hex(b[0]) + hex(b[1]) + hex(b[2]);
    }
    return "random";
}

}  // namespace vxtest
