// Cross-linked and looping chains on FAT12, FAT16 and FAT32 images made with mkfs.vfat and mtools,
// then patched with raw writes. A cluster that belongs to two chains, or a chain that runs back
// into itself, must stop the deleted-name wipe before it writes anything: writing a folder that
// shares a cluster with a file would clear the file's data as if it were directory entries.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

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

using vxtest::writeAt;

// The image with a tree whose folders hold deleted entries (so that a sound image is written),
// and the raw patches that damage it.
class CrossLinkImage {
public:
    explicit CrossLinkImage(ImageFs fs)
        : image_(fs, fs == ImageFs::Fat12 ? (4u << 20) : fs == ImageFs::Fat16 ? (32u << 20) : (64u << 20),
                 false) {}

    // Root: ORDNER/ (INNEN.TXT, a deleted WEG.TXT), ZWEI/, GROSS.BIN over several clusters,
    // KLEIN.TXT in one cluster, a deleted LOS.TXT.
    ::testing::AssertionResult build() {
        if (!image_.ok()) return ::testing::AssertionFailure() << image_.error();
        {
            vx::wipe::FatVolume probe;
            if (probe.Open(path()) != 0 || !probe.ReadBootSector())
                return ::testing::AssertionFailure() << "fresh image unreadable";
            clusterBytes_ = probe.ClusterBytes;
        }
        auto& box = vxtest::Sandbox::current();
        const std::string small = box.writeFile("local/klein.txt", "Lebende Datei\n");
        const std::string big = box.writeFile("local/gross.bin", std::string(3 * clusterBytes_ + 100, 'G'));
        const std::vector<std::vector<std::string>> steps = {
            {"mmd", "-i", path(), "::/ORDNER", "::/ZWEI"},
            {"mcopy", "-i", path(), small, "::/ORDNER/INNEN.TXT"},
            {"mcopy", "-i", path(), small, "::/ORDNER/WEG.TXT"},
            {"mcopy", "-i", path(), small, "::/LOS.TXT"},
            {"mcopy", "-i", path(), big, "::/GROSS.BIN"},
            {"mcopy", "-i", path(), small, "::/KLEIN.TXT"},
            {"mdel", "-i", path(), "::/ORDNER/WEG.TXT", "::/LOS.TXT"},
        };
        for (const auto& argv : steps) {
            const auto r = runCommand(argv);
            if (r.exitCode != 0) return ::testing::AssertionFailure() << argv[0] << ": " << r.output;
        }
        pristine_ = vxtest::readFile(path());
        vx::wipe::FatVolume probe;
        if (probe.Open(path()) != 0 || !probe.ReadBootSector() || !probe.ReadFat())
            return ::testing::AssertionFailure() << "filled image unreadable";
        type_ = probe.Type;
        fatStart_ = uint64_t{probe.FirstFatSector} * probe.BytesPerSector;
        fatBytes_ = uint64_t{probe.SectorsPerFat} * probe.BytesPerSector;
        fats_ = probe.NumberOfFats;
        for (const char* name : {"ORDNER     ", "ZWEI       ", "GROSS   BIN", "KLEIN   TXT", "INNEN   TXT"})
            if (entryOffset(name) == std::string::npos)
                return ::testing::AssertionFailure() << "no entry " << name;
        grossChain_ = probe.Chain(firstCluster("GROSS   BIN"));
        if (grossChain_.size() < 3) return ::testing::AssertionFailure() << "GROSS.BIN needs three clusters";
        return ::testing::AssertionSuccess();
    }

    const std::string& path() const { return image_.image(); }
    const std::string& pristine() const { return pristine_; }
    const std::vector<uint32_t>& grossChain() const { return grossChain_; }
    bool restore() { return writeAt(path(), 0, pristine_.data(), pristine_.size()); }

    // The offset of the one short entry whose 11 name bytes are `name11`, in the pristine image.
    size_t entryOffset(const std::string& name11) const {
        for (size_t at = pristine_.find(name11); at != std::string::npos; at = pristine_.find(name11, at + 1))
            if (at % fat::kDirEntrySize == 0) return at;
        return std::string::npos;
    }
    uint32_t firstCluster(const std::string& name11) const {
        const auto* e = reinterpret_cast<const uint8_t*>(pristine_.data() + entryOffset(name11));
        uint32_t c = vx::wipe::le16(e + fat::kDirFirstClusterLow);
        if (type_ == vx::wipe::FatType::Fat32) c |= uint32_t{vx::wipe::le16(e + fat::kDirFirstClusterHigh)} << 16;
        return c;
    }
    // Points the entry `name11` at `cluster`.
    bool setFirstCluster(const std::string& name11, uint32_t cluster) {
        const size_t at = entryOffset(name11);
        uint8_t field[2];
        vx::wipe::putLe16(field, static_cast<uint16_t>(cluster));
        if (!writeAt(path(), at + fat::kDirFirstClusterLow, field, 2)) return false;
        if (type_ != vx::wipe::FatType::Fat32) return true;
        vx::wipe::putLe16(field, static_cast<uint16_t>(cluster >> 16));
        return writeAt(path(), at + fat::kDirFirstClusterHigh, field, 2);
    }
    // Sets the FAT entry of `cluster` in every copy (copies that differ are refused as such).
    bool setFatEntry(uint32_t cluster, uint32_t value) {
        for (unsigned n = 0; n < fats_; ++n) {
            const uint64_t start = fatStart_ + n * fatBytes_;
            if (type_ == vx::wipe::FatType::Fat12) {
                const uint64_t at = start + cluster + cluster / 2;
                uint8_t pair[2] = {static_cast<uint8_t>(pristine_[at]), static_cast<uint8_t>(pristine_[at + 1])};
                uint16_t v = vx::wipe::le16(pair);
                v = (cluster & 1) ? static_cast<uint16_t>((v & 0x000F) | (value << 4))
                                  : static_cast<uint16_t>((v & 0xF000) | (value & 0x0FFF));
                vx::wipe::putLe16(pair, v);
                if (!writeAt(path(), at, pair, 2)) return false;
            } else {
                const unsigned width = type_ == vx::wipe::FatType::Fat16 ? 2 : 4;
                uint8_t bytes[4];
                vx::wipe::putLe32(bytes, value);
                if (!writeAt(path(), start + uint64_t{cluster} * width, bytes, width)) return false;
            }
        }
        return true;
    }

private:
    vxtest::VolumeImage image_;
    std::string pristine_;
    uint32_t clusterBytes_ = 0;
    vx::wipe::FatType type_ = vx::wipe::FatType::Fat16;
    uint64_t fatStart_ = 0, fatBytes_ = 0;
    unsigned fats_ = 0;
    std::vector<uint32_t> grossChain_;
};

