// The hidden-data scan on a real ext4 volume: which files and streams it lists, the volume
// predicate, wiping (also where the volume refuses), and the viewer's formatters.
#include "filetools/stream_scan.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "filetools/duplicate_commands.h"
#include "tests/support/images.h"
#include "tests/support/sandbox.h"

using namespace vx::filetools;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

void setStream(const std::string& path, const std::string& name, const std::string& value) {
    ASSERT_EQ(lsetxattr(path.c_str(), ("user." + name).c_str(), value.data(), value.size(), 0), 0)
        << std::strerror(errno);
}

QString typer(const QByteArray& head, bool& program) {
    program = head.startsWith("MZ");
    return program ? QStringLiteral("Anwendung/DLL/Treiber") : QStringLiteral("unbekannt");
}

class StreamScan : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "mounting an ext4 image needs root";
        image = std::make_unique<vxtest::VolumeImage>(vxtest::ImageFs::Ext4, 8u << 20);
        if (!image->ok()) GTEST_SKIP() << "no ext4 image: " << image->error();
        root = image->mountPoint();
    }
    std::string put(const std::string& rel, const std::string& content = "x") {
        const std::string path = root + "/" + rel;
        QDir().mkpath(QFileInfo(q(path)).path());
        QFile f(q(path));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content.data(), qint64(content.size()));
        return path;
    }
    std::unique_ptr<vxtest::VolumeImage> image;
    std::string root;
};

TEST_F(StreamScan, RowsNamesAndTheProgramCell) {
    const std::string a = put("a.txt");
    setStream(a, "Zone.Identifier", "[ZoneTransfer]");
    setStream(a, "ignoreme", "hidden");
    setStream(a, "versteckt", std::string("MZ\x90\x00rest", 8));
    setStream(a, "Skip.me", "data");
    StreamFilter filter;
    filter.IgnoreNames = {":Skip.me"};
    auto rows = ListStreamRows(filter, q(a), typer);
    ASSERT_EQ(rows.size(), 2u);
    std::sort(rows.begin(), rows.end(), [](auto& l, auto& r) { return l.Stream < r.Stream; });
    EXPECT_EQ(rows[0].Stream, ":Zone.Identifier");
    EXPECT_FALSE(rows[0].Program);
    EXPECT_EQ(rows[1].Stream, ":versteckt");
    EXPECT_EQ(rows[1].Type, "Anwendung/DLL/Treiber");
    EXPECT_TRUE(rows[1].Program);
    EXPECT_EQ(rows[1].Size, 8);
    EXPECT_TRUE(ListStreamRows(filter, q(root + "/missing"), typer).empty());
}

TEST_F(StreamScan, PhaseOneMasksIgnoreListsAndTrash) {
    StreamFilter filter;
    SplitMasks(filter.Masks, "*.exe;*.dll");
    filter.IgnorePaths = {q(root + "/a/b")};
    filter.IgnoreFiles = {q(root + "/x/skip.exe")};
    struct Case {
        std::string path;
        bool examined;
    } cases[] = {{"/x/p.exe", true},        {"/x/l.dll", true},         {"/x/t.txt", false},
                 {"/a/b/p.exe", false},     {"/a/bc/p.exe", true},      {"/x/skip.exe", false},
                 {"/x/Skip.exe", true},     {"/$Recycle.Bin/p.exe", false},
                 {"/.Trash-0/files/p.exe", false}};
    for (const Case& c : cases)
        EXPECT_EQ(StreamFileExamined(filter, q(root + c.path)), c.examined) << c.path;
}

TEST_F(StreamScan, VolumePredicate) {
    struct Case {
        const char *type, *name;
        bool streams;
    } cases[] = {{"ext4", "", true},    {"ext2", "", true},      {"xfs", "", true},
                 {"btrfs", "", true},   {"f2fs", "", true},      {"ntfs3", "", true},
                 {"fuseblk", "ntfs", true}, {"fuseblk", "exfat", false}, {"vfat", "", false},
                 {"exfat", "", false},  {"tmpfs", "", false},    {"nfs4", "", false},
                 {"cifs", "", false}};
    for (const Case& c : cases) EXPECT_EQ(FileSystemHasStreams(c.type, c.name), c.streams) << c.type;
    EXPECT_TRUE(FolderOffersStreams(q(root)));
    EXPECT_FALSE(FolderOffersStreams(q(root + "/none")));
}

