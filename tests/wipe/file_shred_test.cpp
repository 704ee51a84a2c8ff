#include "wipe/file_shred.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>

#include "platform/files.h"
#include "platform/unicode.h"
#include "platform/volumes.h"
#include "tests/support/images.h"
#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"
#include "tests/wipe/wipe_test_support.h"
#include "wipe/engine.h"

using namespace vx::wipe;
using vxtest::ShredCall;

namespace {

using vxtest::exists;

std::set<std::string> entriesOf(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

uint64_t clusterOf(const std::string& path) {
    struct statfs fs {};
    return statfs(path.c_str(), &fs) == 0 ? fs.f_bsize : 0;
}

}  // namespace

// The proof: after the shred the data is nowhere on the medium and the file is gone.
TEST(FileShred, MarkerIsNowhereOnAnExt4ImageAfterEachMethod) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 64ull << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string dir = image.mountPoint() + "/daten";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);

    struct Case {
        int32_t method;
        size_t size;
        int32_t repeat = 1;
        std::string marker = {}, path = {};
    };
    // Repeat 0 would write no pass at all: a shred still overwrites once.
    std::vector<Case> cases = {{0, 300000}, {2, 300000}, {104, 300000}, {205, 300000},
                               {0, 45},     {104, 45},    {0, 300000, 0}, {1, 45, 0}};
    for (size_t i = 0; i < cases.size(); ++i) {
        cases[i].marker = vxtest::uniqueMarker();
        cases[i].path = dir + "/geheim" + std::to_string(i) + ".txt";
        ASSERT_TRUE(vxtest::writeSynced(cases[i].path, vxtest::markerContent(cases[i].marker, cases[i].size)));
    }
    const uint64_t cluster = clusterOf(dir);
    ASSERT_GT(cluster, 0u);
    for (const auto& c : cases) EXPECT_TRUE(image.imageContains(c.marker)) << "the test must see the marker first";

    for (const auto& c : cases) {
        SCOPED_TRACE("method " + std::to_string(c.method) + ", " + std::to_string(c.size) +
                     " bytes, repeat " + std::to_string(c.repeat));
        ShredCall call;
        EXPECT_EQ(call.run(c.path, c.method, c.repeat, 0, 0, 0, 0, -1, INTPTR_MAX), 0);
        EXPECT_TRUE(call.errors.empty()) << call.errors[0].text;
        EXPECT_FALSE(exists(c.path));
        const uint64_t rounded = (c.size + cluster - 1) / cluster * cluster;
        ASSERT_FALSE(call.progress.empty());
        EXPECT_EQ(call.progress.front().done, 0u);
        EXPECT_EQ(call.progress.back().total, rounded);
        EXPECT_EQ(call.progress.back().done, rounded);
        EXPECT_EQ(call.progress.back().percent, 100u);
        for (const auto& p : call.progress) {
            EXPECT_EQ(p.name, c.path);
            EXPECT_EQ(p.ctx1, -1);
            EXPECT_EQ(p.ctx2, INTPTR_MAX);
        }
    }
    EXPECT_TRUE(entriesOf(dir).empty());
    ASSERT_TRUE(image.unmount());
    for (const auto& c : cases)
        EXPECT_FALSE(image.imageContains(c.marker)) << "method " << c.method << " repeat " << c.repeat;
}

// A lone surrogate has no UTF-8 form; turned into U+FFFD it would name another file.
TEST(FileShred, APathThatIsNoValidUtf16NamesNoFile) {
    const auto& box = vxtest::Sandbox::current();
    const std::string other = box.writeFile("a\xEF\xBF\xBD.txt", "fremd");  // "a\uFFFD.txt"
    for (std::u16string name : {std::u16string(u"a") + char16_t(0xD800) + u".txt",
                                std::u16string(u"a") + char16_t(0xDC00) + u".txt"}) {
        const std::u16string path = vx::platform::utf8ToUtf16(box.tmpDir() + "/") + name;
        ShredCall call;
        ShredCall::current() = &call;
        EXPECT_EQ(fnShredder(path.c_str(), 1, 0, 0, 0, 0, 0, ShredCall::progressCallback,
                             ShredCall::errorCallback, 0, 0),
                  -1);
        ShredCall::current() = nullptr;
        ASSERT_EQ(call.errors.size(), 1u);
        EXPECT_EQ(call.errors[0].kind, 1);
        EXPECT_EQ(vxtest::readFile(other), "fremd");
    }
}

