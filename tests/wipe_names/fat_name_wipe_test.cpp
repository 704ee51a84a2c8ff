// The deleted-name wipe on FAT12, FAT16 and FAT32 images made with mkfs.vfat and filled with
// mtools. The proof is the image: deleted entries become 0xE5 and 31 zero bytes, the deleted names
// are gone, every other byte stays as it was, and fsck.fat finds nothing to repair.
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

using vxtest::ImageFs;
using vxtest::runCommand;
namespace fat = vx::wipe::fat;

std::string readAll(const std::string& path) { return vxtest::readFile(path); }

using vxtest::writeAt;

using vxtest::utf16le;

using vxtest::token;

// First byte of the directory area: behind the reserved sectors and the FATs.
uint64_t directoryAreaStart(const std::string& image) {
    const std::string boot = readAll(image).substr(0, 512);
    const auto* s = reinterpret_cast<const uint8_t*>(boot.data());
    uint32_t perFat = vx::wipe::le16(s + fat::kBootSectorsPerFat16);
    if (perFat == 0) perFat = vx::wipe::le32(s + fat::kBootSectorsPerFat32);
    return (vx::wipe::le16(s + fat::kBootReservedSectors) + s[fat::kBootNumberOfFats] * uint64_t{perFat}) *
           vx::wipe::le16(s + fat::kBootBytesPerSector);
}

class FatImage {
public:
    explicit FatImage(ImageFs fs)
        : image_(fs, fs == ImageFs::Fat12 ? (4u << 20) : fs == ImageFs::Fat16 ? (32u << 20) : (64u << 20),
                 false) {
        local_ = vxtest::Sandbox::current().writeFile("local/inhalt.txt", "Inhalt einer Datei\n");
    }
    bool ok() const { return image_.ok(); }
    const std::string& error() const { return image_.error(); }
    const std::string& path() const { return image_.image(); }

    bool mmd(const std::string& dir) { return run({"mmd", "-i", path(), "::" + dir}); }
    bool put(const std::string& file) { return run({"mcopy", "-i", path(), local_, "::" + file}); }
    bool del(const std::string& file) { return run({"mdel", "-i", path(), "::" + file}); }
    bool deltree(const std::string& dir) { return run({"mdeltree", "-i", path(), "::" + dir}); }
    std::string fileContent(const std::string& file) {
        const std::string out = vxtest::Sandbox::current().root() + "/out.bin";
        unlink(out.c_str());
        if (!run({"mcopy", "-n", "-i", path(), "::" + file, out})) return "<missing>";
        return readAll(out);
    }
    // "/Ordner" holding one deleted file: a folder below the root that the wipe must rewrite.
    bool oneDeletedFileInAFolder() {
        return mmd("/Ordner") && put("/Ordner/weg.txt") && del("/Ordner/weg.txt");
    }
    std::string listing() {
        return runCommand({"mdir", "-/", "-a", "-i", path(), "::/"}).output;
    }

private:
    bool run(const std::vector<std::string>& argv) {
        const auto r = runCommand(argv);
        if (r.exitCode != 0) ADD_FAILURE() << argv[0] << ": " << r.output;
        return r.exitCode == 0;
    }

    vxtest::VolumeImage image_;
    std::string local_;
};

using vxtest::NameProbe;

class FatNameWipeTest : public ::testing::TestWithParam<ImageFs> {
protected:
    void SetUp() override {
        if (!vxtest::haveProgram("mkfs.vfat") || !vxtest::haveProgram("mcopy") ||
            !vxtest::haveProgram("fsck.fat"))
            GTEST_SKIP() << "dosfstools or mtools missing";
    }
    vxtest::ScopedEnv skipCheck_{"MTOOLS_SKIP_CHECK", "1"};
};

