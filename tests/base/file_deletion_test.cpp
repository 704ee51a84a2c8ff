// Overwrite-and-delete of single files and streams, and deletion of folder trees, on real files.
#include "base/file_deletion.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/folder_walks.h"
#include "platform/descriptor_walk.h"
#include "platform/streams.h"
#include "tests/support/images.h"
#include "tests/support/link_race.h"
#include "tests/support/sandbox.h"

using namespace vx::base;

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}
bool exists(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}
constexpr int64_t MiB = 1 << 20;

class FileDeletion : public ::testing::Test {
  protected:
    void SetUp() override { SetDeletionRetryPauseForTesting(1); }
    void TearDown() override { SetDeletionRetryPauseForTesting(50); }
};

// Records the byte at the start of the file at the end of every pass, and the file's size.
struct PassRecorder {
    std::string path;
    int64_t size;
    std::vector<int> patterns;
    std::vector<int64_t> sizes;
    bool operator()(int64_t done, int64_t) {
        if (done == 0 || done % size != 0) return false;
        std::string content = vxtest::readFile(path);
        patterns.push_back(content.empty() ? -1 : static_cast<uint8_t>(content[0]));
        sizes.push_back(static_cast<int64_t>(content.size()));
        return false;
    }
};

TEST_F(FileDeletion, PatternOrderFollowsThePassesLeft) {
    struct Case {
        int passes;
        std::vector<int> expected;
    } cases[] = {{0, {0x3E, 0xC1}}, {-4, {0x3E, 0xC1}}, {1, {0xC1}}, {3, {0xC1, 0x3E, 0xC1}}};
    for (const auto& c : cases) {
        std::string path =
            vxtest::Sandbox::current().writeFile("wipe/p.bin", std::string(5000, 'S'));
        auto recorder = std::make_shared<PassRecorder>(PassRecorder{path, 5000, {}, {}});
        EXPECT_TRUE(WipeFile(q(path), c.passes, true, [recorder](int64_t d, int64_t t) {
            return (*recorder)(d, t);
        })) << c.passes;
        EXPECT_EQ(recorder->patterns, c.expected) << c.passes;
        // Every pass covers the same bytes: the file never grows.
        for (int64_t s : recorder->sizes) EXPECT_EQ(s, 5000) << c.passes;
        EXPECT_FALSE(exists(path));
    }
}

TEST_F(FileDeletion, ProgressCountsWholeBlocksOverAllPasses) {
    std::string path =
        vxtest::Sandbox::current().writeFile("wipe/three.bin", std::string(3 * MiB, 'S'));
    std::vector<std::pair<int64_t, int64_t>> calls;
    EXPECT_TRUE(WipeFile(q(path), 2, true, [&](int64_t done, int64_t total) {
        calls.emplace_back(done, total);
        return false;
    }));
    std::vector<std::pair<int64_t, int64_t>> expected;
    for (int64_t i = 0; i <= 6; ++i) expected.emplace_back(i * MiB, 6 * MiB);
    EXPECT_EQ(calls, expected);

    // A tail below one block is reported too.
    std::string odd =
        vxtest::Sandbox::current().writeFile("wipe/odd.bin", std::string(MiB + 10, 'S'));
    calls.clear();
    EXPECT_TRUE(WipeFileOfSize(q(odd), MiB + 10, 1, true, [&](int64_t done, int64_t total) {
        calls.emplace_back(done, total);
        return true;
    }));
    EXPECT_EQ(calls, (std::vector<std::pair<int64_t, int64_t>>{
                         {0, MiB + 10}, {MiB, MiB + 10}, {MiB + 10, MiB + 10}}));
}