class FatCrossLinkTest : public ::testing::TestWithParam<ImageFs> {
protected:
    void SetUp() override {
        if (!vxtest::haveProgram("mkfs.vfat") || !vxtest::haveProgram("mcopy"))
            GTEST_SKIP() << "dosfstools or mtools missing";
    }
    vxtest::ScopedEnv skipCheck_{"MTOOLS_SKIP_CHECK", "1"};
};

TEST_P(FatCrossLinkTest, SharedOrLoopingChainsAreRefusedBeforeAnythingIsWritten) {
    CrossLinkImage img(GetParam());
    ASSERT_TRUE(img.build());
    const uint32_t ordner = img.firstCluster("ORDNER     ");
    const uint32_t klein = img.firstCluster("KLEIN   TXT");
    const std::vector<uint32_t> gross = img.grossChain();

    struct Case {
        const char* what;
        std::function<bool(CrossLinkImage&)> damage;
    };
    const Case cases[] = {
        // The folder is read and cleared as usual, and with it the file's data.
        {"a file whose entry names a folder's first cluster",
         [&](CrossLinkImage& i) { return i.setFirstCluster("KLEIN   TXT", ordner); }},
        {"a folder whose entry names a file's first cluster",
         [&](CrossLinkImage& i) { return i.setFirstCluster("ORDNER     ", klein); }},
        {"a file in a folder sharing the clusters of a file in the root",
         [&](CrossLinkImage& i) { return i.setFirstCluster("INNEN   TXT", gross[0]); }},
        {"a file starting inside another file's chain",
         [&](CrossLinkImage& i) { return i.setFirstCluster("KLEIN   TXT", gross[1]); }},
        {"two folders sharing their clusters",
         [&](CrossLinkImage& i) { return i.setFirstCluster("ZWEI       ", ordner); }},
        {"a folder chain that loops on itself",
         [&](CrossLinkImage& i) { return i.setFatEntry(ordner, ordner); }},
        {"a file chain that runs back to its first cluster",
         [&](CrossLinkImage& i) { return i.setFatEntry(gross.back(), gross[0]); }},
        {"a file chain that runs back into its middle",
         [&](CrossLinkImage& i) { return i.setFatEntry(gross.back(), gross[1]); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(img.restore());
        ASSERT_TRUE(c.damage(img));
        const std::string damaged = vxtest::readFile(img.path());
        ASSERT_NE(damaged, img.pristine());
        vxtest::ShredCall call;
        EXPECT_EQ(call.run(img.path(), SHRED_METHOD_DELETED_NAMES), vx::wipe::kFatInconsistent);
        EXPECT_TRUE(vxtest::readFile(img.path()) == damaged) << "the image was written";
    }

    // The same image undamaged is wiped: the refusals above came from the damage alone.
    ASSERT_TRUE(img.restore());
    vxtest::ShredCall call;
    EXPECT_EQ(call.run(img.path(), SHRED_METHOD_DELETED_NAMES), SHRED_OK);
    EXPECT_NE(vxtest::readFile(img.path()), img.pristine());
}

// A crafted tree many thousands of folders deep passes the chain check; its pending folders must
// not each carry a path as long as the tree is deep.
TEST(FatDirectoryBuffer, FolderPathsStopGrowingAtTheBound) {
    uint8_t entry[fat::kDirEntrySize] = {};
    std::memcpy(entry, "UNTERORDTXT", 11);
    entry[fat::kDirAttributes] = fat::kAttrDirectory;
    entry[fat::kDirFirstClusterLow] = 7;
    for (size_t parentLength : {size_t{200}, vx::wipe::kLongestFolderPath - 1}) {
        const std::string parent = "\\" + std::string(parentLength - 2, 'A') + "\\";
        std::vector<uint8_t> buffer(entry, entry + sizeof entry);
        std::vector<vx::wipe::FatFolder> stack;
        vx::wipe::ClearDirectoryBuffer(buffer.data(), buffer.size(), parent, stack, false);
        ASSERT_EQ(stack.size(), 1u);
        EXPECT_EQ(stack[0].FirstCluster, 7u);
        EXPECT_EQ(stack[0].Path, parentLength == 200 ? parent + "UNTERORD.TXT\\" : parent);
    }
}

INSTANTIATE_TEST_SUITE_P(Fat, FatCrossLinkTest,
                         ::testing::Values(ImageFs::Fat12, ImageFs::Fat16, ImageFs::Fat32),
                         [](const ::testing::TestParamInfo<ImageFs>& info) {
                             return info.param == ImageFs::Fat12   ? "Fat12"
                                    : info.param == ImageFs::Fat16 ? "Fat16"
                                                                   : "Fat32";
                         });

}  // namespace