TEST_P(FatNameWipeTest, ClearsEveryDeletedEntryThreeLevelsDeepAndNothingElse) {
    FatImage img(GetParam());
    ASSERT_TRUE(img.ok()) << img.error();
    std::vector<NameProbe> deleted;
    auto probe = [&] { return deleted.emplace_back(NameProbe{token()}); };

    // Live tree three levels deep, with a deleted long-named file on every level, a deleted
    // folder with contents on the second, and a folder that never held a deleted entry.
    ASSERT_TRUE(img.mmd("/Ebene Eins"));
    ASSERT_TRUE(img.mmd("/Ebene Eins/Ebene Zwei"));
    ASSERT_TRUE(img.mmd("/Ebene Eins/Ebene Zwei/Ebene Drei"));
    ASSERT_TRUE(img.mmd("/Unberuehrt"));
    ASSERT_TRUE(img.put("/Unberuehrt/Bleibt lange erhalten.txt"));
    const std::vector<std::string> levels = {"", "/Ebene Eins", "/Ebene Eins/Ebene Zwei",
                                             "/Ebene Eins/Ebene Zwei/Ebene Drei"};
    // Everything is created before anything is deleted: mtools reuses deleted slots.
    std::vector<std::string> doomed;
    for (const auto& level : levels) {
        ASSERT_TRUE(img.put(level + "/Lebende Datei mit langem Namen.txt"));
        doomed.push_back(level + "/" + probe().longName());
        ASSERT_TRUE(img.put(doomed.back()));
    }
    const NameProbe folder = probe();
    const NameProbe inFolder = probe();
    const std::string deletedDir = "/Ebene Eins/Ebene Zwei/" + folder.folderName();
    ASSERT_TRUE(img.mmd(deletedDir));
    ASSERT_TRUE(img.put(deletedDir + "/" + inFolder.longName()));
    for (const auto& file : doomed) ASSERT_TRUE(img.del(file));
    ASSERT_TRUE(img.deltree(deletedDir));

    const std::string before = readAll(img.path());
    for (const auto& p : deleted) {
        ASSERT_NE(before.find(p.longForm()), std::string::npos) << p.token;
        ASSERT_NE(before.find(p.shortForm()), std::string::npos) << p.token;
    }
    const std::string listingBefore = img.listing();

    vxtest::ShredCall call;
    EXPECT_EQ(call.run(img.path(), SHRED_METHOD_DELETED_NAMES), SHRED_OK);
    ASSERT_GE(call.progress.size(), 2u);
    EXPECT_EQ(call.progress.front().name, "Dateiname Versuch: 1");
    EXPECT_EQ(call.progress.back().name, "Dateinamen");
    EXPECT_EQ(call.progress.back().percent, 100u);

    const std::string after = readAll(img.path());
    ASSERT_EQ(after.size(), before.size());
    for (const auto& p : deleted) {
        EXPECT_EQ(after.find(p.longForm()), std::string::npos) << p.token;
        EXPECT_EQ(after.find(p.shortForm()), std::string::npos) << p.token;
    }
    // Every 32-byte entry that changed was a deleted entry and is now 0xE5 and 31 zeros; every
    // deleted entry in the directory area is in that form now.
    const std::string cleared = std::string(1, '\xE5') + std::string(31, '\0');
    size_t deletedEntries = 0;
    const uint64_t directoryArea = directoryAreaStart(img.path());
    for (size_t at = 0; at + 32 <= before.size(); at += 32) {
        const bool changed = before.compare(at, 32, after, at, 32) != 0;
        if (changed) {
            EXPECT_EQ(static_cast<uint8_t>(before[at]), fat::kDirDeleted) << "offset " << at;
            EXPECT_EQ(after.compare(at, 32, cleared), 0) << "offset " << at;
        }
        if (at >= directoryArea && static_cast<uint8_t>(before[at]) == fat::kDirDeleted) {
            ++deletedEntries;
            EXPECT_EQ(after.compare(at, 32, cleared), 0) << "deleted entry left at " << at;
        }
    }
    // Four deleted files and one folder with a file, each with a long name: at least two entries.
    EXPECT_GE(deletedEntries, 12u);

    EXPECT_EQ(img.listing(), listingBefore);
    EXPECT_EQ(img.fileContent("/Ebene Eins/Ebene Zwei/Ebene Drei/Lebende Datei mit langem Namen.txt"),
              "Inhalt einer Datei\n");
    const auto fsck = runCommand({"fsck.fat", "-n", img.path()});
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
}

TEST_P(FatNameWipeTest, VolumeWithoutDeletedEntriesIsNotWritten) {
    FatImage img(GetParam());
    ASSERT_TRUE(img.ok()) << img.error();
    ASSERT_TRUE(img.mmd("/Ordner"));
    ASSERT_TRUE(img.mmd("/Ordner/Unterordner"));
    ASSERT_TRUE(img.put("/Ordner/Unterordner/Eine Datei mit langem Namen.txt"));
    const std::string before = readAll(img.path());
    struct stat st {};
    ASSERT_EQ(stat(img.path().c_str(), &st), 0);
    sleep(1);  // a write would move the modification time by at least this much

    vxtest::ShredCall call;
    EXPECT_EQ(call.run(img.path(), SHRED_METHOD_DELETED_NAMES), SHRED_OK);
    struct stat now {};
    ASSERT_EQ(stat(img.path().c_str(), &now), 0);
    EXPECT_EQ(now.st_mtim.tv_sec, st.st_mtim.tv_sec);
    EXPECT_EQ(now.st_mtim.tv_nsec, st.st_mtim.tv_nsec);
    EXPECT_EQ(readAll(img.path()), before);
}

