#include "wipe/engine.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/wipe/recording_target.h"

using namespace vx::wipe;
using vxtest::classify;
using vxtest::RecordingTarget;

namespace {

struct Pass {
    int64_t offset;
    size_t length;
    std::string pattern;
};

// Contiguous writes form one pass; a move back starts the next.
std::vector<Pass> passesOf(const RecordingTarget& t) {
    std::vector<Pass> passes;
    std::vector<uint8_t> bytes;
    int64_t start = 0, end = -1;
    auto close = [&] {
        if (!bytes.empty()) passes.push_back({start, bytes.size(), classify(bytes)});
        bytes.clear();
    };
    for (const auto& w : t.writes) {
        if (w.offset != end) {
            close();
            start = w.offset;
        }
        bytes.insert(bytes.end(), w.bytes.begin(), w.bytes.end());
        end = w.offset + static_cast<int64_t>(w.bytes.size());
    }
    close();
    return passes;
}

struct Engine {
    CVXShredder engine;
    RecordingTarget target;
    explicit Engine(int32_t method, uint32_t repeat = 1, bool crypto = true)
        : engine(crypto && MethodNeedsCrypto(method), MethodNeedsVerify(method)) {
        EXPECT_EQ(engine.InitEngine(), 0);
        engine.Info().Repeat = repeat;
        engine.Info().CurrentHandle = &target;
    }
};

struct ErrorRecord {
    std::u16string text;
    int32_t kind, code;
};
std::vector<ErrorRecord> g_errors;
void recordError(const char16_t* text, int32_t kind, int32_t code, intptr_t, intptr_t) {
    g_errors.push_back({text, kind, code});
}

}  // namespace

TEST(OverwriteMethods, EachMethodWritesItsPassesInOrder) {
    const std::vector<std::string> three = {"00", "FF", "random"};
    struct Case {
        int32_t method;
        uint32_t repeat;
        uint32_t length;
        std::vector<std::string> patterns;
    } cases[] = {
        {0, 1, 8192, three},
        {0, 2, 8192, {"00", "FF", "random", "00", "FF", "random"}},
        {7, 1, 8192, three},  // unknown codes behave like 0
        {3, 1, 8192, three},  // as a block method the name-wipe code is 0
        {1, 3, 8192, {"random", "random", "random"}},
        {102, 1, 8192, {"random"}},
        {100, 1, 8192, {"00", "FF", "random", "00", "FF", "random", "00"}},
        {101, 1, 8192, {"00", "FF", "00", "FF", "00", "FF", "AA"}},
        {205, 1, 8192, {"random"}},
        {206, 2, 300000, {"random", "FF", "random", "FF"}},
        {0, 0, 8192, {}},  // Repeat 0 writes nothing and succeeds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("method " + std::to_string(c.method) + " repeat " + std::to_string(c.repeat));
        Engine e(c.method, c.repeat);
        ASSERT_EQ(e.engine.WriteWithMethod(c.length, c.method), 1);
        auto passes = passesOf(e.target);
        ASSERT_EQ(passes.size(), c.patterns.size());
        for (size_t i = 0; i < passes.size(); ++i) {
            EXPECT_EQ(passes[i].offset, 0) << "pass " << i;
            EXPECT_EQ(passes[i].length, c.length) << "pass " << i;
            EXPECT_EQ(passes[i].pattern, c.patterns[i]) << "pass " << i;
        }
        // A move back before every pass but the very first; the block ends where it began + length.
        EXPECT_EQ(e.target.seeks, passes.empty() ? 0 : static_cast<int>(passes.size()) - 1);
        EXPECT_EQ(e.target.pos, passes.empty() ? 0 : c.length);
    }
}

// Every random pass of every method is a stream of its own: no 4 KiB block appears twice, within
// a pass or across the passes of a job (a repeated buffer would let a deduplicating drive keep
// one copy). The blocks are long enough for the stream to be generated ahead on its worker.
TEST(OverwriteMethods, RandomPassesNeverRepeatABlock) {
    constexpr size_t kBlock = 4096;
    struct Case {
        int32_t method;
        uint32_t repeat;
        uint32_t length;
    } cases[] = {{1, 3, 3u << 20}, {0, 1, 5u << 20}, {100, 1, 3u << 20},  {102, 1, 5u << 20},
                 {205, 2, 3u << 20}, {206, 1, 5u << 20}, {2, 1, (1u << 20) + 8192},
                 {103, 1, 3u << 20}, {104, 1, (1u << 20) + 4096}};
    for (const auto& c : cases) {
        SCOPED_TRACE("method " + std::to_string(c.method));
        Engine e(c.method, c.repeat);
        ASSERT_EQ(e.engine.WriteWithMethod(c.length, c.method), 1);
        // The passes as written: contiguous writes joined, a move back starting the next.
        std::vector<std::vector<uint8_t>> passes;
        int64_t end = -1;
        for (const auto& w : e.target.writes) {
            if (w.offset != end) passes.emplace_back();
            passes.back().insert(passes.back().end(), w.bytes.begin(), w.bytes.end());
            end = w.offset + static_cast<int64_t>(w.bytes.size());
        }
        std::set<std::string> seen;
        size_t randomBlocks = 0, repeats = 0;
        for (const auto& pass : passes) {
            for (size_t at = 0; at + kBlock <= pass.size(); at += kBlock) {
                if (classify(pass, at, kBlock) != "random") continue;
                ++randomBlocks;
                if (!seen.emplace(reinterpret_cast<const char*>(pass.data() + at), kBlock).second) ++repeats;
            }
        }
        EXPECT_EQ(repeats, 0u);
        EXPECT_GE(randomBlocks, c.length / kBlock);
    }
}

