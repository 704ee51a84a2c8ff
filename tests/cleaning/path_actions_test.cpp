// Path lines and the safety of both file-system lines: protected chains, INCLUDEPATH, what a
// measuring run counts, links to the outside (also swapped by another user while the run goes
// on), a mount inside, a move across volumes, and the shred bar on an ext4 image.
#include "tests/cleaning/cleaning_fixture.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "tests/support/images.h"
#include "tests/support/link_race.h"
#include "tests/support/other_user.h"

namespace vxtest {
namespace {

namespace fs = std::filesystem;

std::string putFile(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
    return path;
}

bool there(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

// Every entry below root: kind and mode, times of the last change, contents or link target.
std::map<std::string, std::string> treeState(const std::string& root) {
    std::map<std::string, std::string> state;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        struct stat st{};
        if (::lstat(it->path().c_str(), &st) != 0) continue;
        std::string line = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " " +
                           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
                           std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec) + " ";
        if (S_ISLNK(st.st_mode)) line += fs::read_symlink(it->path()).string();
        else if (S_ISREG(st.st_mode)) line += readFile(it->path());
        state[it->path().string()] = line;
    }
    return state;
}

TEST(PathLine, ProtectedChainsIncludePathAndWhatAMeasureCounts) {
    const std::string dir = Sandbox::current().makeDir("tree");
    putFile(dir + "/t/keep/deep/secret.txt", "12");
    putFile(dir + "/t/keep/deep/other.txt", "123");
    putFile(dir + "/t/gone/x.txt", "1234");
    putFile(dir + "/t/y.txt", "12345");
    QStringList protection{QStringLiteral("file|") + q(dir) + "\\t\\keep\\deep|secret.txt"};
    RecordedEngine e;
    ASSERT_TRUE(e->BuildProtectionPatterns(protection));
    const QString line = "path|deletepath|" + q(dir) + "\\t";

    // A measuring run counts what the real one takes: the protected file is no part of it.
    for (const bool report : {true, false}) {
        RecordedEngine m;
        m->SetReport(report);
        m->SetCollectionMode(true);
        EXPECT_TRUE(m->ExecuteActionLine(line, &protection));
        EXPECT_EQ(m->CollectedSize(), 3 + 4 + 5) << report;
    }
    EXPECT_TRUE(there(dir + "/t/gone/x.txt"));

    EXPECT_TRUE(e->ExecuteActionLine(line, &protection));
    EXPECT_EQ(readFile(dir + "/t/keep/deep/secret.txt"), "12");
    EXPECT_FALSE(there(dir + "/t/keep/deep/other.txt"));
    EXPECT_FALSE(there(dir + "/t/gone"));
    EXPECT_FALSE(there(dir + "/t/y.txt"));
    EXPECT_TRUE(e.protectedItems.contains(q(dir) + "/t/keep/deep/secret.txt"));

    // Without INCLUDEPATH the folder of the line stays, with it the emptied folder goes.
    putFile(dir + "/u/sub/a.txt", "a");
    EXPECT_TRUE(e->ExecuteActionLine("path|deletepath|" + q(dir) + "\\u", nullptr));
    EXPECT_TRUE(there(dir + "/u"));
    EXPECT_FALSE(there(dir + "/u/sub"));
    putFile(dir + "/u/sub/a.txt", "a");
    EXPECT_TRUE(e->ExecuteActionLine("path|deletepath|" + q(dir) + "\\u|includepath", nullptr));
    EXPECT_FALSE(there(dir + "/u"));

    EXPECT_TRUE(e->ExecuteActionLine("path|createpath|" + q(dir) + "\\made\\deeper", nullptr));
    EXPECT_TRUE(fs::is_directory(dir + "/made/deeper"));
    EXPECT_FALSE(e->ExecuteActionLine("path|createpath|relative\\made", nullptr));
    EXPECT_FALSE(there("relative"));
    EXPECT_FALSE(e->ExecuteActionLine("path|wipe|" + q(dir), nullptr));
    EXPECT_TRUE(e.anyError(QStringLiteral("Aktion Verzeichnis: Fehler > unbekannter Aktionstyp")));
}

TEST(PathLine, LinksToTheOutsideAndMountsInsideAreNeverFollowed) {
    const auto& s = Sandbox::current();
    const std::string outside = s.makeDir("outside");
    putFile(outside + "/secret.tmp", "outside bytes");
    putFile(outside + "/inner/deep.tmp", "outside deep");
    const std::string dir = s.makeDir("links");
    putFile(dir + "/own.tmp", "own");
    fs::create_symlink(outside + "/secret.tmp", dir + "/file-link.tmp");
    fs::create_symlink(outside, dir + "/folder-link.tmp");
    fs::create_directories(dir + "/sub");
    fs::create_symlink(outside + "/inner", dir + "/sub/inner");
    bool mounted = false;
    if (isRoot()) {
        fs::create_directories(dir + "/mnt");
        mounted = ::mount("tmpfs", (dir + "/mnt").c_str(), "tmpfs", 0, "size=1m") == 0;
        if (mounted) putFile(dir + "/mnt/m.tmp", "on the mount");
    }
    const auto before = treeState(outside);

    RecordedEngine e;
    EXPECT_TRUE(e->ExecuteActionLine("file|delete|" + q(dir) + "\\*.tmp|++", nullptr));
    EXPECT_FALSE(there(dir + "/own.tmp"));
    EXPECT_FALSE(there(dir + "/file-link.tmp"));  // removed as the link it is
    EXPECT_TRUE(e->ExecuteActionLine("path|deletepath|" + q(dir), nullptr));
    EXPECT_FALSE(there(dir + "/sub"));
    EXPECT_FALSE(there(dir + "/folder-link.tmp"));
    EXPECT_EQ(treeState(outside), before);
    if (mounted) {
        EXPECT_EQ(readFile(dir + "/mnt/m.tmp"), "on the mount");
        ::umount2((dir + "/mnt").c_str(), 0);
    }

    // A starting folder behind a link is refused, not followed.
    EXPECT_TRUE(e->ExecuteActionLine("file|delete|" + q(dir) + "\\via\\*.tmp|++", nullptr));
    fs::create_symlink(outside, dir + "/via");
    EXPECT_TRUE(e->ExecuteActionLine("file|delete|" + q(dir) + "\\via\\*.tmp|++", nullptr));
    EXPECT_TRUE(e.anyError(QStringLiteral("Pfad führt über eine Verknüpfung")));
    EXPECT_FALSE(e->ExecuteActionLine("path|deletepath|" + q(dir) + "\\via|INCLUDEPATH", nullptr));
    EXPECT_EQ(treeState(outside), before);
}

TEST(PathLine, AFolderSwappedForALinkByAnotherUserLeadsNowhere) {
    VX_SKIP_UNLESS_ROOT();
    LinkSwapRace race("cleanrace");
    ASSERT_TRUE(race.ok());
    race.putOutside("a.tmp");
    race.putOutside("deep/b.tmp");
    race.start();
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(race.putInside("a.tmp"));
        ASSERT_TRUE(race.putInside("deep/b.tmp"));
        RecordedEngine e;
        e->ExecuteActionLine("file|delete|" + q(race.sub()) + "\\*.tmp|++", nullptr);
        e->ExecuteActionLine("path|deletepath|" + q(race.sub()), nullptr);
    }
    const long swaps = race.stop();
    EXPECT_GT(swaps, 0);
    EXPECT_EQ(race.outsideChanges(), "");
}