TEST(FileShred, SparseFileIsOverwrittenWhereItHoldsDataAndItsHolesStayHoles) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 64ull << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string path = image.mountPoint() + "/sparse.bin";
    const std::string marker = vxtest::uniqueMarker();
    const std::string data = vxtest::markerContent(marker, 4096);
    int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, data.data(), data.size(), 0), 4096);
    ASSERT_EQ(pwrite(fd, data.data(), data.size(), 8 << 20), 4096);
    ASSERT_EQ(ftruncate(fd, 10 << 20), 0);
    fsync(fd);
    close(fd);
    vx::platform::FileAttributes attributes;
    ASSERT_TRUE(vx::platform::readFileAttributes(path, attributes));
    ASSERT_TRUE(attributes.sparse);

    ShredCall call;
    EXPECT_EQ(call.run(path, 1), 0);
    EXPECT_FALSE(exists(path));
    ASSERT_FALSE(call.progress.empty());
    EXPECT_EQ(call.progress.back().total, 8192u);  // two data blocks, not 10 MiB
    EXPECT_EQ(call.progress.back().done, 8192u);
    ASSERT_TRUE(image.unmount());
    EXPECT_FALSE(image.imageContains(marker));
}

TEST(FileShred, ExtentPathOverwritesTheBlocksOnTheDevice) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 64ull << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string path = image.mountPoint() + "/komprimiert.bin";
    const std::string marker = vxtest::uniqueMarker();
    ASSERT_TRUE(vxtest::writeSynced(path, vxtest::markerContent(marker, 700000)));
    vx::platform::Volume volume;
    ASSERT_TRUE(vx::platform::volumeOfPath(path, volume));
    ASSERT_FALSE(volume.device.empty());

    CVXShredder engine(false, false);
    ASSERT_EQ(engine.InitEngine(), 0);
    ShredCall call;
    ShredCall::current() = &call;
    engine.SetCallbacks(ShredCall::progressCallback, ShredCall::errorCallback, 0, 0);
    engine.Info().Path = path;
    engine.Info().AllocationUnit = volume.clusterSize;
    EXPECT_EQ(ShredInPlace(engine, path, 0, volume, OverwriteRoute::Extents), 0);
    ShredCall::current() = nullptr;
    EXPECT_TRUE(call.errors.empty()) << call.errors[0].text;
    EXPECT_FALSE(exists(path));
    ASSERT_FALSE(call.progress.empty());
    EXPECT_EQ(call.progress.back().done, 700416u);  // 700000 rounded up to 4096
    ASSERT_TRUE(image.unmount());
    EXPECT_FALSE(image.imageContains(marker));
}

TEST(FileShred, RouteFollowsWhatTheVolumeDoesWithRewrittenData) {
    vx::platform::Volume ext4, btrfs, tmpfs;
    ext4.fsName = "ext4";
    ext4.fileSystemKind = vx::platform::FsExt;
    ext4.device = "/dev/sda1";
    btrfs.fsName = "btrfs";
    btrfs.fileSystemKind = vx::platform::FsBtrfs;
    btrfs.device = "/dev/sda2";
    tmpfs.fsName = "tmpfs";
    tmpfs.fileSystemKind = vx::platform::FsRam;
    vx::platform::FileAttributes plain, sparse, compressed, encrypted;
    sparse.sparse = true;
    compressed.compressed = true;
    encrypted.encrypted = true;
    EXPECT_EQ(ChooseOverwriteRoute(plain, ext4), OverwriteRoute::ThroughFile);
    EXPECT_EQ(ChooseOverwriteRoute(sparse, ext4), OverwriteRoute::ThroughFileRanges);
    EXPECT_EQ(ChooseOverwriteRoute(compressed, ext4), OverwriteRoute::Extents);
    EXPECT_EQ(ChooseOverwriteRoute(encrypted, ext4), OverwriteRoute::Extents);
    EXPECT_EQ(ChooseOverwriteRoute(plain, tmpfs), OverwriteRoute::ThroughFile);
    // btrfs extents are no device offsets: nothing can reach the old data.
    EXPECT_EQ(ChooseOverwriteRoute(plain, btrfs), OverwriteRoute::Impossible);
    EXPECT_EQ(ChooseOverwriteRoute(compressed, tmpfs), OverwriteRoute::Impossible);
}

