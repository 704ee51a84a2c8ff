// The deleted-name wipe on FAT layouts mkfs.vfat seldom makes (chains across FAT sector
// boundaries, large sectors, reserved high bits) and on randomly damaged images: nothing but
// cleared entries ever changes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/unicode.h"
#include "tests/support/command.h"
#include "tests/support/images.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"
#include "tests/wipe/wipe_test_support.h"
#include "tests/wipe_names/name_test_support.h"
#include "wipe/fat_name_wipe.h"
#include "wipe/fat_structures.h"
#include "wipe/fat_volume.h"
#include "wipe/include/Rirozere.h"
#include "wipe/le_bytes.h"


namespace {

using vxtest::NameProbe;
using vxtest::token;
using vxtest::writeAt;
std::string readAll(const std::string& path) { return vxtest::readFile(path); }

using vxtest::ImageFs;
using vxtest::runCommand;
namespace fat = vx::wipe::fat;

// Empty files with 8.3 names "<5 letters><3 digits>.TXT" (no long-name entries, no clusters).
std::vector<std::string> emptyFiles(const std::string& prefix, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%03d.TXT", prefix.c_str(), i);
        names.push_back(vxtest::Sandbox::current().writeFile(std::string("leer/") + name, ""));
    }
    return names;
}

std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Every 32-byte entry that differs was a deleted entry and is 0xE5 and 31 zeros now.
void expectOnlyDeletedEntriesCleared(const std::string& before, const std::string& after) {
    ASSERT_EQ(before.size(), after.size());
    const std::string cleared = std::string(1, '\xE5') + std::string(31, '\0');
    for (size_t at = 0; at + 32 <= before.size(); at += 32) {
        if (before.compare(at, 32, after, at, 32) == 0) continue;
        EXPECT_EQ(static_cast<uint8_t>(before[at]), fat::kDirDeleted) << "offset " << at;
        EXPECT_EQ(after.compare(at, 32, cleared), 0) << "offset " << at;
    }
}

class FatLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!vxtest::haveProgram("mkfs.vfat") || !vxtest::haveProgram("mcopy") ||
            !vxtest::haveProgram("fsck.fat"))
            GTEST_SKIP() << "dosfstools or mtools missing";
    }
    bool run(const std::vector<std::string>& argv) {
        const auto r = runCommand(argv);
        if (r.exitCode != 0) ADD_FAILURE() << argv[0] << ": " << r.output;
        return r.exitCode == 0;
    }
    vxtest::ScopedEnv skipCheck_{"MTOOLS_SKIP_CHECK", "1"};
};

// FAT12 packs two entries into three bytes; the entry of cluster 341 is split between the FAT's
// first and second sector. A folder whose chain runs 341 -> 342 must be followed through it.
TEST_F(FatLayoutTest, Fat12ChainThroughTheFatSectorBoundary) {
    vxtest::VolumeImage image(ImageFs::Fat12, 4u << 20, false);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string img = image.image();
    vx::wipe::FatVolume probe;
    ASSERT_EQ(probe.Open(img), 0);
    ASSERT_TRUE(probe.ReadBootSector());
    ASSERT_EQ(probe.Type, vx::wipe::FatType::Fat12);
    const uint32_t clusterBytes = probe.ClusterBytes;
    probe.Close();

    // Clusters 2 to 340 hold a file, so the folder begins at 341.
    const std::string filler =
        vxtest::Sandbox::current().writeFile("fuell.bin", std::string(339u * clusterBytes, 'F'));
    ASSERT_TRUE(run({"mcopy", "-i", img, filler, "::/FUELL.BIN"}));
    ASSERT_TRUE(run({"mmd", "-i", img, "::/GROSS"}));
    const std::string prefix = token().substr(0, 5);
    const int count = static_cast<int>(clusterBytes / 32) + 8;  // the folder needs a second cluster
    const auto files = emptyFiles(prefix, count);
    std::vector<std::string> argv = {"mcopy", "-i", img};
    argv.insert(argv.end(), files.begin(), files.end());
    argv.push_back("::/GROSS/");
    ASSERT_TRUE(run(argv));
    // Deleted entries in both clusters of the folder.
    const std::vector<int> doomed = {3, 4, count - 3, count - 1};
    for (int i : doomed) ASSERT_TRUE(run({"mdel", "-i", img, "::/GROSS/" + baseName(files[i])}));

    ASSERT_EQ(probe.Open(img), 0);
    ASSERT_TRUE(probe.ReadBootSector());
    ASSERT_TRUE(probe.ReadFat());
    std::vector<uint8_t> root(size_t{probe.RootSectors} * probe.BytesPerSector);
    ASSERT_TRUE(probe.ReadSectors(probe.RootStart, probe.RootSectors, root.data()));
    std::vector<vx::wipe::FatFolder> stack;
    vx::wipe::ClearDirectoryBuffer(root.data(), root.size(), "\\", stack, false);
    ASSERT_EQ(stack.size(), 1u);
    ASSERT_EQ(stack[0].FirstCluster, 341u) << "the fixture must put the folder across the boundary";
    ASSERT_EQ(probe.Chain(341).size(), 2u);
    probe.Close();

    const std::string before = readAll(img);
    for (int i : doomed) ASSERT_NE(before.find(baseName(files[i]).substr(1, 7)), std::string::npos);
    vxtest::ShredCall call;
    EXPECT_EQ(call.run(img, SHRED_METHOD_DELETED_NAMES), SHRED_OK);
    const std::string after = readAll(img);
    for (int i : doomed) EXPECT_EQ(after.find(baseName(files[i]).substr(1, 7)), std::string::npos) << i;
    expectOnlyDeletedEntriesCleared(before, after);
    const auto fsck = runCommand({"fsck.fat", "-n", img});
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
}