TEST_P(FatNameWipeTest, DamagedStructuresAreRefusedWithoutWriting) {
    FatImage img(GetParam());
    ASSERT_TRUE(img.ok()) << img.error();
    ASSERT_TRUE(img.oneDeletedFileInAFolder());
    const std::string pristine = readAll(img.path());

    vx::wipe::FatVolume probe;
    ASSERT_EQ(probe.Open(img.path()), 0);
    ASSERT_TRUE(probe.ReadBootSector());
    ASSERT_TRUE(probe.ReadFat());
    const uint64_t fatStart = uint64_t{probe.FirstFatSector} * probe.BytesPerSector;
    const uint64_t fatBytes = uint64_t{probe.SectorsPerFat} * probe.BytesPerSector;
    const unsigned fats = probe.NumberOfFats;
    const uint32_t clusters = probe.ClusterCount;
    const vx::wipe::FatType type = probe.Type;
    const uint32_t folderCluster = [&] {
        // "Ordner" is the first folder below the root; find its cluster through the walk's own
        // entry parser.
        std::vector<uint8_t> root;
        std::vector<vx::wipe::FatFolder> stack;
        if (type == vx::wipe::FatType::Fat32) {
            root.resize(probe.ClusterBytes);
            probe.ReadSectors(static_cast<uint32_t>(probe.ClusterSector(probe.RootStart)),
                              probe.SectorsPerCluster, root.data());
        } else {
            root.resize(size_t{probe.RootSectors} * probe.BytesPerSector);
            probe.ReadSectors(probe.RootStart, probe.RootSectors, root.data());
        }
        vx::wipe::ClearDirectoryBuffer(root.data(), root.size(), "\\", stack,
                                       type == vx::wipe::FatType::Fat32);
        return stack.empty() ? 0u : stack.back().FirstCluster;
    }();
    probe.Close();
    ASSERT_GE(folderCluster, 2u);

    // Writes the FAT entry of `cluster` in every FAT copy (copies that differ are refused as such).
    auto setEntry = [&](uint32_t cluster, uint32_t value) {
        for (unsigned n = 0; n < fats; ++n) {
            const uint64_t start = fatStart + n * fatBytes;
            bool ok;
            if (type == vx::wipe::FatType::Fat12) {
                const uint64_t at = start + cluster + cluster / 2;
                uint8_t pair[2];
                std::memcpy(pair, pristine.data() + at, 2);
                uint16_t v = vx::wipe::le16(pair);
                v = (cluster & 1) ? static_cast<uint16_t>((v & 0x000F) | (value << 4))
                                  : static_cast<uint16_t>((v & 0xF000) | (value & 0x0FFF));
                vx::wipe::putLe16(pair, v);
                ok = writeAt(img.path(), at, pair, 2);
            } else {
                uint8_t bytes[4];
                vx::wipe::putLe32(bytes, value);
                ok = writeAt(img.path(), start + cluster * (type == vx::wipe::FatType::Fat16 ? 2u : 4u), bytes,
                             type == vx::wipe::FatType::Fat16 ? 2 : 4);
            }
            if (!ok) return false;
        }
        return true;
    };

    struct Case {
        const char* what;
        uint32_t value;
        int32_t expected;
    };
    const Case cases[] = {
        {"a FAT entry past the last cluster", clusters + 2, vx::wipe::kFatInconsistent},
        {"a folder chain that loops on itself", folderCluster, vx::wipe::kFatInconsistent},
        {"a folder chain that ends in a free cluster", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeAt(img.path(), 0, pristine.data(), pristine.size()));
        ASSERT_TRUE(setEntry(folderCluster, c.value));
        const std::string damaged = readAll(img.path());
        vxtest::ShredCall call;
        EXPECT_EQ(call.run(img.path(), SHRED_METHOD_DELETED_NAMES), c.expected);
        EXPECT_EQ(readAll(img.path()), damaged);
    }

    // exFAT carries its own signature in the boot sector: no FAT wipe runs on it.
    ASSERT_TRUE(writeAt(img.path(), 0, pristine.data(), pristine.size()));
    ASSERT_TRUE(writeAt(img.path(), fat::kBootOemName, "EXFAT   ", 8));
    const std::string exfat = readAll(img.path());
    vxtest::ShredCall call;
    EXPECT_EQ(call.run(img.path(), SHRED_METHOD_DELETED_NAMES), -1);
    EXPECT_EQ(readAll(img.path()), exfat);
}

TEST_P(FatNameWipeTest, StopBetweenFoldersAnswers600) {
    FatImage img(GetParam());
    ASSERT_TRUE(img.ok()) << img.error();
    ASSERT_TRUE(img.oneDeletedFileInAFolder());
    const std::string before = readAll(img.path());

    vxtest::ShredCall call;
    call.onProgress = [](vxtest::ShredCall&, size_t index) {
        if (index == 0) fnShredderStop(-1);
    };
    EXPECT_EQ(call.run(img.path(), SHRED_METHOD_DELETED_NAMES), SHRED_STOPPED);
    // The folder below the root was never reached.
    EXPECT_EQ(readAll(img.path()), before);
}

// File contents that look like a directory full of deleted entries (8 KiB).
std::string fakeDirectoryContent() {
    std::string content;
    for (int i = 0; i < 256; ++i) content += "\xE5" + std::string(31, 'Q');
    return content;
}

