// Without libFuzzer a harness is a regression test: every file of its corpus runs once, so an
// input that once crashed a reader keeps being tried.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(VX_FUZZ_SUITE, EveryInputRunsThrough) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VX_FUZZ_CORPUS)) {
        if (!entry.is_regular_file()) continue;
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++count;
    }
    EXPECT_GT(count, 0u) << "an empty corpus: " << VX_FUZZ_CORPUS;
}