// Run elevated, a copy into a folder another user can write meets whatever that user put at the
// copy's name, perhaps held open: root's bytes must never go into that user's file.
TEST(PathLine, ACopyByRootNeverWritesIntoAFileAnotherUserHolds) {
    VX_SKIP_UNLESS_ROOT();
    const std::string dir = Sandbox::current().makeDir("copyheld");
    const std::string source = dir + "/src/secret.txt";
    fs::create_directories(dir + "/src");
    std::ofstream(source) << "GEHEIM";
    ::chmod(source.c_str(), 0600);
    const std::string drop = dir + "/drop";
    fs::create_directories(drop);
    ::chown(drop.c_str(), kNobody, kNobody);
    ASSERT_TRUE(letOthersReach(drop));
    const std::string planted = drop + "/secret.txt";
    std::ofstream(planted) << "x";
    ::chown(planted.c_str(), kNobody, kNobody);
    ::chmod(planted.c_str(), 0666);
    const pid_t spy = startAsUser(kNobody, [&] {
        const int fd = ::open(planted.c_str(), O_RDONLY);
        std::ofstream(drop + "/ready") << "1";
        while (!fs::exists(drop + "/go")) ::usleep(1000);
        char buf[64] = {};
        const ssize_t n = fd < 0 ? 0 : ::pread(fd, buf, sizeof buf - 1, 0);
        std::ofstream(drop + "/seen.tmp") << std::string(buf, n > 0 ? size_t(n) : 0);
        fs::rename(drop + "/seen.tmp", drop + "/seen");
    });
    ASSERT_GT(spy, 0);
    while (!fs::exists(drop + "/ready")) ::usleep(1000);
    RecordedEngine e;
    EXPECT_TRUE(e->ExecuteActionLine("file|copy|" + q(dir) + "\\src\\*.txt|" + q(drop), nullptr));
    std::ofstream(drop + "/go") << "1";
    while (!fs::exists(drop + "/seen")) ::usleep(1000);
    stopProcess(spy);
    EXPECT_EQ(readFile(drop + "/seen").find("GEHEIM"), std::string::npos);
    EXPECT_EQ(readFile(planted), "GEHEIM") << e.errors.join('\n').toStdString();
    struct stat st{};
    ASSERT_EQ(::stat(planted.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(PathLine, AMoveAcrossVolumesKeepsModeAndTimes) {
    VX_SKIP_UNLESS_MOUNT();
    VolumeImage from(ImageFs::Ext4, 16 << 20), to(ImageFs::Ext4, 16 << 20);
    ASSERT_TRUE(from.ok()) << from.error();
    ASSERT_TRUE(to.ok()) << to.error();
    const std::string file = putFile(from.mountPoint() + "/docs/a.log", "moving bytes");
    ::chmod(file.c_str(), 0604);
    const struct timespec times[2] = {{1000000000, 0}, {1100000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    RecordedEngine e;
    EXPECT_TRUE(e->ExecuteActionLine("file|move|" + q(from.mountPoint()) + "\\docs\\*.log|" +
                                         q(to.mountPoint()) + "\\in",
                                     nullptr));
    EXPECT_TRUE(e.errors.isEmpty()) << e.errors.join('\n').toStdString();
    const std::string moved = to.mountPoint() + "/in/a.log";
    struct stat st{};
    ASSERT_EQ(::stat(moved.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1100000000);
    EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
    EXPECT_EQ(readFile(moved), "moving bytes");  // reading moves the access time on
    EXPECT_FALSE(there(file));
}

TEST(PathLine, NestedMarkedFilesShreddedByAnOrdinaryUserLeaveNoTraceOnTheImage) {
    VX_SKIP_UNLESS_MOUNT();
    VolumeImage image(ImageFs::Ext4, 32 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string marker = "VX44-MARKER-Quellwasser-";
    std::string content;
    while (content.size() < 20000) content += marker;
    const std::string dir = image.mountPoint() + "/dir";
    for (const char* rel : {"/a.tmp", "/sub/b.tmp", "/sub/deeper/c.tmp"}) putFile(dir + rel, content);
    putFile(dir + "/keep.txt", "kept");
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(dir.c_str(), kNobody, kNobody), 0);
    ::sync();
    const QString plugin = writePlugin("bar44.sig", "[1]\nName=Marker\nAction1=file|delete|" +
                                                        image.mountPoint() + "\\dir\\*.tmp|++\n");
    ASSERT_TRUE(letOthersReach(plugin.toStdString()));

    auto runAs = [&](bool report) {
        return runAsUser(kNobody, [&] {
            RecordedEngine e;
            int code = 0;
            vx::cleaning::TPActionInfo item = e->ReadActionInfo(code, plugin, QStringLiteral("1"));
            if (!item) return std::string("no item");
            e->SetReport(report);
            const bool ok = e->ParseActionItem(item, false);
            vx::cleaning::DisposeActionInfo(item);
            return std::string(ok ? "ok" : "failed: ") + e.errors.join('\n').toStdString();
        });
    };
    // The simulation first: it changes nothing at all.
    const auto before = treeState(dir);
    const OtherUserRun simulated = runAs(true);
    ASSERT_TRUE(simulated.ran);
    EXPECT_EQ(simulated.output, "ok");
    EXPECT_EQ(treeState(dir), before);

    const OtherUserRun real = runAs(false);
    ASSERT_TRUE(real.ran);
    EXPECT_EQ(real.output, "ok");
    EXPECT_FALSE(there(dir + "/sub/deeper/c.tmp"));
    EXPECT_EQ(readFile(dir + "/keep.txt"), "kept");
    ASSERT_TRUE(image.unmount());
    EXPECT_FALSE(image.imageContains(marker));
}

}  // namespace
}  // namespace vxtest