// The offset of the one 32-byte directory entry whose 11 name bytes are `name11`.
size_t entryOffset(const std::string& image, const std::string& name11) {
    const std::string bytes = readAll(image);
    for (size_t at = bytes.find(name11); at != std::string::npos; at = bytes.find(name11, at + 1))
        if (at % 32 == 0) return at;
    return std::string::npos;
}

// An 8.3 name (no long-name entry) from a token: "TOKEN6  TXT" on disk, "TOKEN6.TXT" in mtools.
std::string shortFile(const std::string& t) { return t + ".TXT"; }
std::string shortEntry(const std::string& t) { return t + "  TXT"; }

// This file system's own checker and the kernel read on past a 0x00 entry: files behind it are
// live there, and clearing "everything after the end" would lose them.
TEST_P(FatNameWipeTest, LiveEntriesBehindAZeroEntryStay) {
    FatImage img(GetParam());
    ASSERT_TRUE(img.ok()) << img.error();
    const std::string gone = token(), hole = token(), live1 = token(), live2 = token();
    ASSERT_TRUE(img.mmd("/D"));
    for (const auto& t : {gone, hole, live1, live2}) ASSERT_TRUE(img.put("/D/" + shortFile(t)));
    ASSERT_TRUE(img.del("/D/" + shortFile(gone)));
    ASSERT_TRUE(img.del("/D/" + shortFile(hole)));
    // The deleted entry of `hole` becomes a 0x00 entry in the middle of the folder.
    const size_t holeAt = entryOffset(img.path(), "\xE5" + shortEntry(hole).substr(1));
    ASSERT_NE(holeAt, std::string::npos);
    ASSERT_TRUE(writeAt(img.path(), holeAt, "\0", 1));
    const auto fsckBefore = runCommand({"fsck.fat", "-n", img.path()});
    ASSERT_EQ(fsckBefore.exitCode, 0) << fsckBefore.output;
    const size_t live1At = entryOffset(img.path(), shortEntry(live1));
    const size_t live2At = entryOffset(img.path(), shortEntry(live2));
    ASSERT_GT(live1At, holeAt);
    const std::string before = readAll(img.path());

    vxtest::ShredCall call;
    EXPECT_EQ(call.run(img.path(), SHRED_METHOD_DELETED_NAMES), SHRED_OK);
    const std::string after = readAll(img.path());
    EXPECT_EQ(after.find(gone.substr(1)), std::string::npos);
    EXPECT_EQ(after.compare(live1At, 32, before, live1At, 32), 0);
    EXPECT_EQ(after.compare(live2At, 32, before, live2At, 32), 0);
    // The 0x00 entry itself keeps no trace of the name it once held.
    EXPECT_EQ(after.compare(holeAt, 32, std::string(32, '\0')), 0);
    const auto fsck = runCommand({"fsck.fat", "-n", img.path()});
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
}

// A live entry that claims to be a folder but points at a file's clusters: the "folder" has no "."
// entry of its own, and nothing of the file may be rewritten.
TEST_P(FatNameWipeTest, FolderEntryPointingIntoAFileIsNotRewritten) {
    FatImage img(GetParam());
    ASSERT_TRUE(img.ok()) << img.error();
    const std::string content = fakeDirectoryContent();
    const std::string local = vxtest::Sandbox::current().writeFile("local/fake.bin", content);
    const std::string fake = token();
    ASSERT_EQ(runCommand({"mcopy", "-i", img.path(), local, "::/" + fake + ".BIN"}).exitCode, 0);
    ASSERT_TRUE(img.oneDeletedFileInAFolder());
    const size_t fakeAt = entryOffset(img.path(), fake + "  BIN");
    ASSERT_NE(fakeAt, std::string::npos);
    const uint8_t directory = fat::kAttrDirectory;
    ASSERT_TRUE(writeAt(img.path(), fakeAt + fat::kDirAttributes, &directory, 1));

    vxtest::ShredCall call;
    EXPECT_EQ(call.run(img.path(), SHRED_METHOD_DELETED_NAMES), SHRED_FAILED);
    EXPECT_NE(readAll(img.path()).find(content), std::string::npos) << "the file's clusters were rewritten";
}