TEST(FileShred, DataThatCannotBeReachedIsReportedAndTheFileStays) {
    const std::string path = vxtest::Sandbox::current().writeFile("cow.bin", std::string(10000, 'x'));
    vx::platform::Volume btrfs;
    btrfs.fsName = "btrfs";
    CVXShredder engine(false, false);
    ASSERT_EQ(engine.InitEngine(), 0);
    ShredCall call;
    ShredCall::current() = &call;
    engine.SetCallbacks(nullptr, ShredCall::errorCallback, 0, 0);
    engine.Info().Path = path;
    EXPECT_EQ(ShredInPlace(engine, path, 0, btrfs, OverwriteRoute::Impossible), -1);
    ShredCall::current() = nullptr;
    ASSERT_EQ(call.errors.size(), 1u);
    EXPECT_EQ(call.errors[0].kind, 1);
    EXPECT_NE(call.errors[0].text.find("btrfs"), std::string::npos);
    EXPECT_EQ(vxtest::readFile(path), std::string(10000, 'x'));
}

TEST(FileShred, EdgeCasesOfSingleFiles) {
    const auto& box = vxtest::Sandbox::current();
    const uint64_t cluster = clusterOf(box.tmpDir());

    // A 1-byte file is overwritten to the end of its allocation unit.
    std::string one = box.writeFile("eins.txt", "x");
    ShredCall c1;
    EXPECT_EQ(c1.run(one, 0), 0);
    EXPECT_FALSE(exists(one));
    ASSERT_FALSE(c1.progress.empty());
    EXPECT_EQ(c1.progress.back().total, cluster);

    // A 0-byte file is only truncated, renamed and deleted: no progress.
    std::string empty = box.writeFile("leer.txt", "");
    ShredCall c0;
    EXPECT_EQ(c0.run(empty, 0), 0);
    EXPECT_FALSE(exists(empty));
    EXPECT_TRUE(c0.progress.empty());

    // A read-only file is shredded.
    std::string readOnly = box.writeFile("schreibgeschuetzt.txt", "data");
    chmod(readOnly.c_str(), 0400);
    EXPECT_EQ(ShredCall().run(readOnly, 1), 0);
    EXPECT_FALSE(exists(readOnly));

    // No callbacks at all: the job runs the same.
    std::string quiet = box.writeFile("still.txt", "data");
    std::u16string wide = vx::platform::utf8ToUtf16(quiet);
    EXPECT_EQ(fnShredder(wide.c_str(), 1, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0), 0);
    EXPECT_FALSE(exists(quiet));

    // What does not exist: -1 without a word.
    ShredCall missing;
    EXPECT_EQ(missing.run(box.tmpDir() + "/gibtesnicht.txt", 0), -1);
    EXPECT_TRUE(missing.progress.empty());
    EXPECT_TRUE(missing.errors.empty());

    // A folder: -1, and it stays.
    std::string folder = box.makeDir("ordner");
    EXPECT_EQ(ShredCall().run(folder, 0), -1);
    EXPECT_TRUE(exists(folder));

    // A link is not followed: the file it points to stays whole.
    std::string target = box.writeFile("ziel.txt", "bleibt");
    std::string link = box.tmpDir() + "/verweis";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(ShredCall().run(link, 0), -1);
    EXPECT_EQ(vxtest::readFile(target), "bleibt");

    // A pipe is no file with data.
    std::string fifo = box.tmpDir() + "/rohr";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ShredCall().run(fifo, 0), -1);
    EXPECT_TRUE(exists(fifo));
}

TEST(FileShred, AFileHeldOpenElsewhereStaysUntouched) {
    const std::string content = "in Benutzung";
    std::string path = vxtest::Sandbox::current().writeFile("offen.txt", content);
    ASSERT_EQ(chmod(path.c_str(), 0400), 0);
    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ShredCall().run(path, 0), -1);
    close(fd);
    EXPECT_EQ(vxtest::readFile(path), content);
    // Not even its read-only attribute was taken away.
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0400u);
}