// Disks with 4096-byte sectors: every offset of the volume counts in its own sector size.
TEST_F(FatLayoutTest, FourKibibyteSectors) {
    const std::string img = vxtest::Sandbox::current().tmpDir() + "/4k.img";
    ASSERT_TRUE(run({"mkfs.vfat", "-S", "4096", "-C", img, "32768"}));
    const std::string local = vxtest::Sandbox::current().writeFile("local/inhalt.txt", "Inhalt\n");
    const NameProbe gone{token()};
    ASSERT_TRUE(run({"mmd", "-i", img, "::/ORDNER"}));
    ASSERT_TRUE(run({"mcopy", "-i", img, local, "::/ORDNER/" + gone.longName()}));
    ASSERT_TRUE(run({"mcopy", "-i", img, local, "::/ORDNER/BLEIBT.TXT"}));
    ASSERT_TRUE(run({"mdel", "-i", img, "::/ORDNER/" + gone.longName()}));
    const std::string before = readAll(img);
    ASSERT_NE(before.find(gone.longForm()), std::string::npos);

    vxtest::ShredCall call;
    EXPECT_EQ(call.run(img, SHRED_METHOD_DELETED_NAMES), SHRED_OK);
    const std::string after = readAll(img);
    EXPECT_EQ(after.find(gone.longForm()), std::string::npos);
    EXPECT_EQ(after.find(gone.shortForm()), std::string::npos);
    expectOnlyDeletedEntriesCleared(before, after);
    const auto fsck = runCommand({"fsck.fat", "-n", img});
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
}

// The whole image in one read (the tests below read big images many times).
std::string readImage(const std::string& path) {
    std::string bytes;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0) close(fd);
        return bytes;
    }
    bytes.resize(static_cast<size_t>(st.st_size));
    if (pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) bytes.clear();
    close(fd);
    return bytes;
}