// A folder chain that runs on into a file's clusters (two chains cross-linked): the file's data
// would be taken for directory entries. The check before the walk answers 704, nothing written.
TEST_P(FatNameWipeTest, FolderChainRunningIntoAFileIsRefusedBeforeTheWalk) {
    FatImage img(GetParam());
    ASSERT_TRUE(img.ok()) << img.error();
    const std::string content = fakeDirectoryContent();
    const std::string local = vxtest::Sandbox::current().writeFile("local/daten.bin", content);
    ASSERT_TRUE(img.put("/weg.txt"));
    ASSERT_EQ(runCommand({"mcopy", "-i", img.path(), local, "::/DATEN.BIN"}).exitCode, 0);
    ASSERT_TRUE(img.del("/weg.txt"));
    ASSERT_TRUE(img.oneDeletedFileInAFolder());

    vx::wipe::FatVolume probe;
    ASSERT_EQ(probe.Open(img.path()), 0);
    ASSERT_TRUE(probe.ReadBootSector());
    ASSERT_TRUE(probe.ReadFat());
    const size_t dataAt = entryOffset(img.path(), "DATEN   BIN");
    const size_t folderAt = entryOffset(img.path(), "ORDNER     ");
    ASSERT_NE(dataAt, std::string::npos);
    ASSERT_NE(folderAt, std::string::npos);
    const std::string bytes = readAll(img.path());
    const auto* dataEntry = reinterpret_cast<const uint8_t*>(bytes.data() + dataAt);
    const auto* folderEntry = reinterpret_cast<const uint8_t*>(bytes.data() + folderAt);
    const uint32_t dataCluster = vx::wipe::le16(dataEntry + fat::kDirFirstClusterLow) |
                                 (uint32_t{vx::wipe::le16(dataEntry + fat::kDirFirstClusterHigh)} << 16);
    const uint32_t folderCluster = vx::wipe::le16(folderEntry + fat::kDirFirstClusterLow) |
                                   (uint32_t{vx::wipe::le16(folderEntry + fat::kDirFirstClusterHigh)} << 16);
    const std::vector<uint32_t> folderChain = probe.Chain(folderCluster);
    ASSERT_FALSE(folderChain.empty());
    const uint32_t last = folderChain.back();
    // The folder's last cluster links to the file's first, in every FAT copy.
    for (unsigned n = 0; n < probe.NumberOfFats; ++n) {
        const uint64_t fat = (uint64_t{probe.FirstFatSector} + n * uint64_t{probe.SectorsPerFat}) * probe.BytesPerSector;
        if (probe.Type == vx::wipe::FatType::Fat12) {
            const uint64_t at = fat + last + last / 2;
            uint16_t v = vx::wipe::le16(probe.Fat.data() + last + last / 2);
            v = (last & 1) ? static_cast<uint16_t>((v & 0x000F) | (dataCluster << 4))
                           : static_cast<uint16_t>((v & 0xF000) | (dataCluster & 0x0FFF));
            uint8_t pair[2];
            vx::wipe::putLe16(pair, v);
            ASSERT_TRUE(writeAt(img.path(), at, pair, 2));
        } else {
            const unsigned width = probe.Type == vx::wipe::FatType::Fat16 ? 2 : 4;
            uint8_t entry[4];
            vx::wipe::putLe32(entry, dataCluster);
            ASSERT_TRUE(writeAt(img.path(), fat + uint64_t{last} * width, entry, width));
        }
    }
    probe.Close();
    const std::string damaged = readAll(img.path());

    vxtest::ShredCall call;
    EXPECT_EQ(call.run(img.path(), SHRED_METHOD_DELETED_NAMES), vx::wipe::kFatInconsistent);
    EXPECT_TRUE(readAll(img.path()) == damaged) << "the image was written";
}