TEST(OverwriteMethods, FailuresReturn200) {
    Engine writes(0);
    writes.target.failWrites = true;
    EXPECT_EQ(writes.engine.WriteWithMethod(4096, 0), 200);
    Engine seeks(0);
    seeks.target.failSeeks = true;
    EXPECT_EQ(seeks.engine.WriteWithMethod(4096, 0), 200);
    EXPECT_EQ(seeks.target.data.size(), 4096u);  // nothing written past the block
}

// A write that takes no bytes leaves the block as it was: that is no overwrite.
TEST(OverwriteMethods, AWriteThatTakesNothingIsAFailure) {
    for (int32_t method : {0, 1, 2, 205, 103}) {
        Engine e(method);
        e.target.writesTakeNothing = true;
        EXPECT_EQ(e.engine.WriteWithMethod(8192, method), 200) << "method " << method;
    }
}

TEST(Gutmann, TableIsThePublishedSequence) {
    const std::vector<std::string> expected = {
        "random", "random", "random", "random", "55", "AA", "924924", "492492", "249249",
        "00", "11", "22", "33", "44", "55", "66", "77", "88", "99", "AA", "BB", "CC", "DD", "EE", "FF",
        "924924", "492492", "249249", "6DB6DB", "B6DB6D", "DB6DB6",
        "random", "random", "random", "random"};
    ASSERT_EQ(expected.size(), static_cast<size_t>(kGutmannPasses));
    const GutmannEntry* table = GutmannTable();
    for (int k = 0; k < kGutmannPasses; ++k) {
        const auto& e = table[k];
        std::string text;
        if (e.Count == 1 && e.Values[0] == 0xFFFF) {
            text = "random";
        } else {
            std::vector<uint8_t> bytes;
            for (int i = 0; i < 6; ++i) bytes.push_back(static_cast<uint8_t>(e.Values[e.Count == 3 ? i % 3 : 0]));
            text = classify(bytes);
        }
        EXPECT_EQ(text, expected[k]) << "entry " << k;
    }

    // A 256 KiB block receives all 35 passes in that order, each flushed, Repeat ignored.
    Engine g(2, 5);
    ASSERT_EQ(g.engine.WriteWithMethod(262144, 2), 1);
    auto passes = passesOf(g.target);
    ASSERT_EQ(passes.size(), 35u);
    for (int k = 0; k < 35; ++k) {
        EXPECT_EQ(passes[k].pattern, expected[k]) << "pass " << k;
        EXPECT_EQ(passes[k].length, 262144u);
        EXPECT_EQ(passes[k].offset, 0);
    }
    EXPECT_GE(g.target.flushes, 35);
    EXPECT_NE(g.target.writes[0].bytes, g.target.writes[1].bytes);  // random passes differ
}

TEST(Gutmann, AFailedMoveBackStopsInsteadOfWritingPastTheBlock) {
    Engine g(2);
    g.target.failSeeks = true;
    EXPECT_EQ(g.engine.WriteGutmann35(8192), 200);
    EXPECT_EQ(g.target.data.size(), 8192u);
}

TEST(Bsi, SampleRegions) {
    struct Case {
        uint32_t length, sector;
        std::vector<std::pair<uint64_t, uint64_t>> regions;
    } cases[] = {
        // third = 33 -> 512, half = 244 -> 512: the second region ends the block, no third.
        {1000, 512, {{0, 512}, {512, 488}}},
        {1048576, 512, {{0, 35328}, {506880, 35328}, {1013248, 35328}}},
        // A block no longer than one region is checked whole.
        {512, 512, {{0, 512}}},
        // The whole-volume wipe rounds with 2048-byte sectors.
        {262144, 2048, {{0, 10240}, {126976, 10240}, {251904, 10240}}},
    };
    for (const auto& c : cases) {
        auto regions = BsiSampleRegions(c.length, c.sector);
        ASSERT_EQ(regions.size(), c.regions.size()) << c.length;
        for (size_t i = 0; i < regions.size(); ++i) {
            EXPECT_EQ(regions[i].Offset, c.regions[i].first) << c.length << " region " << i;
            EXPECT_EQ(regions[i].Length, c.regions[i].second) << c.length << " region " << i;
        }
    }
}