TEST_F(FileDeletion, MissingEmptyAndPlainDeletes) {
    const auto& sb = vxtest::Sandbox::current();
    EXPECT_FALSE(WipeFile(q(sb.tmpDir() + "/nothing.bin"), 2, true));
    std::string empty = sb.writeFile("wipe/empty.bin", "");
    int calls = 0;
    EXPECT_TRUE(WipeFile(q(empty), 2, true, [&](int64_t, int64_t) { return ++calls, true; }));
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(exists(empty));
    std::string plain = sb.writeFile("wipe/plain.bin", "abc");
    EXPECT_TRUE(WipeFile(q(plain), 2, false));
    EXPECT_FALSE(exists(plain));
}

TEST_F(FileDeletion, RenameKeepsThePathLengthAndNeverReplacesAFile) {
    EXPECT_EQ(WipeRenameTarget("/abc/0123456789"), "/abc/ZZZZZZ.ZZZ");
    EXPECT_EQ(WipeRenameTarget("/abc/ab"), "/abc/.ZZZ");

    const auto& sb = vxtest::Sandbox::current();
    std::string folder = sb.makeDir("ren");
    std::string path = sb.writeFile("ren/secret-name.txt", "secret");
    int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO), 0);
    EXPECT_TRUE(WipeFile(q(path), 1, true, {}, true));
    std::vector<char> buffer(4096);
    ssize_t n = read(watch, buffer.data(), buffer.size());
    ASSERT_GT(n, 0);
    auto* event = reinterpret_cast<inotify_event*>(buffer.data());
    std::string movedTo = event->name;
    EXPECT_EQ(folder + "/" + movedTo, WipeRenameTarget(q(path)).toStdString());
    EXPECT_EQ(movedTo.size(), std::string("secret-name.txt").size());
    close(watch);
    EXPECT_TRUE(QDir(q(folder)).isEmpty());

    // A file that already carries the new name survives; the wiped one still goes.
    std::string victim = sb.writeFile("ren/keep-me.txt", "x");
    std::string bystander = WipeRenameTarget(q(victim)).toStdString();
    sb.writeFile(bystander, "innocent");
    EXPECT_TRUE(WipeFile(q(victim), 1, true, {}, true));
    EXPECT_FALSE(exists(victim));
    EXPECT_EQ(vxtest::readFile(bystander), "innocent");
}

// Sets the immutable flag on a file or folder for as long as it lives (nothing can then delete or
// rename it, or entries of the folder).
class Immutable {
  public:
    explicit Immutable(const std::string& path) : fd_(open(path.c_str(), O_RDONLY)) {
        set_ = fd_ >= 0 && ioctl(fd_, FS_IOC_GETFLAGS, &flags_) == 0 &&
               (flags_ |= FS_IMMUTABLE_FL, ioctl(fd_, FS_IOC_SETFLAGS, &flags_) == 0);
    }
    ~Immutable() { lift(); }
    bool set() const { return set_; }
    void lift() {
        if (set_) {
            flags_ &= ~FS_IMMUTABLE_FL;
            ioctl(fd_, FS_IOC_SETFLAGS, &flags_);
            set_ = false;
        }
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
    int flags_ = 0;
    bool set_ = false;
};

// A folder that refuses the delete: the file is overwritten once as asked, later tries only try
// the delete again, the file is reported as not deleted, and progress never runs past its total.
TEST_F(FileDeletion, ARefusedDeleteIsRetriedWithoutWritingAgain) {
    const auto& sb = vxtest::Sandbox::current();
    std::string folder = sb.makeDir("stuck");
    std::string path = sb.writeFile("stuck/f.bin", std::string(3000, 'S'));
    Immutable immutable(folder);
    if (!immutable.set()) GTEST_SKIP() << "cannot make a folder immutable here";
    std::vector<std::pair<int64_t, int64_t>> calls;
    bool deleted = WipeFile(
        q(path), 2, true,
        [&](int64_t done, int64_t total) {
            calls.emplace_back(done, total);
            return true;
        },
        true);
    immutable.lift();
    EXPECT_FALSE(deleted);
    EXPECT_EQ(vxtest::readFile(path), std::string(3000, '\xC1'));
    ASSERT_FALSE(calls.empty());
    for (const auto& [done, total] : calls) EXPECT_LE(done, total);
    EXPECT_EQ(calls.back(), std::make_pair(int64_t{6000}, int64_t{6000}));
    EXPECT_EQ(calls.size(), 3u);  // 0, then one call per pass
}

// A child process holds the file open until told to end.
class Holder {
  public:
    explicit Holder(const std::string& path) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(release_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            int fd = open(path.c_str(), O_RDONLY);
            char c = fd >= 0 ? 'k' : 'e';
            (void)!write(ready[1], &c, 1);
            (void)!read(release_[0], &c, 1);
            _exit(0);
        }
        char c = 0;
        ok_ = read(ready[0], &c, 1) == 1 && c == 'k';
        close(ready[0]);
        close(ready[1]);
    }
    ~Holder() {
        if (pid_ > 0) {
            (void)!write(release_[1], "x", 1);
            waitpid(pid_, nullptr, 0);
        }
        close(release_[0]);
        close(release_[1]);
    }
    bool ok() const { return ok_; }