// Damaged boot sectors: every one is refused with -1 before anything is written (no huge
// allocation, no other result code).
TEST_P(FatNameWipeTest, DamagedBootSectorsAreRefusedWithoutWriting) {
    FatImage img(GetParam());
    ASSERT_TRUE(img.ok()) << img.error();
    ASSERT_TRUE(img.oneDeletedFileInAFolder());
    ASSERT_TRUE(img.put("/datei.txt"));
    ASSERT_TRUE(img.del("/datei.txt"));  // a deleted entry in the root as well
    const std::string pristine = readAll(img.path());
    const auto* boot = reinterpret_cast<const uint8_t*>(pristine.data());
    const bool fat32 = vx::wipe::le16(boot + fat::kBootSectorsPerFat16) == 0;
    const uint16_t reserved = vx::wipe::le16(boot + fat::kBootReservedSectors);
    const uint16_t rootEntries = vx::wipe::le16(boot + fat::kBootRootEntryCount);
    const uint32_t sectors = static_cast<uint32_t>(pristine.size() / vx::wipe::le16(boot + fat::kBootBytesPerSector));

    struct Patch {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    auto u16 = [](uint32_t v) { return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8)}; };
    auto u32 = [](uint32_t v) { return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; };
    std::vector<std::vector<Patch>> cases = {
        {{"no bytes per sector", fat::kBootBytesPerSector, u16(0)}},
        {{"8192 bytes per sector", fat::kBootBytesPerSector, u16(8192)}},
        {{"no sectors per cluster", fat::kBootSectorsPerCluster, {0}}},
        {{"three sectors per cluster", fat::kBootSectorsPerCluster, {3}}},
        {{"no reserved sectors", fat::kBootReservedSectors, u16(0)}},
        {{"one reserved sector too many", fat::kBootReservedSectors, u16(reserved + 1u)}},
        {{"no FAT", fat::kBootNumberOfFats, {0}}},
        {{"one FAT more than there is", fat::kBootNumberOfFats, {3}}},
        {{"another media byte", fat::kBootMedia, {0xF0}}},
        {{"more sectors than the image", fat::kBootTotalSectors16, u16(0)},
         {"", fat::kBootTotalSectors32, u32(sectors * 2)}},
        {{"huge FAT", fat::kBootTotalSectors16, u16(0)},
         {"", fat::kBootTotalSectors32, u32(0xFFFFFFFF)},
         {"", fat32 ? fat::kBootSectorsPerFat32 : fat::kBootSectorsPerFat16,
          fat32 ? u32(0x7FFF0000) : u16(0xFFFF)}},
    };
    if (fat32) {
        cases.push_back({{"root cluster 0", fat::kBootRootCluster, u32(0)}});
        cases.push_back({{"root cluster at the end mark", fat::kBootRootCluster, u32(0x0FFFFFFF)}});
        cases.push_back({{"root cluster past the volume", fat::kBootRootCluster, u32(0x00FFFFFF)}});
    } else {
        cases.push_back({{"root entries that fill no whole sector", fat::kBootRootEntryCount, u16(rootEntries + 1u)}});
        cases.push_back({{"twice the root entries", fat::kBootRootEntryCount, u16(rootEntries * 2u)}});
    }
    for (const auto& patches : cases) {
        SCOPED_TRACE(patches.front().what);
        ASSERT_TRUE(writeAt(img.path(), 0, pristine.data(), pristine.size()));
        for (const auto& p : patches) ASSERT_TRUE(writeAt(img.path(), p.offset, p.bytes.data(), p.bytes.size()));
        const std::string damaged = readAll(img.path());
        vxtest::ShredCall call;
        EXPECT_EQ(call.run(img.path(), SHRED_METHOD_DELETED_NAMES), SHRED_FAILED);
        EXPECT_TRUE(readAll(img.path()) == damaged) << "the image was written";
    }
}

// Without the volume lock nothing is written: one folder that needed it gives 705 wherever it lies
// in the walk, two give -1.
class LockRefusingVolume : public vx::wipe::FatVolume {
public:
    bool Lock() override { return false; }
};

TEST_P(FatNameWipeTest, WithoutTheLockNothingIsWrittenAndTheSkipsAreCounted) {
    FatImage img(GetParam());
    ASSERT_TRUE(img.ok()) << img.error();
    ASSERT_TRUE(img.mmd("/Sauber"));
    ASSERT_TRUE(img.put("/Sauber/bleibt.txt"));
    ASSERT_TRUE(img.put("/weg.txt"));
    ASSERT_TRUE(img.del("/weg.txt"));  // the root needs the write, the folder after it does not
    std::string before = readAll(img.path());
    {
        LockRefusingVolume volume;
        ASSERT_EQ(volume.Open(img.path()), 0);
        EXPECT_EQ(vx::wipe::FatAttempt(volume), SHRED_FAT_NOT_WRITTEN);
    }
    EXPECT_TRUE(readAll(img.path()) == before);

    ASSERT_TRUE(img.put("/Sauber/auch weg.txt"));
    ASSERT_TRUE(img.del("/Sauber/auch weg.txt"));
    before = readAll(img.path());
    {
        LockRefusingVolume volume;
        ASSERT_EQ(volume.Open(img.path()), 0);
        EXPECT_EQ(vx::wipe::FatAttempt(volume), SHRED_FAILED);
    }
    EXPECT_TRUE(readAll(img.path()) == before);
}

INSTANTIATE_TEST_SUITE_P(Fat, FatNameWipeTest,
                         ::testing::Values(ImageFs::Fat12, ImageFs::Fat16, ImageFs::Fat32),
                         [](const auto& info) {
                             return info.param == ImageFs::Fat12   ? std::string("Fat12")
                                    : info.param == ImageFs::Fat16 ? std::string("Fat16")
                                                                   : std::string("Fat32");
                         });

