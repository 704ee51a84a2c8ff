// The space maker's rows, its list file, the age rule and both passes on real folders.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>

#include <filesystem>
#include <map>
#include <string>

#include "filetools/space_maker.h"
#include "platform/trash.h"
#include "tests/support/images.h"
#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

using namespace vx::filetools;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// A clock three days after the day the sandbox's files were made (their ctime), at 13:00: with
// two days, a file whose newest time is that day is old, one a day later is young.
struct Days {
    QDate made;
    QDateTime now;
    explicit Days(const std::string& anyFile) {
        struct stat st {};
        stat(anyFile.c_str(), &st);
        made = QDateTime::fromSecsSinceEpoch(st.st_ctime).date();
        now = QDateTime(made.addDays(3), QTime(13, 0));
    }
};

void setTimes(const std::string& path, const QDateTime& atime, const QDateTime& mtime) {
    timespec ts[2] = {{atime.toSecsSinceEpoch(), 0}, {mtime.toSecsSinceEpoch(), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TRoomMakerHooks hooksAt(const QDateTime& now) {
    TRoomMakerHooks hooks;
    hooks.Now = [now] { return now; };
    hooks.User = geteuid();
    return hooks;
}

int64_t run(const TRoomMakerSnapshot& snapshot, const TRoomMakerHooks& hooks,
            TRoomMakerLists* out = nullptr) {
    TRoomMakerLists lists;
    CollectRoomMaker(snapshot, hooks, lists);
    if (out) *out = lists;
    return RoomMakerHasWork(snapshot, lists) ? CleanRoomMaker(snapshot, hooks, lists) : 0;
}

class FakePlugins : public IRoomMakerPlugins {
public:
    bool Empty() const override { return false; }
    int64_t Collect(int, const QDateTime&, const std::function<bool()>&,
                    const std::function<bool(dev_t, ino_t)>&) override { ++collected; return 7; }
    int64_t Clean(int, const QDateTime&, const std::function<bool()>&,
                  const std::function<void(const QString&)>&) override { ++cleaned; return 7; }
    int collected = 0, cleaned = 0;
};

}  // namespace

TEST(SpaceMaker, ModeTextsAndWhichRowsEachModeRuns) {
    EXPECT_EQ(RoomMakerModeFromText("moderat"), rmModerat);
    EXPECT_EQ(RoomMakerModeFromText("Normal"), rmNormal);
    EXPECT_EQ(RoomMakerModeFromText("AGGRESSIV"), rmAggressiv);
    EXPECT_EQ(RoomMakerModeFromText(""), rmNormal);
    EXPECT_EQ(RoomMakerModeFromText("gründlich"), rmNormal);

    const auto& box = vxtest::Sandbox::current();
    const char* texts[] = {"moderat", "normal", "Normal", "gründlich", "aggressiv"};
    TRoomMakerSnapshot snapshot;
    snapshot.DaysTillDelete = 0;
    for (const char* text : texts) {
        box.writeFile(std::string("rows/") + text + "/f", "x");
        snapshot.Rows.push_back({q(box.tmpDir() + "/rows/" + text), QString::fromUtf8(text)});
    }
    snapshot.Rows.push_back({QString(), "moderat"});  // an empty folder adds nothing
    const int expected[] = {1, 4, 5};
    for (int mode : {rmModerat, rmNormal, rmAggressiv}) {
        snapshot.Mode = mode;
        TRoomMakerLists lists;
        CollectRoomMaker(snapshot, hooksAt(QDateTime::currentDateTime()), lists);
        EXPECT_EQ(lists.nFiles, expected[mode]) << "mode " << mode;
        EXPECT_EQ(lists.nFilesSize, expected[mode]);
    }
}

TEST(SpaceMaker, ListFileRoundTripAndItsEncodings) {
    const auto& box = vxtest::Sandbox::current();
    const QString file = q(box.tmpDir() + "/Roommaker.lst");
    const TRoomMakerRows rows = {{"/home/jürgen/tmp", "moderat"}, {"/srv/a=b", "Normal"}, {"/x", ""},
                                 {"/home/a/Fotos=alt", "aggressiv"}, {"/home/a/x;y z =", "normal"},
                                 {" /lead and trail ", "moderat"}};
    ASSERT_TRUE(SaveRoomMakerList(file, rows));
    EXPECT_EQ(vxtest::readFile(file.toStdString()).substr(0, 49),
              "/home/j\xc3\xbcrgen/tmp=moderat\r\n/srv/a=b=Normal\r\n/x=\r\n");
    TRoomMakerRows back;
    ASSERT_TRUE(LoadRoomMakerList(file, back));
    EXPECT_EQ(back, rows);

    // What the file cannot keep is refused when it is listed and never written: a line break
    // would bring back another folder, a mode with "=" another name.
    const QString real = q(box.makeDir("real"));
    const QString broken = q(box.makeDir("zwei\nZeilen"));
    TRoomMakerRows listed;
    EXPECT_TRUE(AddRoomMakerFolder(listed, real, "normal"));
    EXPECT_FALSE(AddRoomMakerFolder(listed, broken, "normal"));
    EXPECT_FALSE(AddRoomMakerFolder(listed, real, "a=b"));
    EXPECT_EQ(listed, (TRoomMakerRows{{real, "normal"}}));
    ASSERT_TRUE(SaveRoomMakerList(file, {{broken, "normal"}, {real, "x=y"}, {real, "moderat"}}));
    back.clear();
    ASSERT_TRUE(LoadRoomMakerList(file, back));
    EXPECT_EQ(back, (TRoomMakerRows{{real, "moderat"}}));

    struct Case { std::string bytes; QString folder; } cases[] = {
        {"/d\xfc=normal\r\n", QStringLiteral("/dü")},                        // Windows-1252
        {"\xef\xbb\xbf/d\xc3\xbc=normal\r\n", QStringLiteral("/dü")},       // UTF-8 with mark
        {std::string("\xff\xfe/\0d\0\xfc\0=\0n\0\r\0\n\0", 16), QStringLiteral("/dü")},  // UTF-16
    };
    for (const auto& c : cases) {
        box.writeFile("enc.lst", c.bytes);
        TRoomMakerRows read;
        ASSERT_TRUE(LoadRoomMakerList(q(box.tmpDir() + "/enc.lst"), read));
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].Folder, c.folder);
    }
    // Saving into a folder that is not there fails and says so.
    EXPECT_FALSE(SaveRoomMakerList(q(box.tmpDir() + "/missing/Roommaker.lst"), rows));
}