  private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    bool ok_ = false;
};

TEST_F(FileDeletion, AFileInUseIsNeitherOverwrittenNorDeleted) {
    std::string path = vxtest::Sandbox::current().writeFile("busy/held.txt", "precious data");
    ASSERT_EQ(chmod(path.c_str(), 0400), 0);
    Holder holder(path);
    ASSERT_TRUE(holder.ok());
    EXPECT_FALSE(WipeFile(q(path), 2, true));
    EXPECT_FALSE(WipeFileOfSize(q(path), 13, 1, true));
    EXPECT_FALSE(OverwriteAndDeleteFile(q(path)));
    EXPECT_EQ(vxtest::readFile(path), "precious data");
    // Not even its attributes were touched.
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0400u);
}

TEST_F(FileDeletion, OverwriteAndDeleteLeavesWhatItCannotOpen) {
    const auto& sb = vxtest::Sandbox::current();
    std::string big = sb.writeFile("od/big.bin", std::string(MiB + 3, 'S'));
    EXPECT_TRUE(OverwriteAndDeleteFile(q(big)));
    EXPECT_FALSE(exists(big));
    EXPECT_FALSE(OverwriteAndDeleteFile(q(big)));
    EXPECT_FALSE(OverwriteAndDeleteFile(q(sb.makeDir("od/folder"))));
    EXPECT_TRUE(exists(sb.tmpDir() + "/od/folder"));

    // A link is removed as a link; its target keeps every byte.
    std::string target = sb.writeFile("od/target.txt", "target data");
    ASSERT_EQ(symlink(target.c_str(), (sb.tmpDir() + "/od/link").c_str()), 0);
    EXPECT_TRUE(OverwriteAndDeleteFile(q(sb.tmpDir() + "/od/link")));
    EXPECT_EQ(vxtest::readFile(target), "target data");
}

TEST_F(FileDeletion, StreamsAreOverwrittenAndRemovedWithTheFileKept) {
    const auto& sb = vxtest::Sandbox::current();
    std::string file = sb.writeFile("streams/doc.txt", "main data");
    std::string value(100, 'H');
    int error = 0;
    if (!vx::platform::writeNamedStream(file, "hidden", value.data(), value.size(), &error))
        GTEST_SKIP() << "named streams not supported here (errno " << error << ")";
    ASSERT_TRUE(IsExistingFile(q(file + ":hidden")));
    EXPECT_FALSE(IsExistingFile(q(file + ":other")));
    std::vector<int64_t> dones;
    EXPECT_TRUE(WipeFileOfSize(q(file + ":hidden"), 100, 1, true, [&](int64_t d, int64_t) {
        dones.push_back(d);
        return false;
    }));
    EXPECT_EQ(dones, (std::vector<int64_t>{0, 100}));
    std::string left;
    EXPECT_FALSE(vx::platform::readNamedStream(file, "hidden", left));
    EXPECT_EQ(vxtest::readFile(file), "main data");

    ASSERT_TRUE(vx::platform::writeNamedStream(file, "second", value.data(), value.size()));
    EXPECT_TRUE(OverwriteAndDeleteFile(q(file + ":second")));
    EXPECT_FALSE(vx::platform::readNamedStream(file, "second", left));
    EXPECT_EQ(vxtest::readFile(file), "main data");
}