// The clearing of one directory buffer, entry by entry.
TEST(FatDirectoryBuffer, ClearsDeletedEntriesFollowsFoldersAndKeepsLiveEntriesBehindTheEnd) {
    auto entry = [](const char* name11, uint8_t attributes, uint32_t cluster) {
        std::vector<uint8_t> e(32, 0);
        std::memcpy(e.data(), name11, 11);
        e[fat::kDirAttributes] = attributes;
        vx::wipe::putLe16(e.data() + fat::kDirFirstClusterLow, static_cast<uint16_t>(cluster));
        vx::wipe::putLe16(e.data() + fat::kDirFirstClusterHigh, static_cast<uint16_t>(cluster >> 16));
        e[28] = 0x7B;  // a size, so a live entry is never all zeros
        return e;
    };
    std::vector<uint8_t> dir;
    auto add = [&](std::vector<uint8_t> e) { dir.insert(dir.end(), e.begin(), e.end()); };
    add(entry(".          ", fat::kAttrDirectory, 7));
    add(entry("..         ", fat::kAttrDirectory, 0));
    add(entry("\xE5OEMNAMETXT", fat::kAttrArchive, 9));           // deleted file
    add(entry("\xE5\x41\0\x42\0\x43\0\0\0\0\0", fat::kAttrLongName, 0));  // deleted long-name entry
    add(entry("LIVE    TXT", fat::kAttrArchive, 11));
    add(entry("SUB     DIR", fat::kAttrDirectory, 0x12345));
    add(entry("\x41\x42\0\x43\0\x44\0\0\0\0\0", fat::kAttrLongName, 0));  // live long-name entry
    add(entry("\xE5OLDDIR    ", fat::kAttrDirectory, 13));         // deleted folder
    add(entry("LABEL      ", fat::kAttrVolumeLabel, 0));
    add(std::vector<uint8_t>(32, 0));                             // end of the directory
    add(entry("BEHIND  TXT", fat::kAttrArchive, 15));              // live for the kernel: stays
    add(entry("\0LDNAMETXT", fat::kAttrArchive, 16));             // free, with an old name: zeroed
    add(entry("\xE5GONE   TXT", fat::kAttrArchive, 17));          // deleted behind the end: cleared
    add(entry("BEHINDS DIR", fat::kAttrDirectory, 18));            // not followed
    const std::vector<uint8_t> original = dir;

    std::vector<vx::wipe::FatFolder> stack;
    std::vector<uint32_t> deletedFolders;
    EXPECT_EQ(vx::wipe::ClearDirectoryBuffer(dir.data(), dir.size(), "\\A\\", stack, true, &deletedFolders),
              SHRED_FAT_NOT_WRITTEN);
    const std::vector<uint8_t> cleared = [] {
        std::vector<uint8_t> c(32, 0);
        c[0] = 0xE5;
        return c;
    }();
    auto at = [&](size_t i) { return std::vector<uint8_t>(dir.begin() + i * 32, dir.begin() + i * 32 + 32); };
    auto was = [&](size_t i) {
        return std::vector<uint8_t>(original.begin() + i * 32, original.begin() + i * 32 + 32);
    };
    for (size_t i : {0, 1, 4, 5, 6, 8, 9, 10, 13}) EXPECT_EQ(at(i), was(i)) << "entry " << i;
    for (size_t i : {2, 3, 7, 12}) EXPECT_EQ(at(i), cleared) << "entry " << i;
    EXPECT_EQ(at(11), std::vector<uint8_t>(32, 0));
    ASSERT_EQ(stack.size(), 1u);
    EXPECT_EQ(stack[0].FirstCluster, 0x12345u);
    EXPECT_EQ(stack[0].Path, "\\A\\SUB.DIR\\");
    EXPECT_EQ(deletedFolders, std::vector<uint32_t>{13});

    // On FAT12/16 the high cluster word is not part of the cluster number; a clean buffer is 0.
    std::vector<uint8_t> live = original;
    live.resize(7 * 32);
    live.erase(live.begin() + 2 * 32, live.begin() + 4 * 32);
    stack.clear();
    EXPECT_EQ(vx::wipe::ClearDirectoryBuffer(live.data(), live.size(), "\\", stack, false), 0);
    ASSERT_EQ(stack.size(), 1u);
    EXPECT_EQ(stack[0].FirstCluster, 0x2345u);
}

}  // namespace