TEST_F(StreamScan, WipeTakesTheCurrentSizeAndFailsOnAReadOnlyVolume) {
    const std::string a = put("w.txt");
    setStream(a, "s", "short");
    setStream(a, "s", std::string(300, 'g'));  // grew after the scan
    EXPECT_EQ(CurrentStreamSize(q(a), ":s"), 300);
    EXPECT_TRUE(WipeStream(q(a), ":s"));
    EXPECT_EQ(CurrentStreamSize(q(a), ":s"), -1);

    setStream(a, "t", "bleibt");
    ASSERT_EQ(::mount(nullptr, root.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    EXPECT_FALSE(WipeStream(q(a), ":t"));
    EXPECT_EQ(CurrentStreamSize(q(a), ":t"), 6);
    ::mount(nullptr, root.c_str(), nullptr, MS_REMOUNT, nullptr);
}

// The proof is the medium: a stream wiped from a file that stays is nowhere on an NTFS image
// (through ntfs-3g), whether it lay inside the file record or in clusters of its own. The file
// carries that one stream: ntfs-3g rewrites a stream beside others into new clusters, and ext4
// keeps the old value in its journal, so neither case can be proved here.
TEST(StreamWipe, AWipedStreamIsNowhereOnAnNtfsImage) {
    VX_SKIP_UNLESS_MOUNT();
    VX_SKIP_UNLESS_NTFS();
    vxtest::VolumeImage image(vxtest::ImageFs::Ntfs, 16u << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    for (const int repeats : {20, 600}) {  // about 300 bytes: resident; about 9 KB: clusters
        SCOPED_TRACE(repeats);
        const std::string file = image.mountPoint() + "/carrier" + std::to_string(repeats) + ".txt";
        QFile f(q(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("plain content");
        f.close();
        const std::string marker = "WIPEDSTREAM" + std::to_string(repeats) + ";";
        std::string value;
        for (int i = 0; i < repeats; ++i) value += marker;
        setStream(file, "gone", value);
        ASSERT_TRUE(image.unmount());
        ASSERT_TRUE(image.imageContains(marker + marker)) << "the test must see the stream first";
        ASSERT_TRUE(image.mount()) << image.error();
        EXPECT_TRUE(WipeStream(q(file), ":gone"));
        EXPECT_EQ(CurrentStreamSize(q(file), ":gone"), -1);
        EXPECT_TRUE(QFileInfo::exists(q(file)));
        ASSERT_TRUE(image.unmount());
        EXPECT_FALSE(image.imageContains(marker + marker));
        ASSERT_TRUE(image.mount()) << image.error();
    }
}

TEST(StreamView, Formatters) {
    const StreamViewOptions plain;
    StreamViewOptions oem;
    oem.Oem = true;
    StreamViewOptions nonPrint;
    nonPrint.NonPrint = true;
    const QByteArray utf16("H\0i\0", 4);
    struct Case {
        QByteArray data;
        StreamViewMode mode;
        StreamViewOptions options;
        QString want;
    } cases[] = {
        {"AB\x01", StreamViewMode::Hex, plain, "00000000: 41 42 01" + QString(13 * 3 + 2, ' ') + "AB."},
        {"\x84", StreamViewMode::Text, oem, QString::fromUtf8("ä")},
        {"\x84", StreamViewMode::Text, plain, QString::fromUtf8("„")},
        {"a\x01" "b", StreamViewMode::Text, nonPrint, QString::fromUtf8("a·b")},
        {"a\x01" "b", StreamViewMode::Text, plain, "a b"},
        {utf16, StreamViewMode::Unicode, plain, "Hi"},
        {utf16, StreamViewMode::UnicodeHex, plain, "00000000: 0048 0069" + QString(32, ' ') + "Hi"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatStreamView(c.data, c.mode, c.options), c.want) << int(c.mode);
    StreamViewOptions narrow;
    narrow.BinaryWidth = 3;
    EXPECT_EQ(FormatStreamView("abcdefg", StreamViewMode::Binary, narrow), "abc\ndef\ng");
}

}  // namespace