TEST(Bsi, StreamPassThenFFWithReadBackAndSampledCheck) {
    Engine e(104);
    ASSERT_TRUE(e.engine.HasStreamCipher());
    ASSERT_EQ(e.engine.WriteWithMethod(1048576, 104), 1);
    auto passes = passesOf(e.target);
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0].pattern, "random");
    EXPECT_EQ(passes[1].pattern, "FF");
    EXPECT_EQ(classify(e.target.data), "FF");
    EXPECT_EQ(e.target.pos, 1048576);

    // The stream never repeats: the next block continues the chain.
    std::vector<uint8_t> first(e.target.writes[0].bytes.begin(), e.target.writes[0].bytes.begin() + 64);
    RecordingTarget next;
    e.engine.Info().CurrentHandle = &next;
    ASSERT_EQ(e.engine.WriteWithMethod(4096, 104), 1);
    EXPECT_NE(std::vector<uint8_t>(next.writes[0].bytes.begin(), next.writes[0].bytes.begin() + 64), first);
}

TEST(Bsi, VerifyFailuresReturn250) {
    Engine corrupt(104);
    corrupt.target.corruptOffset = 5000;
    EXPECT_EQ(corrupt.engine.WriteWithMethod(65536, 104), 250);
    EXPECT_NE(classify(corrupt.target.data), "FF");  // the 0xFF pass is skipped
    // The caller goes on with the next block: it must start where this one ends, or the end of
    // the range would never be written.
    EXPECT_EQ(corrupt.target.pos, 65536);

    // A read that returns nothing ends the check as a failure instead of looping.
    Engine empty(104);
    empty.target.readsReturnNothing = true;
    EXPECT_EQ(empty.engine.WriteWithMethod(65536, 104), 250);
    EXPECT_EQ(empty.target.pos, 65536);

    // A mismatch in the sampled check of the 0xFF pass.
    Engine sampled(104);
    sampled.target.corruptOffset = 100;
    sampled.target.corruptOnlyFF = true;
    EXPECT_EQ(sampled.engine.WriteWithMethod(65536, 104), 250);
    EXPECT_EQ(classify(sampled.target.data), "FF");
    EXPECT_EQ(sampled.target.pos, 65536);

    // Without verify nothing is read back.
    Engine plain(103);
    plain.target.readsReturnNothing = true;
    EXPECT_EQ(plain.engine.WriteWithMethod(65536, 103), 1);
    EXPECT_EQ(passesOf(plain.target).size(), 2u);
}

// A handle that cannot be read can never pass the check: the job fails at once instead of going
// on block after block without the 0xFF pass.
TEST(Bsi, AHandleThatCannotBeReadFailsTheVerifiedMethod) {
    const std::string path = vxtest::Sandbox::current().writeFile("nurschreiben.bin", std::string(65536, 'w'));
    vx::platform::File file;
    ASSERT_TRUE(file.open(path, O_WRONLY, vx::platform::WriteMode::Unbuffered));
    Engine e(104);
    e.engine.Info().CurrentHandle = &file;
    EXPECT_EQ(e.engine.WriteWithMethod(65536, 104), 200);
}

TEST(Bsi, WithoutACipherTheMethodFailsInsteadOfWritingZeros) {
    g_errors.clear();
    Engine e(103, 1, /*crypto=*/false);
    e.engine.SetCallbacks(nullptr, recordError, 0, 0);
    EXPECT_EQ(e.engine.WriteWithMethod(8192, 103), 200);
    EXPECT_TRUE(e.target.writes.empty());
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_EQ(g_errors[0].code, 200);
    EXPECT_EQ(g_errors[0].kind, 1);
}

TEST(MethodOptions, CryptoAndVerifyFollowTheCode) {
    for (int32_t code : {103, 104, 205, 206, 803, 804, 903, 904, 1005, 1006})
        EXPECT_TRUE(MethodNeedsCrypto(code)) << code;
    for (int32_t code : {0, 1, 2, 3, 100, 101, 102, 800, 802, 1003})
        EXPECT_FALSE(MethodNeedsCrypto(code)) << code;
    for (int32_t code : {104, 804, 904}) EXPECT_TRUE(MethodNeedsVerify(code)) << code;
    for (int32_t code : {103, 903, 205, 0}) EXPECT_FALSE(MethodNeedsVerify(code)) << code;
}