class FolderTree : public FileDeletion {
  protected:
    void SetUp() override {
        FileDeletion::SetUp();
        const auto& sb = vxtest::Sandbox::current();
        root = sb.makeDir("victim");
        sb.writeFile("victim/a.txt", "a");
        sb.writeFile("victim/sub/b.txt", "b");
        sb.writeFile("victim/sub/deeper/c.txt", "c");
        outside = sb.writeFile("elsewhere/keep.txt", "outside the tree");
        ASSERT_EQ(symlink((sb.tmpDir() + "/elsewhere").c_str(), (root + "/sub/link").c_str()), 0);
    }
    std::string root, outside;
};

TEST_F(FolderTree, DeletesEverythingButNeverThroughALink) {
    EXPECT_TRUE(DeleteDirectory(q(root)));
    EXPECT_FALSE(exists(root));
    EXPECT_EQ(vxtest::readFile(outside), "outside the tree");
}

TEST_F(FolderTree, WipeWithoutRemovingFolders) {
    EXPECT_TRUE(DeleteFolderTree(q(root), false, {}, true, "", false, false));
    EXPECT_TRUE(exists(root + "/sub/deeper"));
    EXPECT_FALSE(exists(root + "/sub/deeper/c.txt"));
    EXPECT_FALSE(exists(root + "/a.txt"));
    EXPECT_EQ(vxtest::readFile(outside), "outside the tree");
}

TEST_F(FolderTree, ReportOnlyChangesNothing) {
    QStringList offered;
    EXPECT_FALSE(DeleteFolderTree(
        q(root), false,
        [&](const QString& path, int) {
            offered << path;
            return !path.endsWith("b.txt");
        },
        false, "", true, true));
    EXPECT_EQ(offered.size(), 4);  // three files and the link
    EXPECT_TRUE(exists(root + "/sub/b.txt"));
    EXPECT_TRUE(exists(root + "/a.txt"));
    EXPECT_TRUE(DeleteFolderTree(q(root), false, {}, false, "", true, true));
    EXPECT_TRUE(exists(root + "/a.txt"));
}

// What each entry is comes from the walk that holds it, so a caller can keep regular files and
// let links and pipes go without looking at the path again.
TEST_F(FolderTree, TheCallbackIsToldWhatEachEntryIs) {
    ASSERT_EQ(mkfifo((root + "/pipe").c_str(), 0600), 0);
    std::map<std::string, int> kinds;
    EXPECT_TRUE(DeleteFolderTree(
        q(root), false,
        [&](const QString& path, int attributes) {
            kinds[QFileInfo(path).fileName().toStdString()] = attributes & (faArchive | faSymLink | faDevice);
            return true;
        },
        false, "", true, true));
    EXPECT_EQ(kinds["a.txt"], faArchive);
    EXPECT_EQ(kinds["link"], faSymLink);
    EXPECT_EQ(kinds["pipe"], faDevice);
}

TEST_F(FolderTree, AnExcludedFileKeepsItsFolderAndEveryParent) {
    EXPECT_FALSE(DeleteFolderTree(q(root), false, {}, false, "notes;C.TXT", true, false));
    EXPECT_TRUE(exists(root + "/sub/deeper/c.txt"));
    EXPECT_FALSE(exists(root + "/sub/b.txt"));
    EXPECT_FALSE(exists(root + "/a.txt"));
    EXPECT_TRUE(exists(root + "/sub/deeper"));
    EXPECT_TRUE(exists(root));
}