TEST(SpaceMaker, DefaultsComeBackWithTheirModesAndResetKeepsOnlyExistingOnes) {
    const auto& box = vxtest::Sandbox::current();
    TRoomMakerDefaults defaults;
    defaults.SharedTemp = q(box.makeDir("vartmp"));
    defaults.UserTemp = q(box.makeDir("usertmp"));
    defaults.Crash = q(box.tmpDir() + "/no-crash-folder");
    const QString own = q(box.makeDir("own"));
    const QString file = q(box.tmpDir() + "/Roommaker.lst");
    ASSERT_TRUE(SaveRoomMakerList(file, {{own, "normal"}, {defaults.SharedTemp.toUpper(), "moderat"}}));

    TRoomMakerRows rows;
    InitRoomMakerRows(rows, file, false, defaults);
    const TRoomMakerRows started = {{own, "normal"}, {defaults.SharedTemp, "aggressiv"},
                                    {defaults.UserTemp, "moderat"}};
    EXPECT_EQ(rows, started);
    InitRoomMakerRows(rows, file, true, defaults);
    EXPECT_EQ(rows, (TRoomMakerRows{{defaults.SharedTemp, "aggressiv"}, {defaults.UserTemp, "moderat"}}));
}

TEST(SpaceMaker, AgeIsTheNewestOfTheThreeTimesByCalendarDay) {
    const QDateTime now(QDate(2026, 12, 16), QTime(13, 0));
    struct Case { QDateTime newest; int days; bool old; } cases[] = {
        {QDateTime(QDate(2026, 12, 13), QTime(23, 59)), 2, true},
        {QDateTime(QDate(2026, 12, 14), QTime(0, 5)), 2, false},
        {QDateTime(QDate(2026, 12, 16), QTime(12, 0)), 0, true},
        {QDateTime(QDate(2027, 1, 1), QTime(0, 0)), 0, true},
    };
    for (const auto& c : cases) EXPECT_EQ(RoomMakerOldEnough(c.newest, now, c.days), c.old);

    // On files: an old access time alone does not make a file old.
    const auto& box = vxtest::Sandbox::current();
    const std::string oldFile = box.writeFile("age/old", "o");
    const std::string touched = box.writeFile("age/touched", "t");
    const std::string nextDay = box.writeFile("age/nextday", "n");
    const Days d(oldFile);
    const QDateTime longAgo(d.made.addDays(-30), QTime(1, 0));
    setTimes(oldFile, longAgo, longAgo);
    setTimes(touched, longAgo, QDateTime(d.made.addDays(2), QTime(1, 0)));
    setTimes(nextDay, QDateTime(d.made.addDays(1), QTime(0, 5)), longAgo);
    TRoomMakerSnapshot snapshot;
    snapshot.Rows = {{q(box.tmpDir() + "/age"), "moderat"}};
    EXPECT_EQ(run(snapshot, hooksAt(d.now)), 1);
    EXPECT_FALSE(exists(oldFile));
    EXPECT_TRUE(exists(touched) && exists(nextDay));
    snapshot.DaysTillDelete = 0;
    EXPECT_EQ(run(snapshot, hooksAt(d.now)), 2);
    EXPECT_FALSE(exists(touched) || exists(nextDay));
}

