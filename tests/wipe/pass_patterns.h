#pragma once
// What each pass of a method should leave, and what a span of bytes read back holds, in the
// names `classify` gives: the tests that watch passes reach the medium compare the two.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/wipe/recording_target.h"
#include "wipe/engine.h"

namespace vxtest {

// The pattern of each block of a pass, the passes' block being the unit a method writes from the
// start of its buffer: "00", "FF", "924924", "random" ... or "mixed" when they differ.
inline std::string patternOf(const std::string& bytes, size_t unit) {
    const std::vector<uint8_t> all(bytes.begin(), bytes.end());
    std::string pattern;
    for (size_t at = 0; at < all.size(); at += unit) {
        const std::string p = classify(all, at, unit);
        if (pattern.empty()) pattern = p;
        if (p != pattern) return "mixed";
    }
    return pattern;
}

// The patterns of a method's passes in the order they are written, repetitions included.
inline std::vector<std::string> expectedPasses(int32_t method, uint32_t repeat) {
    std::vector<std::string> passes;
    if (method == 2) {
        const vx::wipe::GutmannEntry* table = vx::wipe::GutmannTable();
        for (int k = 0; k < vx::wipe::kGutmannPasses; ++k) {
            const auto& e = table[k];
            if (e.Count == 1 && e.Values[0] == 0xFFFF) {
                passes.push_back("random");
                continue;
            }
            std::vector<uint8_t> six;
            for (int i = 0; i < 6; ++i) six.push_back(static_cast<uint8_t>(e.Values[e.Count == 3 ? i % 3 : 0]));
            passes.push_back(classify(six));
        }
        return passes;
    }
    for (uint32_t r = 0; r < repeat; ++r)
        for (int p = 0; p < vx::wipe::PassCount(method); ++p) {
            const int pattern = vx::wipe::PatternForPass(method, p);
            static const char* kNames[] = {"00", "FF", "random", "AA"};
            passes.push_back(pattern < 0 ? "random" : kNames[pattern]);
        }
    return passes;
}

}  // namespace vxtest