TEST_F(FolderTree, StopOnErrorEndsAtTheFirstFailure) {
    EXPECT_FALSE(DeleteFolderTree(
        q(root), true, [](const QString& path, int) { return !path.endsWith("a.txt"); }, false, "",
        true, false));
    EXPECT_TRUE(exists(root + "/sub/b.txt"));  // "sub" comes after "a.txt"
}

TEST_F(FolderTree, RootAndEmptyAreRefused) {
    EXPECT_FALSE(DeleteFolderTree("/", false, {}, false, "", false, true));
    EXPECT_FALSE(DeleteFolderTree("", false, {}, false, "", false, true));
    EXPECT_FALSE(DeleteDirectory("///"));
    EXPECT_FALSE(ShellDelete(nullptr, "/*", 0));
}

TEST_F(FolderTree, RecycleBinIsTheTrash) {
    const auto& sb = vxtest::Sandbox::current();
    EXPECT_TRUE(DeleteFolder(q(root), true));
    EXPECT_FALSE(exists(root));
    std::string trash = sb.dataHome() + "/Trash";
    EXPECT_TRUE(exists(trash + "/files/a.txt"));
    EXPECT_TRUE(exists(trash + "/info/a.txt.trashinfo"));
    EXPECT_EQ(vxtest::readFile(outside), "outside the tree");
}

// A folder of the tree swapped for a link while the tree is deleted (here from the file
// callback, standing in for another process): nothing behind the link is touched, plainly or
// wiped.
TEST_F(FolderTree, AFolderSwappedForALinkMidWalkIsNotFollowed) {
    const auto& sb = vxtest::Sandbox::current();
    for (bool wipe : {false, true}) {
        SCOPED_TRACE(wipe ? "wipe" : "plain");
        std::filesystem::remove_all(root);
        sb.writeFile("victim/sub/deeper/c.txt", "c");
        sb.writeFile("victim/sub/deeper/d.txt", "d");
        std::string bait = sb.makeDir("bait");
        sb.writeFile("bait/c.txt", "bait c");
        sb.writeFile("bait/d.txt", "bait d");
        bool swapped = false;
        auto onFile = [&](const QString& path, int) {
            if (!swapped && path.endsWith("deeper/c.txt")) {
                swapped = true;
                EXPECT_EQ(rename((root + "/sub/deeper").c_str(), (root + "/moved").c_str()), 0);
                EXPECT_EQ(symlink(bait.c_str(), (root + "/sub/deeper").c_str()), 0);
            }
            return true;
        };
        DeleteFolderTree(q(root), false, onFile, wipe, "", true, false);
        EXPECT_TRUE(swapped);
        EXPECT_EQ(vxtest::readFile(bait + "/c.txt"), "bait c");
        EXPECT_EQ(vxtest::readFile(bait + "/d.txt"), "bait d");
    }
}

// A folder bound into the tree from elsewhere on the same volume is another mount: its contents
// are not the tree's, so they stay, and so does the tree around it.
TEST_F(FolderTree, AFolderBoundIntoTheTreeIsNotEntered) {
    VX_SKIP_UNLESS_MOUNT();
    const auto& sb = vxtest::Sandbox::current();
    std::string bound = sb.makeDir("victim/sub/bound");
    ASSERT_EQ(mount((sb.tmpDir() + "/elsewhere").c_str(), bound.c_str(), nullptr, MS_BIND, nullptr),
              0);
    std::string boundFile = sb.writeFile("victim/bound-file.txt", "x");
    std::string fileSource = sb.writeFile("elsewhere/file-source.txt", "bound file data");
    ASSERT_EQ(mount(fileSource.c_str(), boundFile.c_str(), nullptr, MS_BIND, nullptr), 0);
    EXPECT_FALSE(DeleteFolderTree(q(root), false, {}, true, "", true, false));
    EXPECT_EQ(vxtest::readFile(outside), "outside the tree");
    EXPECT_EQ(vxtest::readFile(fileSource), "bound file data");
    // The shell's delete, without the Trash, keeps to the tree as well.
    EXPECT_FALSE(ShellDeleteFolder(nullptr, q(root), sdSilent));
    EXPECT_FALSE(ShellDelete(nullptr, q(root + "/sub"), sdSilent));
    EXPECT_EQ(vxtest::readFile(outside), "outside the tree");
    EXPECT_EQ(vxtest::readFile(fileSource), "bound file data");
    umount2(boundFile.c_str(), 0);
    umount2(bound.c_str(), 0);
    EXPECT_TRUE(exists(bound));
}