TEST(SpaceMaker, InASharedFolderOnlyTheUsersSingleLinkFilesGo) {
    const auto& box = vxtest::Sandbox::current();
    const std::string shared = box.makeDir("shared");
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string outsideFile = box.writeFile("outside/target", "keep me");
    const std::string outsideOld = box.writeFile("outside/dir/inner", "keep too");
    const std::string own = box.writeFile("shared/own", "mine");
    ASSERT_EQ(symlink(outsideFile.c_str(), (shared + "/link").c_str()), 0);
    ASSERT_EQ(symlink((box.tmpDir() + "/outside/dir").c_str(), (shared + "/dirlink").c_str()), 0);
    ASSERT_EQ(link(outsideFile.c_str(), (shared + "/hard").c_str()), 0);
    const std::string theirs = box.writeFile("shared/theirs", "other user");
    const bool root = vxtest::isRoot();
    if (root) {
        ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    }
    std::string mounted;
    if (root) {
        mounted = box.makeDir("shared/mnt");
        ASSERT_EQ(mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=1m"), 0);
        box.writeFile("shared/mnt/inside", "tmpfs");
    }
    TRoomMakerSnapshot snapshot;
    snapshot.DaysTillDelete = 0;
    snapshot.Rows = {{q(shared), "moderat"}};
    // Without root every file made here is the user's own, "theirs" included.
    EXPECT_EQ(run(snapshot, hooksAt(QDateTime::currentDateTime())), root ? 4 : 14);
    EXPECT_FALSE(exists(own));
    EXPECT_EQ(vxtest::readFile(outsideFile), "keep me");
    EXPECT_EQ(vxtest::readFile(outsideOld), "keep too");
    EXPECT_TRUE(exists(shared + "/link") && exists(shared + "/hard") && exists(shared + "/dirlink"));
    if (root) {
        EXPECT_EQ(vxtest::readFile(theirs), "other user");
        EXPECT_EQ(vxtest::readFile(mounted + "/inside"), "tmpfs");
        umount2(mounted.c_str(), MNT_DETACH);
    }
}

TEST(SpaceMaker, EmptyFoldersGoOneLevelPerRunAndAnOpenFileStays) {
    const auto& box = vxtest::Sandbox::current();
    const std::string top = box.makeDir("nest");
    std::filesystem::create_directories(top + "/a/b/c");
    const std::string busy = box.writeFile("nest/busy", "held open");
    const int fd = open(busy.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    TRoomMakerSnapshot snapshot;
    snapshot.DaysTillDelete = 0;
    snapshot.Rows = {{q(top), "moderat"}};
    TRoomMakerLists lists;
    CollectRoomMaker(snapshot, hooksAt(QDateTime::currentDateTime()), lists);
    EXPECT_EQ(CleanRoomMaker(snapshot, hooksAt(QDateTime::currentDateTime()), lists), 0);
    EXPECT_EQ(vxtest::readFile(busy), "held open");
    EXPECT_TRUE(exists(top + "/a/b") && !exists(top + "/a/b/c"));
    close(fd);
    CleanRoomMaker(snapshot, hooksAt(QDateTime::currentDateTime()), lists);
    EXPECT_TRUE(exists(top + "/a") && !exists(top + "/a/b"));
    CleanRoomMaker(snapshot, hooksAt(QDateTime::currentDateTime()), lists);
    EXPECT_TRUE(exists(top) && !exists(top + "/a") && !exists(busy));
}

// The frame's wiping of the bin, played here: it takes the one item away, as a wipe that worked.
class FakeRecycler : public IRoomMakerRecycler {
public:
    explicit FakeRecycler(vx::platform::TrashOutcome item) : item_(std::move(item)) {}
    void Empty(const std::function<bool()>&) override {
        ++emptied;
        if (wipes) {
            ::unlink(item_.trashedPath.c_str());
            ::unlink(item_.infoPath.c_str());
        }
    }
    int emptied = 0;
    bool wipes = true;

private:
    vx::platform::TrashOutcome item_;
};

TEST(SpaceMaker, TheBinIsEmptiedOnlyWhenAFileMakesACleaningPass) {
    const auto& box = vxtest::Sandbox::current();
    const auto trashed = vx::platform::moveToTrash(box.writeFile("gone.txt", "12345"));
    ASSERT_TRUE(trashed.ok());
    const std::string folder = box.makeDir("bin-row");
    TRoomMakerSnapshot snapshot;
    auto recycler = std::make_shared<FakeRecycler>(trashed);
    snapshot.Recycler = recycler;
    snapshot.Mode = rmAggressiv;
    snapshot.CollectRecycler = true;
    snapshot.DaysTillDelete = 0;
    snapshot.Rows = {{q(folder), "aggressiv"}};
    const auto hooks = hooksAt(QDateTime::currentDateTime());
    EXPECT_EQ(QueryRecycleBinSize(), 5);
    TRoomMakerLists lists;
    EXPECT_EQ(run(snapshot, hooks, &lists), 0);
    EXPECT_TRUE(lists.Recycler && lists.nFiles == 0 && lists.nFilesSize == 5);
    EXPECT_TRUE(exists(trashed.trashedPath));
    EXPECT_EQ(recycler->emptied, 0);

    // An item the wipe could not take stays, and is not counted as freed.
    box.writeFile("bin-row/one", "ab");
    recycler->wipes = false;
    EXPECT_EQ(run(snapshot, hooks, &lists), 2);
    EXPECT_EQ(recycler->emptied, 1);
    EXPECT_TRUE(exists(trashed.trashedPath));

    box.writeFile("bin-row/one", "ab");
    recycler->wipes = true;
    EXPECT_EQ(run(snapshot, hooks, &lists), 7);
    EXPECT_FALSE(exists(trashed.trashedPath) || exists(trashed.infoPath));
    EXPECT_EQ(QueryRecycleBinSize(), 0);

    // Without the frame's wipe the bin is never emptied by plain removal.
    const auto second = vx::platform::moveToTrash(box.writeFile("again.txt", "xyz"));
    ASSERT_TRUE(second.ok());
    snapshot.Recycler = nullptr;
    box.writeFile("bin-row/one", "ab");
    EXPECT_EQ(run(snapshot, hooks, &lists), 2);
    EXPECT_TRUE(exists(second.trashedPath));
}

TEST(SpaceMaker, NoPluginsMeansNoneRun) {
    const auto& box = vxtest::Sandbox::current();
    auto plugins = std::make_shared<FakePlugins>();
    TRoomMakerSnapshot snapshot;
    snapshot.Plugins = plugins;
    snapshot.DoPlugins = false;
    snapshot.Rows = {{q(box.makeDir("p")), "moderat"}};
    EXPECT_EQ(run(snapshot, hooksAt(QDateTime::currentDateTime())), 0);
    EXPECT_EQ(plugins->collected + plugins->cleaned, 0);
    snapshot.DoPlugins = true;  // bytes from plug-ins alone make a cleaning pass
    EXPECT_EQ(run(snapshot, hooksAt(QDateTime::currentDateTime())), 7);
    EXPECT_EQ(plugins->collected + plugins->cleaned, 2);
}

TEST(SpaceMaker, ItFreesWhatItReportsOnAnExt4Volume) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 64ull << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string top = image.mountPoint() + "/cache";
    std::filesystem::create_directories(top + "/deep");
    const std::string marker = "SPACEMAKER-MARKER-51";
    std::string oldData, youngData;
    for (int i = 0; i < 4096; ++i) oldData += marker;
    for (int i = 0; i < 1000; ++i) youngData += "young-bytes-";
    const std::string young = top + "/young";
    for (const char* name : {"/a.tmp", "/deep/b.tmp", "/deep/c.tmp"}) {
        QFile f(q(top + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(oldData.data(), qint64(oldData.size()));
    }
    {
        QFile f(q(young));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(youngData.data(), qint64(youngData.size()));
    }
    const Days d(young);
    setTimes(young, QDateTime(d.made.addDays(2), QTime(9, 0)), QDateTime(d.made.addDays(2), QTime(9, 0)));
    sync();
    struct statvfs before {};
    ASSERT_EQ(statvfs(image.mountPoint().c_str(), &before), 0);

    TRoomMakerSnapshot snapshot;
    snapshot.Rows = {{q(top), "normal"}};
    snapshot.Mode = rmNormal;
    TRoomMakerLists lists;
    const int64_t freed = run(snapshot, hooksAt(d.now), &lists);
    EXPECT_EQ(lists.nFiles, 3);
    EXPECT_EQ(freed, lists.nFilesSize);
    EXPECT_EQ(freed, 3 * int64_t(oldData.size()));
    sync();
    struct statvfs after {};
    ASSERT_EQ(statvfs(image.mountPoint().c_str(), &after), 0);
    EXPECT_GE(int64_t(after.f_bfree - before.f_bfree) * int64_t(after.f_frsize), freed);
    EXPECT_EQ(vxtest::readFile(young), youngData);
    ASSERT_TRUE(image.unmount());
    EXPECT_FALSE(image.imageContains(marker));
}

// An ordinary user: in a sticky folder of root's only the user's own single-link files go, and on
// a volume the user's folder is freed as announced with nothing of the old data left on it.
TEST(SpaceMaker, AnOrdinaryUserFreesOnlyWhatIsHisAndNothingOfItStaysOnTheMedium) {
    VX_SKIP_UNLESS_ROOT();
    VX_SKIP_UNLESS_MOUNT();
    const auto& box = vxtest::Sandbox::current();
    const uid_t user = vxtest::kNobody;
    const auto give = [user](const std::string& path) { ASSERT_EQ(lchown(path.c_str(), user, user), 0) << path; };
    const std::string shared = box.makeDir("user-shared");
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string target = box.writeFile("user-outside/target", "root's");
    const std::string mine = box.writeFile("user-shared/mine", "his own");
    const std::string linked = box.writeFile("user-shared/linked", "two names");
    ASSERT_EQ(link(linked.c_str(), (shared + "/linked-too").c_str()), 0);
    const std::string roots = box.writeFile("user-shared/roots", "root's own");
    ASSERT_EQ(symlink(target.c_str(), (shared + "/link").c_str()), 0);
    for (const std::string& p : {mine, linked, shared + "/link"}) give(p);
    ASSERT_TRUE(vxtest::letOthersReach(shared));
    ASSERT_TRUE(vxtest::letOthersReach(box.tmpDir() + "/user-outside"));

    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 64ull << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string folder = image.mountPoint() + "/cache";
    const std::string marker = "SPACEMAKER-USER-MARKER-51";
    std::string oldData;
    for (int i = 0; i < 4096; ++i) oldData += marker;
    box.writeFile(folder + "/a.tmp", oldData);
    box.writeFile(folder + "/deep/b.tmp", oldData);
    const std::string young = box.writeFile(folder + "/young", "young bytes");
    const Days d(young);
    const QDateTime used(d.made.addDays(2), QTime(9, 0));
    setTimes(young, used, used);
    for (const std::string& p : {folder, folder + "/deep", folder + "/a.tmp", folder + "/deep/b.tmp", young})
        give(p);
    ASSERT_TRUE(vxtest::letOthersReach(folder));
    sync();
    struct statvfs before {};
    ASSERT_EQ(statvfs(image.mountPoint().c_str(), &before), 0);

    const auto result = vxtest::runAsUser(user, [&] {
        TRoomMakerSnapshot sticky;
        sticky.DaysTillDelete = 0;
        sticky.Rows = {{q(shared), "moderat"}};
        TRoomMakerHooks hooks = hooksAt(d.now);
        const int64_t inShared = run(sticky, hooks);
        TRoomMakerSnapshot volume;
        volume.Rows = {{q(folder), "moderat"}};
        TRoomMakerLists lists;
        const int64_t onVolume = run(volume, hooks, &lists);
        return std::to_string(inShared) + " " + std::to_string(lists.nFilesSize) + " " +
               std::to_string(onVolume);
    });
    ASSERT_TRUE(result.ran);
    const int64_t size = int64_t(oldData.size());
    EXPECT_EQ(result.output, "7 " + std::to_string(2 * size) + " " + std::to_string(2 * size));
    EXPECT_FALSE(exists(mine));
    EXPECT_EQ(vxtest::readFile(linked), "two names");
    EXPECT_EQ(vxtest::readFile(roots), "root's own");
    EXPECT_EQ(vxtest::readFile(target), "root's");
    EXPECT_TRUE(exists(shared + "/link"));
    EXPECT_EQ(vxtest::readFile(young), "young bytes");
    sync();
    struct statvfs after {};
    ASSERT_EQ(statvfs(image.mountPoint().c_str(), &after), 0);
    EXPECT_GE(int64_t(after.f_bfree - before.f_bfree) * int64_t(after.f_frsize), 2 * size);
    ASSERT_TRUE(image.unmount());
    EXPECT_FALSE(image.imageContains(marker));
}

// Root runs the space maker on a sticky folder while another user keeps planting links to root's
// files there and swapping a folder of his for a link to a folder of root's: nothing outside the
// listed folder changes.
TEST(SpaceMaker, LinksAHostileUserPlantsWhileRootRunsLeadNowhere) {
    VX_SKIP_UNLESS_ROOT();
    const auto& box = vxtest::Sandbox::current();
    const std::string shared = box.makeDir("hostile");
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string outside = box.makeDir("hostile-outside");
    std::map<std::string, std::string> kept;
    for (const char* name : {"a.tmp", "b.log", "deep/c.bin"}) {
        std::filesystem::create_directories(outside + "/deep");
        box.writeFile(outside + "/" + name, std::string("root's ") + name);
        kept[outside + "/" + name] = std::string("root's ") + name;
    }
    const std::string theirs = shared + "/theirs";
    ASSERT_EQ(mkdir(theirs.c_str(), 0777), 0);
    ASSERT_EQ(chown(theirs.c_str(), vxtest::kNobody, vxtest::kNobody), 0);
    const std::string swap = shared + "/swap";
    ASSERT_EQ(symlink(outside.c_str(), swap.c_str()), 0);
    ASSERT_EQ(lchown(swap.c_str(), vxtest::kNobody, vxtest::kNobody), 0);
    ASSERT_TRUE(vxtest::letOthersReach(shared));
    const std::string target = outside + "/a.tmp";
    const pid_t hostile = vxtest::startAsUser(vxtest::kNobody, [shared, target] {
        const int dir = open(shared.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        for (long i = 0; dir >= 0; ++i) {
            renameat2(dir, "theirs", dir, "swap", RENAME_EXCHANGE);
            const std::string name = "planted" + std::to_string(i % 8) + ".tmp";
            unlinkat(dir, name.c_str(), 0);
            symlinkat(target.c_str(), dir, name.c_str());
        }
    });
    ASSERT_GT(hostile, 0);
    TRoomMakerSnapshot snapshot;
    snapshot.DaysTillDelete = 0;
    snapshot.Rows = {{q(shared), "moderat"}};
    int64_t freed = 0;
    for (int round = 0; round < 40; ++round) {
        box.writeFile("hostile/own" + std::to_string(round), "root's file in the shared folder");
        freed += run(snapshot, hooksAt(QDateTime::currentDateTime()));
    }
    vxtest::stopProcess(hostile);
    EXPECT_GT(freed, 0);
    for (const auto& [path, text] : kept) EXPECT_EQ(vxtest::readFile(path), text) << path;
    size_t entries = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(outside)) entries += e.is_regular_file();
    EXPECT_EQ(entries, kept.size());
}

// Root restarted for a user reads that user's list: a row naming root's folder frees nothing
// there, a shared folder gives up only the user's own files, and the plug-in step runs with the
// user's file rights too.
TEST(SpaceMaker, RootWorkingForAUserDoesOnlyWhatTheUserCould) {
    VX_SKIP_UNLESS_ROOT();
    const auto& box = vxtest::Sandbox::current();
    constexpr uid_t user = 4242;
    const auto give = [](const std::string& p, uid_t uid) { ASSERT_EQ(lchown(p.c_str(), uid, uid), 0) << p; };
    const std::string roots = box.makeDir("etc-app");
    const std::string conf = box.writeFile("etc-app/app.conf", "root's settings");
    const std::string key = box.writeFile("etc-app/sub/key", "root's key");
    const std::string shared = box.makeDir("shared-tmp");
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string bystanders = box.writeFile("shared-tmp/c.tmp", "bystander's");
    give(bystanders, vxtest::kNobody);
    const std::string rootsTmp = box.writeFile("shared-tmp/root.tmp", "root's temp");
    const std::string usersTmp = box.writeFile("shared-tmp/a.tmp", "user's temp");
    give(usersTmp, user);
    const std::string own = box.makeDir("users-own");
    const std::string ownFile = box.writeFile("users-own/old.log", "user's log");
    give(own, user);
    give(ownFile, user);
    for (const std::string& p : {roots + "/sub", shared, own}) ASSERT_TRUE(vxtest::letOthersReach(p));

    class RightsProbe : public FakePlugins {
    public:
        int64_t Clean(int days, const QDateTime& now, const std::function<bool()>& stop,
                      const std::function<void(const QString&)>& on) override {
            std::string status = vxtest::readFile("/proc/thread-self/status");
            const size_t at = status.find("\nUid:");
            fsuid = status.substr(at + 5, status.find('\n', at + 1) - at - 5);
            return FakePlugins::Clean(days, now, stop, on);
        }
        std::string fsuid;
    };
    auto plugins = std::make_shared<RightsProbe>();
    TRoomMakerSnapshot snapshot;
    snapshot.DaysTillDelete = 0;
    snapshot.DoPlugins = true;
    snapshot.Plugins = plugins;
    snapshot.Rows = {{q(roots), "moderat"}, {q(shared), "moderat"}, {q(own), "moderat"}};
    TRoomMakerHooks hooks;
    hooks.Now = [] { return QDateTime::currentDateTime(); };
    {
        vxtest::ScopedEnv invoker("PKEXEC_UID", std::to_string(user));
        TRoomMakerLists lists;
        run(snapshot, hooks, &lists);
        EXPECT_EQ(lists.nFiles, 2);
    }
    EXPECT_EQ(vxtest::readFile(conf), "root's settings");
    EXPECT_EQ(vxtest::readFile(key), "root's key");
    EXPECT_TRUE(exists(roots + "/sub"));
    EXPECT_EQ(vxtest::readFile(bystanders), "bystander's");
    EXPECT_EQ(vxtest::readFile(rootsTmp), "root's temp");
    EXPECT_FALSE(exists(usersTmp));
    EXPECT_FALSE(exists(ownFile));
    EXPECT_EQ(plugins->cleaned, 1);
    // Real, effective, saved and file-system uid: only the last is the user's.
    EXPECT_EQ(plugins->fsuid, "\t0\t0\t0\t" + std::to_string(user));
    // The thread has root's file rights back.
    EXPECT_NE(vxtest::readFile("/proc/thread-self/status").find("\nUid:\t0\t0\t0\t0\n"), std::string::npos);
}