// A program that saves by writing a new file and renaming it over the old one may do so while the
// shred runs. The new file was never overwritten: it must neither be deleted nor be called shredded.
TEST(FileShred, AFileThatTakesTheNameDuringTheOverwriteStays) {
    static std::string path, replacement;
    const auto& box = vxtest::Sandbox::current();
    path = box.writeFile("gespeichert.txt", std::string(1 << 20, 'a'));
    replacement = box.writeFile("gespeichert.txt.neu", "neue Fassung");
    ShredCall call;
    call.onProgress = [](ShredCall&, size_t n) {
        if (n == 1) {
            ASSERT_EQ(rename(replacement.c_str(), path.c_str()), 0);
        }
    };
    EXPECT_EQ(call.run(path, 0), -1);
    EXPECT_EQ(vxtest::readFile(path), "neue Fassung");
    ASSERT_FALSE(call.errors.empty());
    EXPECT_EQ(call.errors.back().kind, 1);
    EXPECT_EQ(entriesOf(box.tmpDir()), std::set<std::string>{"gespeichert.txt"});
}

TEST(FileShred, NamedStreamsGoFirstAndDisappear) {
    std::string path = vxtest::Sandbox::current().writeFile("mitstrom.txt", std::string(5000, 'a'));
    const std::string value(300, 's');
    if (setxattr(path.c_str(), "user.Zone.Identifier", value.data(), value.size(), 0) != 0)
        GTEST_SKIP() << "this volume keeps no user extended attributes";
    std::vector<AlternateDataStream> streams;
    ASSERT_TRUE(EnumerateStreams(path, streams));
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].StreamName, "Zone.Identifier");
    EXPECT_EQ(streams[0].Size, 300u);
    ShredCall call;
    EXPECT_EQ(call.run(path, 0), 0);
    EXPECT_FALSE(exists(path));
    // Progress of the named stream (its own length) before the main stream's.
    ASSERT_GE(call.progress.size(), 2u);
    EXPECT_EQ(call.progress.front().total, 300u);
    EXPECT_EQ(call.progress.back().total, (5000 + clusterOf(vxtest::Sandbox::current().tmpDir()) - 1) /
                                              clusterOf(vxtest::Sandbox::current().tmpDir()) *
                                              clusterOf(vxtest::Sandbox::current().tmpDir()));
}

TEST(FileShred, StopFromTheProgressCallbackReturns600) {
    const auto& box = vxtest::Sandbox::current();
    std::string path = box.writeFile("gross.bin", std::string(2 << 20, 'g'));
    ShredCall call;
    call.onProgress = [](ShredCall&, size_t n) {
        if (n == 1) fnShredderStop(-1);
    };
    EXPECT_EQ(call.run(path, 0), 600);
    // The stop comes after the current block: the file stays under its name, partly overwritten.
    EXPECT_TRUE(exists(path));
    EXPECT_LT(call.progress.size(), 5u);

    // 0 clears a stop request within the same job.
    std::string again = box.writeFile("nochmal.bin", std::string(1 << 20, 'g'));
    ShredCall cleared;
    cleared.onProgress = [](ShredCall&, size_t n) {
        if (n == 1) {
            fnShredderStop(-1);
            fnShredderStop(0);
        }
    };
    EXPECT_EQ(cleared.run(again, 0), 0);
    EXPECT_FALSE(exists(again));

    // The next call clears a stop left from before.
    fnShredderStop(1);
    std::string later = box.writeFile("danach.bin", "x");
    EXPECT_EQ(ShredCall().run(later, 0), 0);
}