TEST_F(FolderTree, ShellDeleteFolderLeavesTheFolderWhenContentsFail) {
    std::string stuck = root + "/a.txt";
    Immutable immutable(stuck);
    if (!immutable.set()) GTEST_SKIP() << "cannot make a file immutable here";
    EXPECT_FALSE(ShellDeleteFolder(nullptr, q(root), sdSilent | sdAllowUndo));
    EXPECT_TRUE(exists(root));
    EXPECT_TRUE(exists(stuck));
    immutable.lift();

    // Files only: the mask leaves folders alone.
    vxtest::Sandbox::current().writeFile("victim/sub/b.txt", "b");
    EXPECT_TRUE(ShellDelete(nullptr, q(root + "/*.*"), sdFilesOnly));
    EXPECT_FALSE(exists(stuck));
    EXPECT_TRUE(exists(root + "/sub/b.txt"));
    EXPECT_TRUE(ShellDeleteFolder(nullptr, q(root), sdFilesOnly));
    EXPECT_FALSE(exists(root));
    EXPECT_FALSE(ShellDelete(nullptr, q(root), 0));  // a missing plain path fails
}

}  // namespace

namespace {

// The proof of an overwrite is the medium: after it, the old bytes are nowhere on the volume.
TEST_F(FileDeletion, OldDataIsGoneFromTheVolume) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 32 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string once = "VX-ONCE-MARKER-" + std::string(4000, 'o');
    const std::string twice = "VX-TWICE-MARKER-" + std::string(70000, 't');
    const std::string renamed = "VX-RENAMED-MARKER";
    auto put = [&](const std::string& name, const std::string& content) {
        std::string path = image.mountPoint() + "/" + name;
        int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        fsync(fd);
        close(fd);
        return path;
    };
    std::string a = put("once.bin", once);
    std::string b = put("twice.bin", twice);
    std::string c = put("renamed.bin", renamed + std::string(100, 'r'));
    EXPECT_TRUE(OverwriteAndDeleteFile(q(a)));
    EXPECT_TRUE(WipeFile(q(b), 2, true));
    EXPECT_TRUE(WipeFile(q(c), 1, true, {}, true));
    ASSERT_TRUE(image.unmount());
    EXPECT_FALSE(image.imageContains("VX-ONCE-MARKER-"));
    EXPECT_FALSE(image.imageContains("VX-TWICE-MARKER-"));
    EXPECT_FALSE(image.imageContains(renamed));
    // The old name may stay in the folder's blocks and the journal: wiping names is the wiping
    // library's work, not this light routine's.
}

}  // namespace

namespace {

TEST_F(FileDeletion, AStreamOnNtfsIsOverwrittenOnTheMedium) {
    VX_SKIP_UNLESS_NTFS();
    vxtest::VolumeImage image(vxtest::ImageFs::Ntfs, 32 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    std::string file = image.mountPoint() + "/carrier.txt";
    {
        int fd = open(file.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, "main", 4), 4);
        close(fd);
    }
    const std::string secret = "VX-STREAM-MARKER-" + std::string(3000, 's');
    ASSERT_TRUE(vx::platform::writeNamedStream(file, "Zone.Secret", secret.data(), secret.size()));
    sync();
    EXPECT_TRUE(
        WipeFileOfSize(q(file + ":Zone.Secret"), static_cast<int64_t>(secret.size()), 1, true));
    std::string left;
    EXPECT_FALSE(vx::platform::readNamedStream(file, "Zone.Secret", left));
    ASSERT_TRUE(image.unmount());
    EXPECT_FALSE(image.imageContains("VX-STREAM-MARKER-"));
}

}  // namespace

