// The hook library in real processes: what it asks, what it leaves alone, that a missing or slow
// monitor changes nothing, and the proof on a volume that no byte of an overwritten zone file
// stays behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>
#include <fstream>

#include "tests/support/images.h"
#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"
#include "tests/zones/zone_hook_fixture.h"
#include "zones/zone_masks_file.h"

using namespace vx::zones;
using vxtest::zones::contentOf;
using vxtest::zones::zoneText;

namespace {

class ZoneHook : public vxtest::zones::ZoneHookFixture {
protected:
    std::string copyProbe(const std::string& path) {
        std::filesystem::copy_file(probeProgram_, path);
        EXPECT_EQ(chmod(path.c_str(), 0755), 0);
        return path;
    }
};

TEST_F(ZoneHook, AsksOnlyForSmallSingleFilesByAbsolutePath) {
    startRecorder(kZoneAnswerLeave);
    const std::string dir = userDir("asked");
    ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0755), 0);
    userFile(dir + "/one", "x");
    ASSERT_EQ(symlink((dir + "/one").c_str(), (dir + "/link").c_str()), 0);
    userFile(dir + "/linked", "xy");
    ASSERT_EQ(link((dir + "/linked").c_str(), (dir + "/linked2").c_str()), 0);
    const std::string rel = userFile(dir + "/rel.txt", "abc");
    const std::string viaFd = userFile(dir + "/fd.txt", "abcd");
    userFile(dir + "/bad\xFF.txt", "abc");
    const std::string max = userFile(dir + "/max", std::string(kZoneMaxFileSize, 'm'));
    userFile(dir + "/over", std::string(kZoneMaxFileSize + 1, 'o'));
    userFile(dir + "/empty", "");
    const std::string src = userFile(dir + "/src", "s");
    userFile(dir + "/dst", "d");
    userFile(dir + "/grow", "g");
    const std::string readOnly = userFile(dir + "/readonly", "r");
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    const std::string quarantine = userDir("Quarantine");
    const std::string inQuarantine = copyProbe(quarantine + "/x");
    const std::string ownProgram = copyProbe(userDir("prog") + "/VXWipezone");
    userFile(dir + "/q.txt", "qq");
    userFile(dir + "/own.txt", "oo");
    const std::string fo = userFile(dir + "/fo", "fopen");
    const std::string cr = userFile(dir + "/cr", "creat");
    const std::string sh = userFile(dir + "/sh", "shorten");
    const std::string over = userFile(dir + "/over.txt", "over");
    const std::string from = userFile(dir + "/from", "f");

    struct Case {
        std::vector<std::string> args;
        std::string asked;  // the path the query carries; empty: no query
        int64_t size;
        std::string program;
        std::string cwd;
    } cases[] = {
        {{"unlink", dir + "/empty"}, "", 0, "", ""},
        {{"unlink", dir + "/one"}, dir + "/one", 1, "", ""},
        {{"unlink", max}, max, kZoneMaxFileSize, "", ""},
        {{"unlink", dir + "/over"}, "", 0, "", ""},
        {{"unlink", dir + "/link"}, "", 0, "", ""},
        {{"unlink", dir + "/linked"}, "", 0, "", ""},
        {{"unlink", dir + "/folder"}, "", 0, "", ""},
        {{"unlink", "rel.txt"}, rel, 3, "", dir},
        {{"unlinkat", dir, "fd.txt"}, viaFd, 4, "", ""},
        {{"unlink", dir + "/bad\xFF.txt"}, "", 0, "", ""},
        {{"renameat2", src, dir + "/dst", "1"}, "", 0, "", ""},  // RENAME_NOREPLACE fails
        {{"truncate", dir + "/grow", "10"}, "", 0, "", ""},      // not shortening
        {{"otrunc", readOnly}, "", 0, "", ""},                   // the open will fail
        {{"fopen", fo}, fo, 5, "", ""},
        {{"creat", cr}, cr, 5, "", ""},
        {{"truncate", sh, "2"}, sh, 7, "", ""},
        {{"rename", from, over}, over, 4, "", ""},
        {{"unlink", dir + "/own.txt"}, "", 0, ownProgram, ""},
        {{"unlink", dir + "/q.txt"}, dir + "/q.txt", 2, inQuarantine, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.program);
        const auto r = probe(c.args, true, c.program, c.cwd);
        ASSERT_TRUE(r.ran);
        const auto records = received();
        if (c.asked.empty()) {
            EXPECT_TRUE(records.empty());
            continue;
        }
        // The first query of a process comes after its watch notice.
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].RecordType, zrkWatchNotice);
        EXPECT_EQ(records[1].RecordType, zrkQuery);
        EXPECT_EQ(zoneText(records[1].FileName), c.asked);
        EXPECT_EQ(records[1].FileSize, c.size);
        EXPECT_EQ(zoneText(records[1].ProgramName), c.program.empty() ? probeProgram_ : c.program);
        EXPECT_EQ(r.rc, 0);
    }
}

