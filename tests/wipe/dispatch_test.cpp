#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <set>

#include "tests/support/command.h"
#include "tests/support/images.h"
#include "tests/support/sandbox.h"
#include "platform/files.h"
#include "platform/volumes.h"
#include "tests/wipe/wipe_test_support.h"
#include "wipe/engine.h"
#include "wipe/jobs.h"

using namespace vx::wipe;
using vxtest::ShredCall;

namespace {

struct HandlerCall {
    JobKind kind;
    std::string path;
    int32_t method;
    uint32_t repeat;
};
std::vector<HandlerCall> g_calls;

template <JobKind K>
int32_t fakeHandler(CVXShredder& engine, const std::string& path, int32_t method) {
    g_calls.push_back({K, path, method, engine.Info().Repeat});
    return 0;
}

// Puts fake handlers in the table for the test and the real ones back after it.
class Dispatch : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        for (int k = 0; k < static_cast<int>(JobKind::Count); ++k) saved_[k] = FindJobHandler(static_cast<JobKind>(k));
        RegisterJobHandler(JobKind::FreeSpace, fakeHandler<JobKind::FreeSpace>);
        RegisterJobHandler(JobKind::ClusterTips, fakeHandler<JobKind::ClusterTips>);
        RegisterJobHandler(JobKind::DeletedNames, fakeHandler<JobKind::DeletedNames>);
        RegisterJobHandler(JobKind::WholeVolume, fakeHandler<JobKind::WholeVolume>);
        RegisterJobHandler(JobKind::NtfsPostPass, fakeHandler<JobKind::NtfsPostPass>);
    }
    void TearDown() override {
        for (int k = 0; k < static_cast<int>(JobKind::Count); ++k) RegisterJobHandler(static_cast<JobKind>(k), saved_[k]);
    }
    std::array<JobHandler, static_cast<size_t>(JobKind::Count)> saved_{};
};

}  // namespace

TEST_F(Dispatch, EachArgumentReachesItsJobKindInOrderOfPrecedence) {
    const std::string file = vxtest::Sandbox::current().writeFile("ziel.txt", "bleibt");
    struct Case {
        int32_t method, freeSpace, clusterTips, postPassOnly;
        JobKind kind;
        int32_t jobMethod;
    } cases[] = {
        {0, 1, 0, 0, JobKind::FreeSpace, 0},
        {100, 1, 1, 0, JobKind::FreeSpace, 100},  // free space before cluster tips
        {0, 0, 1, 0, JobKind::ClusterTips, 0},
        {3, 1, 1, 1, JobKind::DeletedNames, 3},   // 3 before everything but the volume codes
        {800, 0, 0, 0, JobKind::WholeVolume, 0},  // a file path wipes its volume, not the file
        {902, 1, 1, 1, JobKind::WholeVolume, 102},
    };
    for (const auto& c : cases) {
        g_calls.clear();
        ShredCall call;
        EXPECT_EQ(call.run(file, c.method, 4, c.freeSpace, c.clusterTips, 0, c.postPassOnly), 0);
        ASSERT_EQ(g_calls.size(), 1u) << "method " << c.method;
        EXPECT_EQ(g_calls[0].kind, c.kind) << "method " << c.method;
        EXPECT_EQ(g_calls[0].method, c.jobMethod);
        EXPECT_EQ(g_calls[0].path, file);
        EXPECT_EQ(g_calls[0].repeat, 4u);
    }
    EXPECT_EQ(vxtest::readFile(file), "bleibt");

    // Repeat 0 would let every job run without a single pass: each job writes once.
    g_calls.clear();
    EXPECT_EQ(ShredCall().run(file, 0, 0, 1), 0);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].repeat, 1u);
}

TEST_F(Dispatch, ClusterTipsOnAMissingPathAnswer100Silently) {
    ShredCall call;
    EXPECT_EQ(call.run(vxtest::Sandbox::current().tmpDir() + "/fehlt", 0, 1, 0, 1), 100);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(call.progress.empty());
    EXPECT_TRUE(call.errors.empty());
}

TEST_F(Dispatch, AMissingJobKindFailsAndSaysSo) {
    RegisterJobHandler(JobKind::FreeSpace, nullptr);
    ShredCall call;
    EXPECT_EQ(call.run(vxtest::Sandbox::current().tmpDir(), 0, 1, 1, 0, 0, 0, 7, -7), -1);
    ASSERT_EQ(call.errors.size(), 1u);
    EXPECT_EQ(call.errors[0].kind, 1);
    EXPECT_NE(call.errors[0].text.find("nicht verfügbar"), std::string::npos);
    EXPECT_EQ(call.errors[0].ctx1, 7);
    EXPECT_EQ(call.errors[0].ctx2, -7);
}

TEST_F(Dispatch, PostPassRunsOnlyOnNtfs) {
    // Not NTFS: PostPassOnly does nothing and succeeds.
    ShredCall call;
    EXPECT_EQ(call.run(vxtest::Sandbox::current().tmpDir(), 0, 1, 0, 0, 0, 1), 0);
    EXPECT_TRUE(g_calls.empty());

    VX_SKIP_UNLESS_NTFS();
    vxtest::VolumeImage ntfs(vxtest::ImageFs::Ntfs, 32ull << 20);
    ASSERT_TRUE(ntfs.ok()) << ntfs.error();
    EXPECT_EQ(ShredCall().run(ntfs.mountPoint() + "/", 1, 1, 0, 0, 0, 1), 0);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].kind, JobKind::NtfsPostPass);
    EXPECT_EQ(g_calls[0].path, ntfs.mountPoint() + "/");
    // A file shred does not raise the request by itself.
    g_calls.clear();
    const std::string file = ntfs.mountPoint() + "/a.txt";
    ASSERT_TRUE(vxtest::writeSynced(file, "abc"));
    EXPECT_EQ(ShredCall().run(file, 0), 0);
    EXPECT_TRUE(g_calls.empty());
}