// Random damage to the boot sector, the FATs and the first folders (a fixed seed, so a failure
// repeats): every attempt ends with a result of the table, and whatever it writes is a free or
// deleted entry cleared, never anything else.
TEST_F(FatLayoutTest, RandomDamageNeverWritesAnythingButClearedEntries) {
    std::mt19937 rng(20261217);
    for (ImageFs fs : {ImageFs::Fat12, ImageFs::Fat16, ImageFs::Fat32}) {
        SCOPED_TRACE(fs == ImageFs::Fat12 ? "FAT12" : fs == ImageFs::Fat16 ? "FAT16" : "FAT32");
        vxtest::VolumeImage image(fs, fs == ImageFs::Fat32 ? (34u << 20) : fs == ImageFs::Fat16 ? (16u << 20) : (4u << 20), false);
        ASSERT_TRUE(image.ok()) << image.error();
        const std::string img = image.image();
        const std::string local = vxtest::Sandbox::current().writeFile("local/x.txt", "x");
        ASSERT_TRUE(run({"mmd", "-i", img, "::/A", "::/A/B", "::/C"}));
        for (const char* f : {"::/A/Lange Datei eins.txt", "::/A/B/zwei.txt", "::/C/drei.txt", "::/vier.txt",
                              "::/A/B/Fuenfte lange Datei.txt"})
            ASSERT_TRUE(run({"mcopy", "-i", img, local, f}));
        ASSERT_TRUE(run({"mdel", "-i", img, "::/A/Lange Datei eins.txt", "::/vier.txt", "::/A/B/zwei.txt"}));
        const std::string pristine = readAll(img);
        vx::wipe::FatVolume probe;
        ASSERT_EQ(probe.Open(img), 0);
        ASSERT_TRUE(probe.ReadBootSector());
        // The damage lands in the boot sector, the FATs, the root and the first data clusters.
        const uint64_t span = std::min<uint64_t>(
            pristine.size(), (uint64_t{probe.FirstDataSector} + 8u * probe.SectorsPerCluster) * probe.BytesPerSector);
        probe.Close();
        std::string previous = pristine;
        for (int round = 0; round < (fs == ImageFs::Fat32 ? 15 : 30); ++round) {
            SCOPED_TRACE(round);
            // Only the span was damaged; anything written beyond it failed the round before.
            ASSERT_TRUE(writeAt(img, 0, pristine.data(), span));
            const int changes = 1 + static_cast<int>(rng() % 6);
            for (int i = 0; i < changes; ++i) {
                // Mostly the boot sector's fields, otherwise anywhere in the span.
                const uint64_t at = rng() % 2 ? rng() % 64 : rng() % span;
                const uint8_t value = static_cast<uint8_t>(rng());
                ASSERT_TRUE(writeAt(img, at, &value, 1));
            }
            std::string damaged = std::move(previous);
            const std::string head = readImage(img);
            damaged.replace(0, span, head, 0, span);
            int32_t result = 0;
            {
                vx::wipe::FatVolume volume;
                result = volume.Open(img) == 0 ? vx::wipe::FatAttempt(volume) : -1;
            }
            EXPECT_TRUE(result == 0 || result == -1 || result == SHRED_FAT_NOT_WRITTEN ||
                        result == vx::wipe::kFatInconsistent)
                << result;
            std::string after = readImage(img);
            ASSERT_EQ(after.size(), damaged.size());
            for (size_t at = 0; at + 32 <= after.size(); at += 32) {
                if (after.compare(at, 32, damaged, at, 32) == 0) continue;
                const uint8_t first = static_cast<uint8_t>(damaged[at]);
                EXPECT_TRUE(first == fat::kDirDeleted || first == fat::kDirEndMarker) << "offset " << at;
                EXPECT_EQ(after.compare(at + 1, 31, std::string(31, '\0')), 0) << "offset " << at;
                EXPECT_EQ(after[at], damaged[at]) << "offset " << at;
            }
            previous = std::move(after);
        }
    }
}

// The FAT32 root is a cluster chain of its own; the top four bits of a FAT32 entry are reserved
// and do not belong to the next cluster's number.
TEST_F(FatLayoutTest, Fat32RootChainWithTheReservedHighBitsSet) {
    vxtest::VolumeImage image(ImageFs::Fat32, 64u << 20, false);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string img = image.image();
    vx::wipe::FatVolume probe;
    ASSERT_EQ(probe.Open(img), 0);
    ASSERT_TRUE(probe.ReadBootSector());
    const uint32_t clusterBytes = probe.ClusterBytes;
    const int count = static_cast<int>(clusterBytes / 32) + 8;  // the root needs a second cluster
    const std::string prefix = token().substr(0, 5);
    const auto files = emptyFiles(prefix, count);
    std::vector<std::string> argv = {"mcopy", "-i", img};
    argv.insert(argv.end(), files.begin(), files.end());
    argv.push_back("::/");
    ASSERT_TRUE(run(argv));
    const std::vector<int> doomed = {1, count - 2};
    for (int i : doomed) ASSERT_TRUE(run({"mdel", "-i", img, "::/" + baseName(files[i])}));

    ASSERT_TRUE(probe.ReadFat());
    const std::vector<uint32_t> chain = probe.Chain(probe.RootStart);
    ASSERT_GE(chain.size(), 2u);
    // Set the reserved bits of every link of the root chain, in every FAT copy.
    for (unsigned n = 0; n < probe.NumberOfFats; ++n)
        for (uint32_t c : chain) {
            const uint64_t at = (uint64_t{probe.FirstFatSector} + n * uint64_t{probe.SectorsPerFat}) *
                                    probe.BytesPerSector + c * 4u;
            uint8_t entry[4];
            vx::wipe::putLe32(entry, vx::wipe::le32(probe.Fat.data() + c * 4u) | 0xF0000000u);
            ASSERT_TRUE(writeAt(img, at, entry, 4));
        }
    probe.Close();

    const std::string before = readAll(img);
    vxtest::ShredCall call;
    EXPECT_EQ(call.run(img, SHRED_METHOD_DELETED_NAMES), SHRED_OK);
    const std::string after = readAll(img);
    for (int i : doomed) EXPECT_EQ(after.find(baseName(files[i]).substr(1, 7)), std::string::npos) << i;
    for (int i : {0, count - 1}) EXPECT_NE(after.find(baseName(files[i]).substr(0, 8)), std::string::npos) << i;
    expectOnlyDeletedEntriesCleared(before, after);
}

}  // namespace
