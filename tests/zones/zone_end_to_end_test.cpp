// The zone road as a whole: the injector service, the zone monitor and a program with the hook,
// each a real process; and the monitor's side of the service request.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/process.h"
#include "platform/services.h"
#include "tests/support/images.h"
#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"
#include "tests/zones/injector_fixture.h"
#include "zones/injector/injector_paths.h"
#include "zones/monitor/injection_request.h"

namespace vxtest::zones {
namespace {

using namespace vx::platform;

class MonitorRequest : public InjectorFixture {};

TEST_F(MonitorRequest, StartsAStoppedServiceAndAsksForTheSendersSession) {
    auto manager = std::make_shared<TestServiceManager>();
    TestServiceManager::Service service;
    service.pendingPolls = 3;
    manager->add(vx::zones::kZoneServiceName, service);
    setServiceManager(manager);
    EXPECT_TRUE(vx::zones::StartZoneService(vx::zones::kZoneServiceName, 1));
    EXPECT_FALSE(vx::zones::StartZoneService("absent service", 1));

    EXPECT_EQ(vx::zones::SendInjectionRequest(true, true), -3);
    EXPECT_EQ(vx::zones::SendInjectionRequest(true, false, 2000), -2) << "no service process";
    ASSERT_TRUE(startService());
    EXPECT_EQ(vx::zones::SendInjectionRequest(true, false), 2);
    EXPECT_NE(stateText().find("session=" + std::to_string(vx::platform::processSessionId(getpid()))), std::string::npos);
    EXPECT_EQ(vx::zones::SendInjectionRequest(false, false), 2);
    EXPECT_EQ(stateText().find("session="), std::string::npos);
    setServiceManager(nullptr);
}

// The monitor and the hooked program run as nobody: the hook stays out of root's processes.
struct UserRun {
    uid_t uid;
};
void dropTo(void* context) {
    vxtest::becomeUserOrExit(static_cast<UserRun*>(context)->uid);
}

TEST_F(MonitorRequest, AZoneFileIsOverwrittenLoggedAndClosingEndsTheSession) {
    VX_SKIP_UNLESS_MOUNT();
    VolumeImage volume(ImageFs::Ext4, 32 << 20);
    ASSERT_TRUE(volume.ok()) << volume.error();
    ASSERT_TRUE(startService()) << service_->output();

    const Sandbox& box = Sandbox::current();
    auto own = [](const std::string& path, mode_t mode) {
        ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
    };
    const std::string home = box.makeDir("nobody-home");
    own(home, 0755);
    ASSERT_TRUE(letOthersReach(home));
    const std::string runtime = home + "/run";
    std::filesystem::create_directories(runtime);
    own(runtime, 0700);
    const std::string data = home + "/.local/share/VXQuillmark";
    std::filesystem::create_directories(data);
    for (const std::string& d : {home + "/.local", home + "/.local/share", data}) own(d, 0755);
    const std::string zone = volume.mountPoint() + "/Akten";
    std::filesystem::create_directories(zone);
    own(zone, 0755);
    std::ofstream(data + "/VXWipezone.ini") << "[0]\nDescription=Akten\nZone=" << zone << "/*.*\nIdx=27\n";
    own(data + "/VXWipezone.ini", 0644);
    const std::string secret(5000, 'Q');
    const std::string file = zone + "/geheim.txt";
    std::ofstream(file) << "VX-SECRET-MARK-" << secret;
    own(file, 0644);
    sync();

    const std::vector<std::string> env = {
        "PATH=/usr/bin:/bin", "HOME=" + home, "XDG_RUNTIME_DIR=" + runtime,
        "XDG_DATA_HOME=" + home + "/.local/share", "XDG_CONFIG_HOME=" + home + "/.config",
        "VELLUMTREX_REGISTRY_DIR=" + home + "/registry", "VELLUMTREX_SYSTEM_RUN_DIR=" + run_,
        "QT_QPA_PLATFORM=offscreen", "VELLUMTREX_WIPEZONE_ECHO=1", "LANG=C.UTF-8",
        "VELLUMTREX_ZONE_QUERY_TIMEOUT_MS=5000"};
    UserRun nobody{kNobody};
    // nobody's login, which the monitor and the deleting program share.
    ASSERT_TRUE(newAuditSession(kNobody));
    ChildProcess monitor;
    ASSERT_TRUE(monitor.start({VX_WIPEZONE}, env, dropTo, &nobody));
    ASSERT_TRUE(monitor.waitFor("status\tSichere Löschzonen aktiv", 30000))
        << monitor.output() << service_->output();
    EXPECT_NE(stateText().find("session=" + std::to_string(vx::platform::processSessionId(getpid()))), std::string::npos);

    std::vector<std::string> hooked = env;
    hooked.push_back(std::string("LD_PRELOAD=") + VX_ZONE_HOOK);
    ChildProcess rm;
    ASSERT_TRUE(rm.start({"/bin/rm", file}, hooked, dropTo, &nobody));
    EXPECT_EQ(rm.wait(), 0) << rm.output();
    EXPECT_FALSE(std::filesystem::exists(file));

    EXPECT_TRUE(monitor.waitFor("log\t5\t")) << monitor.output();
    EXPECT_TRUE(monitor.waitFor("log\t6\t")) << monitor.output();
    EXPECT_EQ(monitor.stop(SIGTERM), 0) << monitor.output();
    EXPECT_EQ(stateText().find("session="), std::string::npos) << stateText();
    EXPECT_EQ(listText(), "/opt/other/libkeep.so\n# a comment\n");

    ASSERT_TRUE(volume.unmount());
    EXPECT_FALSE(volume.imageContains("VX-SECRET-MARK-")) << "no old byte left";
    EXPECT_FALSE(volume.imageContains(secret.substr(0, 4096)));
}

}  // namespace
}  // namespace vxtest::zones
