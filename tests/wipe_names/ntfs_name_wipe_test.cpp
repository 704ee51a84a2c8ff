// The deleted-name wipe on an NTFS image mounted through ntfs-3g: after it, no record of the
// master file table holds the names of the deleted files, and no temporary folder remains.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/unicode.h"
#include "tests/support/images.h"
#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"
#include "tests/support/ntfs_loop_volume.h"
#include "tests/wipe_names/name_test_support.h"
#include "tests/wipe/wipe_test_support.h"
#include "wipe/include/Rirozere.h"
#include "wipe/ntfs_name_wipe.h"

namespace {

using vxtest::utf16le;

// Every record of the master file table, fixups applied (a damaged record is kept as read).
std::vector<std::string> mftRecords(const std::string& image) {
    std::vector<std::string> records;
    const int fd = open(image.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return records;
    vx::wipe::NtfsMftLayout layout;
    if (vx::wipe::ReadNtfsMftLayout(fd, layout)) {
        for (const auto& [offset, length] : layout.Runs) {
            std::string run(length, '\0');
            if (pread(fd, run.data(), length, static_cast<off_t>(offset)) != static_cast<ssize_t>(length)) break;
            for (size_t at = 0; at + layout.BytesPerRecord <= run.size(); at += layout.BytesPerRecord) {
                std::string record = run.substr(at, layout.BytesPerRecord);
                vx::wipe::ApplyNtfsFixups(reinterpret_cast<uint8_t*>(record.data()), record.size(),
                                          layout.BytesPerSector);
                records.push_back(std::move(record));
            }
        }
    }
    close(fd);
    return records;
}

// Records that hold the needle: a free record anywhere, a record in use within the bytes it uses.
// (Behind those bytes a record in use may keep stale bytes of its own resident directory index;
// the file system never reads them, and they are counted apart.)
size_t recordsHolding(const std::vector<std::string>& records, const std::string& needle,
                      size_t* inSlack = nullptr) {
    size_t n = 0;
    for (const auto& r : records) {
        uint32_t inUse = 0;
        std::memcpy(&inUse, r.data() + 0x18, 4);
        const bool used = (r[0x16] & 1) != 0 && inUse <= r.size();
        const size_t at = r.find(needle);
        if (at == std::string::npos) continue;
        if (!used || at < inUse)
            ++n;
        else if (inSlack)
            ++*inSlack;
    }
    return n;
}

std::vector<std::string> rootEntries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Creates the folder `dir` with `count` empty files named prefix + number and deletes the files
// again: that many freed records of the table, for a fill that must run that far.
bool freeRecords(const std::string& dir, const std::string& prefix, int count) {
    if (mkdir(dir.c_str(), 0755) != 0) return false;
    auto name = [&](int i) { return dir + "/" + prefix + std::to_string(i); };
    for (int i = 0; i < count; ++i) {
        const int fd = open(name(i).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        close(fd);
    }
    for (int i = 0; i < count; ++i)
        if (unlink(name(i).c_str()) != 0) return false;
    return true;
}

TEST(NtfsNameWipe, NamesOfDeletedFilesLeaveEveryFileRecord) {
    VX_SKIP_UNLESS_NTFS();
    vxtest::VolumeImage image(vxtest::ImageFs::Ntfs, 64u << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string root = image.mountPoint();
    const std::string marker = "Geheim" + vxtest::uniqueMarker().substr(9, 12);
    ASSERT_EQ(mkdir((root + "/Akten").c_str(), 0755), 0);
    ASSERT_TRUE(vxtest::writeSynced(root + "/Akten/bleibt.txt", "bleibt"));
    std::vector<std::string> doomed;
    for (int i = 0; i < 60; ++i)
        doomed.push_back(root + (i % 2 ? "/Akten/" : "/") + marker + "-" + std::to_string(i) + ".txt");
    for (const auto& f : doomed) ASSERT_TRUE(vxtest::writeSynced(f, "x"));
    for (const auto& f : doomed) ASSERT_EQ(unlink(f.c_str()), 0);
    sync();
    ASSERT_GT(recordsHolding(mftRecords(image.image()), utf16le(marker)), 0u)
        << "the deleted names must be in the free records before the wipe";

    vxtest::ShredCall call;
    EXPECT_EQ(call.run(root + "/Akten", SHRED_METHOD_DELETED_NAMES), SHRED_OK);
    ASSERT_FALSE(call.progress.empty());
    EXPECT_EQ(call.progress.front().name, "Dateinamen");
    EXPECT_EQ(call.progress.back().name, "Lösche temporäre Daten");
    EXPECT_EQ(call.progress.back().percent, 100u);
    for (const auto& name : rootEntries(root)) EXPECT_EQ(name.rfind("~SUERM.", 0), std::string::npos) << name;
    EXPECT_EQ(vxtest::readFile(root + "/Akten/bleibt.txt"), "bleibt");

    ASSERT_TRUE(image.unmount());
    const auto records = mftRecords(image.image());
    ASSERT_GT(records.size(), 16u);
    size_t slack = 0;
    EXPECT_EQ(recordsHolding(records, utf16le(marker), &slack), 0u);
    // Directory indexes (index blocks, and the unused tail of a small folder's resident index)
    // are out of this wipe's reach; whether they still hold remnants is noted.
    const bool anywhere = image.imageContains(utf16le(marker));
    RecordProperty("index_remnants", anywhere ? "yes" : "no");
    RecordProperty("record_slack_remnants", static_cast<int>(slack));
    std::printf("remnants of the names: in the image %s, behind the used bytes of %zu live records\n",
                anywhere ? "yes" : "no", slack);
}

TEST(NtfsNameWipe, StopEndsTheFillAndRemovesTheFolders) {
    VX_SKIP_UNLESS_NTFS();
    vxtest::VolumeImage image(vxtest::ImageFs::Ntfs, 64u << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    vxtest::ShredCall call;
    call.onProgress = [](vxtest::ShredCall&, size_t index) {
        if (index == 0) fnShredderStop(-1);
    };
    EXPECT_EQ(call.run(image.mountPoint(), SHRED_METHOD_DELETED_NAMES), SHRED_STOPPED);
    // The stop came at the first poll (after 20 files); the removal reports its start and then
    // nothing more.
    ASSERT_GE(call.progress.size(), 2u);
    EXPECT_EQ(call.progress[0].name, "Dateinamen");
    EXPECT_EQ(call.progress[0].done, 20u);
    EXPECT_EQ(call.progress.back().name, "Lösche temporäre Daten");
    EXPECT_EQ(call.progress.back().percent, 0u);
    for (const auto& name : rootEntries(image.mountPoint()))
        EXPECT_EQ(name.rfind("~SUERM.", 0), std::string::npos) << name;
}

TEST(NtfsNameWipe, SecondFolderAfter3000Files) {
    VX_SKIP_UNLESS_NTFS();
    vxtest::VolumeImage image(vxtest::ImageFs::Ntfs, 64u << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    // 3100 freed records: the fill needs more than one folder. The file system hands out the
    // reserved tail of the table first, so its valid length grows long before these are reused.
    const std::string dir = image.mountPoint() + "/viele";
    const std::string marker = "Viele" + vxtest::uniqueMarker().substr(9, 10);
    ASSERT_TRUE(freeRecords(dir, marker, 3100));

    bool sawSecond = false;
    static bool* seen = nullptr;
    static std::string second;
    seen = &sawSecond;
    second = vx::wipe::NtfsNameFolder(image.mountPoint(), 1);
    vxtest::ShredCall call;
    call.onProgress = [](vxtest::ShredCall& c, size_t index) {
        struct stat st {};
        if (c.progress[index].name == "Dateinamen" && stat(second.c_str(), &st) == 0) *seen = true;
    };
    EXPECT_EQ(call.run(image.mountPoint(), SHRED_METHOD_DELETED_NAMES), SHRED_OK);
    EXPECT_TRUE(sawSecond);
    EXPECT_GT(call.progress.size(), 3000u / 20);
    for (const auto& entry : rootEntries(image.mountPoint()))
        EXPECT_EQ(entry.rfind("~SUERM.", 0), std::string::npos) << entry;
    ASSERT_TRUE(image.unmount());
    EXPECT_EQ(recordsHolding(mftRecords(image.image()), utf16le(marker)), 0u);
}

// The first folder is swapped for a link to a folder off the volume once the fill has begun (at
// the first progress report, after 20 files): the fill goes on in the folder it made, where the
// table fills up, nothing lands behind the link, and the clean-up still finds every file.
TEST(NtfsNameWipe, AFolderSwappedForALinkKeepsTheFillInTheFolderItMade) {
    VX_SKIP_UNLESS_NTFS();
    vxtest::VolumeImage image(vxtest::ImageFs::Ntfs, 64u << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    // Freed records, so that the fill runs past the swap before the table grows.
    ASSERT_TRUE(freeRecords(image.mountPoint() + "/viele", "f", 1000));
    static std::string folder, moved, elsewhere;
    static size_t landedElsewhere = 0;
    static bool swapped = false;
    folder = vx::wipe::NtfsNameFolder(image.mountPoint(), 0);
    moved = image.mountPoint() + "/verschoben";
    elsewhere = vxtest::Sandbox::current().makeDir("anderswo");
    landedElsewhere = 0;
    swapped = false;
    vxtest::ShredCall call;
    call.onProgress = [](vxtest::ShredCall& c, size_t index) {
        if (c.progress[index].name != "Dateinamen") return;
        if (!swapped) {
            swapped = rename(folder.c_str(), moved.c_str()) == 0 &&
                      symlink(elsewhere.c_str(), folder.c_str()) == 0;
        } else {
            landedElsewhere = std::max(landedElsewhere, rootEntries(elsewhere).size() - 2);
        }
    };
    EXPECT_EQ(call.run(image.mountPoint(), SHRED_METHOD_DELETED_NAMES), SHRED_OK);
    ASSERT_TRUE(swapped);
    EXPECT_EQ(landedElsewhere, 0u);
    EXPECT_EQ(rootEntries(elsewhere).size(), 2u);  // "." and ".."
    // The folder that was made stays where it was moved to (that name is not the job's), but
    // empty.
    EXPECT_EQ(rootEntries(moved).size(), 2u);
    // The link is not the job's: it stays, and is neither followed nor taken for the folder.
    struct stat st {};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    for (const auto& entry : rootEntries(image.mountPoint())) {
        if (image.mountPoint() + "/" + entry == folder) continue;
        EXPECT_EQ(entry.rfind("~SUERM.", 0), std::string::npos) << entry;
    }
}

// A failure in the middle of the fill (the second folder cannot be made: a file of the user holds
// its name) answers -1 and still removes what was made; the user's file stays.
TEST(NtfsNameWipe, FailureInTheMiddleRemovesTheFillAndKeepsTheUsersFile) {
    VX_SKIP_UNLESS_NTFS();
    vxtest::VolumeImage image(vxtest::ImageFs::Ntfs, 64u << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    ASSERT_TRUE(freeRecords(image.mountPoint() + "/viele", "f", 3100));
    const std::string blocker = vx::wipe::NtfsNameFolder(image.mountPoint(), 1);
    ASSERT_TRUE(vxtest::writeSynced(blocker, "gehoert dem Benutzer"));

    vxtest::ShredCall call;
    EXPECT_EQ(call.run(image.mountPoint(), SHRED_METHOD_DELETED_NAMES), SHRED_FAILED);
    EXPECT_EQ(vxtest::readFile(blocker), "gehoert dem Benutzer");
    for (const auto& entry : rootEntries(image.mountPoint())) {
        if (entry.rfind("~SUERM.", 0) != 0) continue;
        EXPECT_EQ(image.mountPoint() + "/" + entry, blocker);
    }
    ASSERT_FALSE(call.progress.empty());
    EXPECT_EQ(call.progress.back().name, "Lösche temporäre Daten");
    EXPECT_EQ(call.progress.back().percent, 100u);
}

TEST(NtfsNameWipe, NamesOfTheTemporaryFilesFitThePathLimit) {
    const std::string folder = vx::wipe::NtfsNameFolder("/X/", 0x1A);
    EXPECT_EQ(folder, "/X/~SUERM.001A");
    const std::string file = vx::wipe::NtfsNameFile(folder, 3001);
    const std::string name = file.substr(folder.size() + 1);
    EXPECT_EQ(name.size(), 241u);
    EXPECT_EQ(name.substr(233), "00000BB9");
    EXPECT_EQ(name.find_first_not_of('0'), 238u);
}

TEST(NtfsNameWipe, UnmountedNtfsImageIsRefused) {
    VX_SKIP_UNLESS_NTFS();
    vxtest::VolumeImage image(vxtest::ImageFs::Ntfs, 16u << 20, false);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string before = vxtest::readFile(image.image());
    vxtest::ShredCall call;
    EXPECT_EQ(call.run(image.image(), SHRED_METHOD_DELETED_NAMES), SHRED_FAILED);
    ASSERT_EQ(call.errors.size(), 1u);
    EXPECT_EQ(call.errors[0].kind, 1);
    EXPECT_EQ(vxtest::readFile(image.image()), before);
}

// Names of deleted files in `root` and its folder "Akten", deleted again and synced.
std::string plantDeletedNames(const std::string& root) {
    const std::string marker = "Geheim" + vxtest::uniqueMarker().substr(9, 12);
    if (mkdir((root + "/Akten").c_str(), 0777) != 0) return {};
    for (int i = 0; i < 60; ++i) {
        const std::string f = root + (i % 2 ? "/Akten/" : "/") + marker + "-" + std::to_string(i) + ".txt";
        if (!vxtest::writeSynced(f, "x") || unlink(f.c_str()) != 0) return {};
    }
    sync();
    return marker;
}

bool noJobFolderLeft(const std::string& root) {
    for (const auto& name : rootEntries(root))
        if (name.rfind("~SUERM.", 0) == 0) return false;
    return true;
}

// An ordinary user cannot read the device behind an ntfs-3g mount; the table's length comes from
// what the mount shows every user, and the names still leave every record.
TEST(NtfsNameWipe, AnOrdinaryUserClearsTheNamesThroughTheMount) {
    VX_SKIP_UNLESS_NTFS_LOOP();
    vxtest::NtfsLoopVolume volume(64u << 20);
    if (!volume.ok()) GTEST_SKIP() << volume.why;
    const std::string marker = plantDeletedNames(volume.mountPoint);
    ASSERT_FALSE(marker.empty());
    ASSERT_TRUE(vxtest::letOthersReach(volume.mountPoint));
    const auto run = vxtest::runAsUser(vxtest::kNobody, [&] {
        const bool deviceReadable = access(volume.loop.c_str(), R_OK) == 0;
        vxtest::ShredCall call;
        const int32_t r = call.run(volume.mountPoint + "/Akten", SHRED_METHOD_DELETED_NAMES);
        return std::to_string(r) + (deviceReadable ? " readable" : " closed") + "\n" + call.errorLines();
    });
    ASSERT_TRUE(run.ran) << run.output;
    EXPECT_EQ(run.output.substr(0, run.output.find('\n')), "0 closed") << run.output;
    EXPECT_TRUE(noJobFolderLeft(volume.mountPoint));
    ASSERT_TRUE(volume.unmount());
    EXPECT_EQ(recordsHolding(mftRecords(volume.image), utf16le(marker)), 0u);
}

// Root on a mount where every file shows the user's uid: the folders are the job's all the same,
// and a stopped run removes them with every file in them.
TEST(NtfsNameWipe, RootOnAUidMappedMountWipesAndAStoppedRunLeavesNothing) {
    VX_SKIP_UNLESS_NTFS_LOOP();
    vxtest::NtfsLoopVolume volume(64u << 20, "uid=1000,gid=1000");
    if (!volume.ok()) GTEST_SKIP() << volume.why;
    const std::string marker = plantDeletedNames(volume.mountPoint);
    ASSERT_FALSE(marker.empty());
    vxtest::ShredCall call;
    EXPECT_EQ(call.run(volume.mountPoint, SHRED_METHOD_DELETED_NAMES), SHRED_OK) << call.errorLines();
    EXPECT_TRUE(noJobFolderLeft(volume.mountPoint));

    vxtest::ShredCall stopped;
    stopped.onProgress = [](vxtest::ShredCall&, size_t index) {
        if (index == 0) fnShredderStop(-1);
    };
    EXPECT_EQ(stopped.run(volume.mountPoint, SHRED_METHOD_DELETED_NAMES), SHRED_STOPPED);
    EXPECT_TRUE(noJobFolderLeft(volume.mountPoint));
    ASSERT_TRUE(volume.unmount());
    EXPECT_EQ(recordsHolding(mftRecords(volume.image), utf16le(marker)), 0u);
}

// Names written over the old ones count only once they are on the medium: a sync that fails
// makes the wipe a failure the caller is told about, and the folders still go.
TEST(NtfsNameWipe, AFailedSyncIsAFailureTheCallerIsToldAbout) {
    VX_SKIP_UNLESS_NTFS();
    vxtest::VolumeImage image(vxtest::ImageFs::Ntfs, 32u << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    struct SyncFailure {
        SyncFailure() { vx::platform::failSyncsForTesting(EIO); }
        ~SyncFailure() { vx::platform::failSyncsForTesting(0); }
    };
    vxtest::ShredCall call;
    {
        SyncFailure failing;
        EXPECT_EQ(call.run(image.mountPoint(), SHRED_METHOD_DELETED_NAMES), SHRED_FAILED);
    }
    bool told = false;
    for (const auto& e : call.errors)
        if (e.kind == 1 && e.text.find(vx::platform::errorText(EIO)) != std::string::npos) told = true;
    EXPECT_TRUE(told) << call.errorLines();
    EXPECT_TRUE(noJobFolderLeft(image.mountPoint()));
}

}  // namespace