namespace {

// The volume reached through its block device: a loop device over the image.
class LoopDevice {
public:
    explicit LoopDevice(const std::string& image) {
        const auto r = runCommand({"losetup", "--find", "--show", image});
        if (r.exitCode == 0) device_ = r.output.substr(0, r.output.find('\n'));
    }
    ~LoopDevice() {
        if (!device_.empty()) runCommand({"losetup", "--detach", device_});
    }
    const std::string& device() const { return device_; }

private:
    std::string device_;
};

// A FAT image that a FUSE daemon has mounted: the mount names no image, so the image looks
// unmounted, but the daemon keeps the volume's structures in its own memory. Writing behind it
// would be undone or contradicted by the daemon: an image another process holds open is refused.
TEST(FatNameWipeDevice, ImageHeldOpenByAFuseDaemonIsNotWritten) {
    VX_SKIP_UNLESS_MOUNT();
    VX_SKIP_UNLESS_FUSEFAT();
    vxtest::ScopedEnv skipCheck{"MTOOLS_SKIP_CHECK", "1"};
    FatImage img(ImageFs::Fat16);
    ASSERT_TRUE(img.ok()) << img.error();
    ASSERT_TRUE(img.oneDeletedFileInAFolder());
    vxtest::FuseFatMount mount(img.path());
    ASSERT_TRUE(mount.ok()) << mount.error();
    const std::string& mountPoint = mount.mountPoint();
    const std::string before = readAll(img.path());

    vxtest::ShredCall call;
    EXPECT_EQ(call.run(img.path(), SHRED_METHOD_DELETED_NAMES), SHRED_FAILED);
    EXPECT_TRUE(readAll(img.path()) == before) << "the image was written behind the daemon";
    // Through the mount itself: no block device and no image to reach the volume's sectors by.
    EXPECT_EQ(call.run(mountPoint + "/Ordner", SHRED_METHOD_DELETED_NAMES), SHRED_FAILED);
    EXPECT_TRUE(readAll(img.path()) == before) << "the image was written behind the daemon";
}

// The same daemon naming the image as its mount's source: the image is a mounted volume now, and
// remounting a FUSE mount read-only does not make the daemon drop or write back its state, so it
// is no lock. Nothing is written: one folder left is 705.
TEST(FatNameWipeDevice, AFuseMountOfTheImageIsNoLock) {
    VX_SKIP_UNLESS_MOUNT();
    VX_SKIP_UNLESS_FUSEFAT();
    vxtest::ScopedEnv skipCheck{"MTOOLS_SKIP_CHECK", "1"};
    FatImage img(ImageFs::Fat16);
    ASSERT_TRUE(img.ok()) << img.error();
    ASSERT_TRUE(img.oneDeletedFileInAFolder());
    vxtest::FuseFatMount mount(img.path(), "rw+,fsname=" + img.path());
    ASSERT_TRUE(mount.ok()) << mount.error();
    const std::string& mountPoint = mount.mountPoint();
    const std::string before = readAll(img.path());

    for (const std::string& path : {img.path(), mountPoint + "/Ordner"}) {
        SCOPED_TRACE(path);
        vxtest::ShredCall call;
        const int32_t result = call.run(path, SHRED_METHOD_DELETED_NAMES);
        EXPECT_TRUE(result == SHRED_FAT_NOT_WRITTEN || result == SHRED_FAILED) << result;
        EXPECT_TRUE(readAll(img.path()) == before) << "the image was written behind the daemon";
    }
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        if (line.find(" " + mountPoint + " ") == std::string::npos) continue;
        EXPECT_NE(line.find(" rw,"), std::string::npos) << "the mount must stay as it was: " << line;
    }
}

TEST(FatNameWipeDevice, BlockDeviceIsWipedAndRefusedWhileAnotherHoldsIt) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::ScopedEnv skipCheck{"MTOOLS_SKIP_CHECK", "1"};
    FatImage img(ImageFs::Fat16);
    ASSERT_TRUE(img.ok()) << img.error();
    const NameProbe gone{token()};
    ASSERT_TRUE(img.mmd("/Ordner"));
    ASSERT_TRUE(img.put("/Ordner/" + gone.longName()));
    ASSERT_TRUE(img.put("/Ordner/bleibt.txt"));
    ASSERT_TRUE(img.del("/Ordner/" + gone.longName()));
    LoopDevice loop(img.path());
    ASSERT_FALSE(loop.device().empty()) << "losetup failed";

    {
        // Another exclusive holder (as a mount would be): the volume is not opened, nothing written.
        const int holder = open(loop.device().c_str(), O_RDONLY | O_EXCL | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        vxtest::ShredCall call;
        EXPECT_EQ(call.run(loop.device(), SHRED_METHOD_DELETED_NAMES), -1);
        close(holder);
        EXPECT_NE(readAll(img.path()).find(gone.longForm()), std::string::npos);
    }

    // The image file names the same volume: it is written through its loop device, whose cache
    // must not keep the old names.
    auto readLoop = [&] {
        std::string bytes(32u << 20, '\0');
        const int fd = open(loop.device().c_str(), O_RDONLY | O_CLOEXEC);
        const ssize_t got = fd < 0 ? -1 : pread(fd, bytes.data(), bytes.size(), 0);
        if (fd >= 0) close(fd);
        bytes.resize(got < 0 ? 0 : static_cast<size_t>(got));
        return bytes;
    };
    ASSERT_NE(readLoop().find(gone.longForm()), std::string::npos);
    vxtest::ShredCall call;
    EXPECT_EQ(call.run(img.path(), SHRED_METHOD_DELETED_NAMES), SHRED_OK);
    EXPECT_EQ(readLoop().find(gone.longForm()), std::string::npos);
    EXPECT_EQ(call.run(loop.device(), SHRED_METHOD_DELETED_NAMES), SHRED_OK);
    const std::string after = readAll(img.path());
    EXPECT_EQ(after.find(gone.longForm()), std::string::npos);
    EXPECT_EQ(after.find(gone.shortForm()), std::string::npos);
    EXPECT_EQ(img.fileContent("/Ordner/bleibt.txt"), "Inhalt einer Datei\n");
    const auto fsck = runCommand({"fsck.fat", "-n", img.path()});
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
}

}  // namespace