// The shipped library: exactly the six C functions are visible, and they work.
TEST(Library, ExportsOnlyTheCInterfaceAndShreds) {
    void* lib = dlopen(VX_WIPE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name : {"fnShredder", "fnShredderStop", "fnRemoveFolder", "fnWipeIndexDat",
                             "fnClearHistory", "fnIsVolumeSSD"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    EXPECT_EQ(dlsym(lib, "_ZN2vx4wipe11CVXShredder15WriteWithMethodEji"), nullptr);

    auto shred = reinterpret_cast<decltype(&fnShredder)>(dlsym(lib, "fnShredder"));
    auto stop = reinterpret_cast<decltype(&fnShredderStop)>(dlsym(lib, "fnShredderStop"));
    auto ssd = reinterpret_cast<decltype(&fnIsVolumeSSD)>(dlsym(lib, "fnIsVolumeSSD"));
    std::string path = vxtest::Sandbox::current().writeFile("lib.txt", "geheim");
    std::u16string wide = vx::platform::utf8ToUtf16(path);
    EXPECT_EQ(shred(wide.c_str(), 1, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0), 0);
    struct stat st {};
    EXPECT_NE(stat(path.c_str(), &st), 0);
    EXPECT_EQ(stop(-1), 1);
    EXPECT_EQ(stop(0), 1);
    EXPECT_EQ(ssd(u"/gibt/es/nicht"), -1);
    EXPECT_EQ(ssd(nullptr), -1);
    int root = ssd(u"/");
    EXPECT_TRUE(root == -1 || root == 0 || root == 1);
    dlclose(lib);

    auto symbols = vxtest::runCommand({"nm", "-D", "--defined-only", VX_WIPE_LIBRARY});
    if (symbols.exitCode == 0) {
        std::set<std::string> names;
        std::istringstream in(symbols.output);
        std::string line;
        while (std::getline(in, line)) names.insert(line.substr(line.find_last_of(' ') + 1));
        EXPECT_EQ(names, (std::set<std::string>{"fnShredder", "fnShredderStop", "fnRemoveFolder",
                                                "fnWipeIndexDat", "fnClearHistory", "fnIsVolumeSSD"}));
    }
}

TEST(OneJobAtATime, ASecondJobWhileOneRunsIsRefusedAndLeavesTheFirstAlone) {
    const auto& box = vxtest::Sandbox::current();
    static std::string inner;
    static int32_t innerResult = 0;
    inner = box.writeFile("innen.txt", "bleibt");
    std::string outer = box.writeFile("aussen.bin", std::string(1 << 20, 'o'));
    ShredCall call;
    call.onProgress = [](ShredCall& c, size_t n) {
        if (n != 1) return;
        fnShredderStop(-1);
        ShredCall::current() = nullptr;
        std::u16string wide = vx::platform::utf8ToUtf16(inner);
        innerResult = fnShredder(wide.c_str(), 1, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0);
        ShredCall::current() = &c;
    };
    // The refused inner call did not clear the stop the outer job was asked for.
    EXPECT_EQ(call.run(outer, 0), 600);
    EXPECT_EQ(innerResult, -1);
    EXPECT_EQ(vxtest::readFile(inner), "bleibt");
}

// The seek-penalty export answers for the drive of a mount point from sysfs (here a made-up one).
TEST(SeekPenalty, ExportAnswersFromTheLeafDevicesOfTheDrive) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 32ull << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    vx::platform::Volume volume;
    ASSERT_TRUE(vx::platform::volumeOfPath(image.mountPoint(), volume));
    ASSERT_NE(volume.major, 0u);
    const auto& box = vxtest::Sandbox::current();
    const std::string sys = box.makeDir("sys");
    const std::string id = std::to_string(volume.major) + ":" + std::to_string(volume.minor);
    box.writeFile(sys + "/block/disk/queue/rotational", "0\n");
    box.makeDir("sys/dev");
    box.makeDir("sys/dev/block");
    ASSERT_EQ(symlink("../../block/disk", (sys + "/dev/block/" + id).c_str()), 0);
    setenv("VELLUMTREX_SYSFS_ROOT", sys.c_str(), 1);
    const std::u16string mount = vx::platform::utf8ToUtf16(image.mountPoint());
    EXPECT_EQ(fnIsVolumeSSD(mount.c_str()), 0);
    box.writeFile(sys + "/block/disk/queue/rotational", "1\n");
    EXPECT_EQ(fnIsVolumeSSD(mount.c_str()), 1);
    unlink((sys + "/block/disk/queue/rotational").c_str());
    EXPECT_EQ(fnIsVolumeSSD(mount.c_str()), -1);
    unsetenv("VELLUMTREX_SYSFS_ROOT");
}

// Pattern buffers that cannot be allocated fail the job with 230; nothing is written.
TEST(OneJobAtATime, MissingPatternBuffersFailTheJobWith230) {
    const std::string path = vxtest::Sandbox::current().writeFile("knapp.txt", "bleibt");
    const std::u16string wide = vx::platform::utf8ToUtf16(path);
    // Method 0 writes from three pattern buffers; memory runs out at the third.
    vx::platform::AlignedBuffer::failAllocationsAfterForTesting(2);
    const int32_t result = fnShredder(wide.c_str(), 1, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0);
    vx::platform::AlignedBuffer::failAllocationsAfterForTesting(-1);
    EXPECT_EQ(result, 230);
    EXPECT_EQ(vxtest::readFile(path), "bleibt");
}