TEST_F(ZoneHook, StaysOutOfProcessesItDoesNotWatch) {
    startRecorder(kZoneAnswerOverwrite);
    const std::string dir = userDir("unwatched");
    const std::string state = state_ + "/wipezone.state";
    struct Case {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"session not switched on", [&] { writeState(false); }},
        {"state file others can write", [&] { writeState(true); chmod(state.c_str(), 0666); }},
        {"program excluded by the mask", [&] { writeState(true, "werfault|zone_call_*"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const std::string f = userFile(dir + "/f", "keep");
        const int fd = open(f.c_str(), O_RDONLY);
        EXPECT_EQ(probe({"unlink", f}).rc, 0);
        EXPECT_TRUE(received().empty());
        EXPECT_EQ(contentOf(fd), "keep");
        close(fd);
    }
}

TEST_F(ZoneHook, WithoutATimelyMonitorEveryCallRunsAsWithoutTheLibrary) {
    const std::string dir = userDir("plain");
    const std::string missing = dir + "/missing";
    const auto bare = probe({"unlink", missing}, false);
    ASSERT_TRUE(bare.ran);
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool overwritten;
    } cases[] = {
        {"absent", [] {}, false},
        {"stopped", [&] { startRecorder(kZoneAnswerOverwrite); stopRecorder(); }, false},
        {"answering after 600 ms", [&] { startRecorder(kZoneAnswerOverwrite, 600); }, false},
        // The control: answering at once, the same call overwrites.
        {"answering at once", [&] { stopRecorder(); startRecorder(kZoneAnswerOverwrite); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const std::string f = userFile(dir + "/f", "ORIGINAL");
        const int fd = open(f.c_str(), O_RDONLY);  // sees the blocks after the name is gone
        const auto r = probe({"unlink", f});
        ASSERT_TRUE(r.ran);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.err, EDOM);  // a successful call leaves errno alone
        EXPECT_EQ(access(f.c_str(), F_OK), -1);
        EXPECT_EQ(contentOf(fd), c.overwritten ? std::string(8, '\xFF') : "ORIGINAL");
        close(fd);
        const auto failed = probe({"unlink", missing});
        EXPECT_EQ(failed.rc, bare.rc);
        EXPECT_EQ(failed.err, bare.err);
    }
}

TEST_F(ZoneHook, ShorteningOverwritesOnlyWhatIsCutAndAReadOnlyFileKeepsItsMode) {
    startRecorder(kZoneAnswerOverwrite);
    const std::string dir = userDir("shorten");
    const std::string cut = userFile(dir + "/cut", "KEEPgone");
    const int fd = open(cut.c_str(), O_RDONLY);
    ASSERT_EQ(probe({"ftruncate", cut, "4"}).rc, 0);
    EXPECT_EQ(contentOf(fd), "KEEP");  // what stays is never touched
    close(fd);
    EXPECT_EQ(queries().size(), 1u);
    struct stat st {};
    ASSERT_EQ(stat(cut.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 4);

    // A read-only file: writable for an overwrite that runs (the name goes anyway), untouched when
    // the monitor says no. The held descriptor still sees the removed file's mode.
    for (const int answer : {kZoneAnswerLeave, kZoneAnswerOverwrite}) {
        stopRecorder();
        startRecorder(answer);
        const std::string ro = userFile(dir + "/ro", "RO");
        ASSERT_EQ(chmod(ro.c_str(), 0444), 0);
        const int roFd = open(ro.c_str(), O_RDONLY);
        ASSERT_EQ(probe({"unlink", ro}).rc, 0);
        ASSERT_EQ(fstat(roFd, &st), 0);
        if (answer == kZoneAnswerLeave) {
            EXPECT_EQ(contentOf(roFd), "RO");
            EXPECT_EQ(st.st_mode & 0777, 0444u);
        } else {
            EXPECT_EQ(contentOf(roFd), "\xFF\xFF");
        }
        close(roFd);
    }
}

// The proof: marked zone files go through every kind of call on a real volume; after unmounting,
// the image holds none of their marks, while a marked file outside the zone keeps its bytes.
TEST_F(ZoneHook, NoMarkOfAZoneFileStaysOnTheVolume) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 64ull << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string mnt = image.mountPoint();
    ASSERT_EQ(chown(mnt.c_str(), user_, user_), 0);
    ASSERT_EQ(chmod(mnt.c_str(), 0755), 0);
    ASSERT_TRUE(vxtest::letOthersReach(mnt));
    const std::string zone = mnt + "/zone", out = mnt + "/out";
    for (const auto& d : {zone, out}) {
        ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
        ASSERT_EQ(chown(d.c_str(), user_, user_), 0);
    }
    auto marked = [&](const std::string& path, const std::string& mark) {
        std::string body;
        while (body.size() < 12000) body += mark + "-" + std::to_string(body.size()) + ";";
        userFile(path, body);
    };
    const std::vector<std::pair<std::string, std::vector<std::string>>> calls = {
        {"VXMARK-UNLINK", {"unlink", zone + "/u.txt"}},
        {"VXMARK-UNLINKAT", {"unlinkat", zone, "a.txt"}},
        {"VXMARK-RENAMED", {"rename", zone + "/new.tmp", zone + "/r.txt"}},
        {"VXMARK-OTRUNC", {"otrunc", zone + "/t.txt"}},
        {"VXMARK-FTRUNC", {"ftruncate", zone + "/f.txt", "0"}},
    };
    for (const auto& [mark, args] : calls) marked(args[0] == "unlinkat" ? zone + "/a.txt"
                                                  : args[0] == "rename" ? args[2] : args[1], mark);
    userFile(zone + "/new.tmp", "replacement");
    marked(out + "/keep.txt", "VXMARK-OUTSIDE");
    sync();
    for (const auto& [mark, args] : calls)
        ASSERT_TRUE(vxtest::fileContains(image.image(), mark)) << mark << " never reached the volume";

    ASSERT_TRUE(startHost({zone + "/*.*"})) << hostOutput();
    for (const auto& [mark, args] : calls) {
        const auto r = probe(args);
        ASSERT_TRUE(r.ran) << mark;
        EXPECT_EQ(r.rc, 0) << mark;
    }
    EXPECT_EQ(probe({"unlink", out + "/keep.txt"}).rc, 0);
    stopHost();

    ASSERT_TRUE(image.unmount());
    for (const auto& [mark, args] : calls)
        EXPECT_FALSE(image.imageContains(mark)) << mark << " stayed on the volume";
    EXPECT_TRUE(image.imageContains("VXMARK-OUTSIDE"));
}

}  // namespace

namespace {

// A zone file deleted by a path that reaches it another way: the hook's own first look at the
// zones the monitor publishes must not take it for a file outside every zone. A recorder that asks
// for every file it is asked about shows which ones were.
class ZoneReachedAnotherWay : public vxtest::zones::ZoneHookFixture {
protected:
    // The zones as the monitor publishes them, beside its queue.
    void publish(const std::vector<std::string>& zones, bool startIt = true) {
        if (startIt) startRecorder(kZoneAnswerOverwrite);
        std::string text = "generation=" + std::to_string(++generation_) + "\n";
        for (std::string z : zones) {
            for (char& c : z)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            text += "zone=" + z + "\n";
        }
        const std::string socket = queueSocket();
        const std::string path = socket.substr(0, socket.rfind('/') + 1) + kZoneMasksFileName;
        // Renamed into place, as the monitor does it.
        userFile(path + ".new", text + "end\n");
        ASSERT_EQ(chmod((path + ".new").c_str(), 0600), 0);
        ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
    }
    int generation_ = 0;

    // Deletes the file made at `real` through `asked` (from the working folder `cwd`): whether it
    // was asked about and its blocks now hold 0xFF.
    void expectOverwritten(const std::string& real, const std::string& asked, bool overwritten = true,
                           const std::string& cwd = {}) {
        SCOPED_TRACE(asked);
        userFile(real, "ORIGINAL");
        const int fd = open(real.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        const auto r = probe({"unlink", asked}, true, {}, cwd);
        ASSERT_TRUE(r.ran);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(access(real.c_str(), F_OK), -1);
        EXPECT_EQ(queries().size(), overwritten ? 1u : 0u);
        EXPECT_EQ(contentOf(fd), overwritten ? std::string(8, '\xFF') : "ORIGINAL");
        close(fd);
    }
};

TEST_F(ZoneReachedAnotherWay, ThroughLinksDotsAndEmptySteps) {
    const std::string dir = userDir("ways");
    const std::string zone = dir + "/zone", out = dir + "/out";
    for (const auto& d : {zone, out}) {
        ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
        ASSERT_EQ(chown(d.c_str(), user_, user_), 0);
    }
    ASSERT_EQ(symlink(zone.c_str(), (dir + "/link").c_str()), 0);
    ASSERT_EQ(symlink(dir.c_str(), (out + "/up").c_str()), 0);
    publish({zone + "/*.*"});

    expectOverwritten(zone + "/plain.txt", zone + "/plain.txt");
    expectOverwritten(zone + "/a.txt", dir + "/link/a.txt");
    expectOverwritten(zone + "/b.txt", out + "/up/zone/b.txt");  // a link further up
    expectOverwritten(zone + "/c.txt", out + "/../zone/c.txt");
    expectOverwritten(zone + "/d.txt", zone + "/./d.txt");
    expectOverwritten(zone + "/e.txt", dir + "//zone/e.txt");
    expectOverwritten(zone + "/f.txt", "f.txt", true, dir + "/link");   // working folder via a link
    expectOverwritten(zone + "/g.txt", "../zone/g.txt", true, out);
    // The control: outside, reached plainly or through a link, nothing is written.
    expectOverwritten(out + "/keep.txt", out + "/keep.txt", false);
    expectOverwritten(out + "/keep2.txt", dir + "/link/../out/keep2.txt", false);
}

TEST_F(ZoneReachedAnotherWay, ThroughMountsBelowAndAboveTheZone) {
    VX_SKIP_UNLESS_MOUNT();
    const std::string dir = userDir("mounts");
    const std::string zone = dir + "/zone", elsewhere = dir + "/elsewhere", bound = dir + "/bound";
    for (const auto& d : {zone, elsewhere, bound, zone + "/bind", zone + "/volume"}) {
        ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
        ASSERT_EQ(chown(d.c_str(), user_, user_), 0);
    }
    // A folder bound below the zone, a volume mounted below it, and the whole folder bound
    // elsewhere with the zone named through that binding.
    ASSERT_EQ(mount(elsewhere.c_str(), (zone + "/bind").c_str(), nullptr, MS_BIND, nullptr), 0);
    struct Unmount {
        std::vector<std::string> points;
        ~Unmount() {
            for (const auto& p : points) umount2(p.c_str(), MNT_DETACH);
        }
    };
    Unmount bindBelow{{zone + "/bind"}};
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 16ull << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    ASSERT_EQ(chown(image.mountPoint().c_str(), user_, user_), 0);
    ASSERT_EQ(chmod(image.mountPoint().c_str(), 0755), 0);
    ASSERT_EQ(mount(image.mountPoint().c_str(), (zone + "/volume").c_str(), nullptr, MS_BIND, nullptr), 0);
    ASSERT_EQ(mount(dir.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr), 0);
    Unmount others{{bound, zone + "/volume"}};
    ASSERT_EQ(symlink((bound + "/zone").c_str(), (elsewhere + "/tozone").c_str()), 0);
    publish({bound + "/zone/*.*", zone + "/*.*"});

    expectOverwritten(elsewhere + "/a.txt", zone + "/bind/a.txt");
    expectOverwritten(image.mountPoint() + "/b.txt", zone + "/volume/b.txt");
    expectOverwritten(zone + "/c.txt", bound + "/zone/c.txt");
    expectOverwritten(zone + "/d.txt", elsewhere + "/tozone/d.txt");  // a link into the binding
    expectOverwritten(zone + "/e.txt", zone + "/bind/tozone/e.txt");  // and through both
    expectOverwritten(elsewhere + "/keep.txt", elsewhere + "/keep.txt", false);
}

// A process that keeps running sees a zone the monitor adds: once the monitor has let its settle
// time pass after the change, the next delete is asked about.
TEST_F(ZoneReachedAnotherWay, ALongRunningProcessSeesANewZone) {
    const std::string dir = userDir("later");
    const std::string first = userFile(dir + "/first.txt", "first"), go = dir + "/go";
    publish({userDir("elsewhere") + "/*.*"});
    const std::string second = userFile(dir + "/second.txt", "ORIGINAL");
    const int fd = open(second.c_str(), O_RDONLY);
    vxtest::zones::ProbeResult r;
    std::thread deleter([&] { r = probe({"unlink-later", first, go, second}); });
    // The first delete has run (outside every zone, so unasked) and the process waits.
    for (int i = 0; i < 20000 && access(first.c_str(), F_OK) == 0; ++i) usleep(1000);
    publish({dir + "/*.*"}, false);
    usleep(kZoneMasksSettleMs * 1000);
    userFile(go, "");
    deleter.join();
    ASSERT_TRUE(r.ran);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(queries().size(), 1u);
    EXPECT_EQ(contentOf(fd), std::string(8, '\xFF'));
    close(fd);
}

}  // namespace