namespace {

// Root deletes in a folder that another user owns and swaps for a link to root's folder: nothing
// of root's is reached, neither through a link that stands on the way from the start (the
// routine refuses) nor through one swapped in while it works.
TEST_F(FileDeletion, ALinkOnTheWayNeverLeadsOutside) {
    VX_SKIP_UNLESS_ROOT();
    vxtest::LinkSwapRace race("race");
    ASSERT_TRUE(race.ok());
    struct Op {
        const char* name;
        std::vector<std::string> files;
        std::function<bool(const std::string& base)> run;
    };
    const std::vector<Op> ops = {
        {"OverwriteAndDeleteFile", {"f.bin"},
         [](const std::string& b) { return OverwriteAndDeleteFile(q(b + "/f.bin")); }},
        {"OverwriteAndDeleteFile stream", {"t.bin"},
         [](const std::string& b) { return OverwriteAndDeleteFile(q(b + "/t.bin:s")); }},
        {"WipeFile renamed", {"w.bin"},
         [](const std::string& b) { return WipeFile(q(b + "/w.bin"), 2, true, {}, true); }},
        {"DeleteFolderTree wipe", {"tree/a.bin", "tree/deep/b.bin"},
         [](const std::string& b) {
             return DeleteFolderTree(q(b + "/tree"), false, {}, true, "", true, false);
         }},
        {"DeleteDirectory", {"dir/c.bin"},
         [](const std::string& b) { return DeleteDirectory(q(b + "/dir")); }},
        {"ShellDelete", {"s.bin"},
         [](const std::string& b) { return ShellDelete(nullptr, q(b + "/s.bin"), sdSilent); }},
        {"ShellDeleteFolder", {"sf/d.bin"},
         [](const std::string& b) { return ShellDeleteFolder(nullptr, q(b + "/sf"), sdSilent); }},
    };
    for (const Op& op : ops)
        for (const std::string& file : op.files) {
            race.putOutside(file, "s");
            ASSERT_TRUE(race.putInside(file, "s"));
        }

    race.remember();
    for (const Op& op : ops) EXPECT_FALSE(op.run(race.link())) << op.name;
    EXPECT_EQ(race.outsideChanges(), "");
    for (const Op& op : ops)
        for (const std::string& file : op.files)
            EXPECT_TRUE(exists(race.sub() + "/" + file)) << op.name;  // refused, not half done

    // With openat2 and with the walk one component after the other (older kernels).
    struct WalkReset {
        ~WalkReset() { vx::platform::forceComponentWalkForTesting(false); }
    } walkReset;
    for (bool byComponents : {false, true}) {
        SCOPED_TRACE(byComponents ? "by components" : "openat2");
        vx::platform::forceComponentWalkForTesting(byComponents);
        race.start();
        for (int round = 0; round < 100; ++round)
            for (const Op& op : ops) {
                for (const std::string& file : op.files) ASSERT_TRUE(race.putInside(file, "s"));
                op.run(race.sub());
            }
        EXPECT_GT(race.stop(), 0) << "the other user never swapped";
        EXPECT_EQ(race.outsideChanges(), "");
        // Once the swapping ends, the folder is reached again: refusals are not all there is.
        // (Under the race each run may or may not win; how often depends on the machine's load.)
        for (const Op& op : ops) {
            for (const std::string& file : op.files) race.putInside(file, "s");
            EXPECT_TRUE(op.run(race.sub())) << op.name;
        }
    }
}

}  // namespace