TEST(RandomNames, LengthStampAndAlphabet) {
    const std::u16string alphabet(kRandomNameAlphabet);
    ASSERT_EQ(alphabet.size(), 39u);
    // report.txt (ten characters): d = 11, so three random characters, 0000000F, "." and three.
    std::u16string name = vx::platform::utf8ToUtf16(MakeRandomName(11, 3, 15));
    ASSERT_EQ(name.size(), 15u);
    EXPECT_EQ(name.substr(3, 8), u"0000000F");
    EXPECT_EQ(name[11], u'.');
    for (size_t i : {0, 1, 2, 12, 13, 14}) EXPECT_NE(alphabet.find(name[i]), std::u16string::npos);
    // Five characters: a six-character base without the stamp.
    std::u16string shortName = vx::platform::utf8ToUtf16(MakeRandomName(6, 3, 15));
    ASSERT_EQ(shortName.size(), 10u);
    EXPECT_EQ(shortName[6], u'.');
    EXPECT_EQ(shortName.find(u"0000000F"), std::u16string::npos);
    // No extension: d characters only.
    EXPECT_EQ(vx::platform::utf8ToUtf16(MakeRandomName(10, 0, 0)).size(), 10u);

    const auto& box = vxtest::Sandbox::current();
    std::string path = box.writeFile("report.txt", "r");
    std::string renamed;
    ASSERT_TRUE(RandomRename(path, renamed));
    EXPECT_FALSE(exists(path));
    EXPECT_TRUE(exists(renamed));
    std::u16string last = vx::platform::utf8ToUtf16(renamed.substr(renamed.find_last_of('/') + 1));
    EXPECT_EQ(last.size(), 15u);
    // A long name still gets a random one: the file system takes at most 255 bytes, and the
    // umlauts of the alphabet take two each.
    for (size_t length : {240, 252, 255}) {
        std::string longPath = box.writeFile(std::string(length, 'l'), "r");
        std::string longRenamed;
        ASSERT_TRUE(RandomRename(longPath, longRenamed));
        EXPECT_NE(longRenamed, longPath) << length;
        EXPECT_FALSE(exists(longPath)) << length;
        EXPECT_TRUE(exists(longRenamed)) << length;
    }
    // A path without a folder keeps its name.
    std::string same;
    EXPECT_FALSE(RandomRename("ohneordner.txt", same));
    EXPECT_EQ(same, "ohneordner.txt");
}

TEST(FileShred, FixedTimeIsNewYear1980LocalTime) {
    std::string path = vxtest::Sandbox::current().writeFile("zeit.txt", "t");
    int fd = open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SetFixedFileTime(fd));
    struct stat st {};
    fstat(fd, &st);
    close(fd);
    struct tm local {};
    time_t t = st.st_mtime;
    localtime_r(&t, &local);
    EXPECT_EQ(local.tm_year, 80);
    EXPECT_EQ(local.tm_mon, 0);
    EXPECT_EQ(local.tm_mday, 1);
    EXPECT_EQ(local.tm_hour, 0);
    EXPECT_EQ(st.st_atime, st.st_mtime);
}

// Without root the extent path cannot reach the device: the file goes, and the caller is told that
// it went without being overwritten, never that it was shredded.
TEST(FileShred, ExtentPathWithoutRootDeletesAndSaysItDidNotOverwrite) {
    VX_SKIP_UNLESS_ROOT();
    const auto& box = vxtest::Sandbox::current();
    std::string dir = box.makeDir("fremd");
    chmod(dir.c_str(), 0777);
    chmod(box.root().c_str(), 0755);  // let the other user reach its folder
    chmod(box.tmpDir().c_str(), 0755);
    std::string path = box.writeFile(dir + "/komprimiert.bin", std::string(10000, 'k'));
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    vx::platform::Volume volume;
    ASSERT_TRUE(vx::platform::volumeOfPath(path, volume));
    volume.fileSystemKind = vx::platform::FsExt;  // whatever the sandbox lies on

    const vxtest::OtherUserRun run = vxtest::runAsUser(vxtest::kNobody, [&]() -> std::string {
        CVXShredder engine(false, false);
        if (engine.InitEngine() != 0) return "setup: the engine did not start;";
        ShredCall call;
        ShredCall::current() = &call;
        engine.SetCallbacks(nullptr, ShredCall::errorCallback, 0, 0);
        engine.Info().Path = path;
        std::string faults;
        if (ShredInPlace(engine, path, 0, volume, OverwriteRoute::Extents) != -1)
            faults += "result;";
        if (call.errors.size() != 2 || call.errors[0].text.find("Administratorrechte") == std::string::npos ||
            call.errors[1].text.find("ohne Überschreiben gelöscht") == std::string::npos)
            faults += "messages;";
        return faults;
    });
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.output, "");
    EXPECT_FALSE(exists(path));
}
