// The installer's cycle on the test backend, its refusal of a program file others can change, and
// one real round where systemd runs the computer.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/services.h"
#include "tests/support/sandbox.h"
#include "zones/injector/injector_installer.h"
#include "zones/injector/injector_paths.h"

namespace vxtest::zones {
namespace {

using namespace vx::platform;
using vx::zones::InstallServiceInteractive;
using vx::zones::kZoneServiceName;

class Installer : public ::testing::Test {
protected:
    void SetUp() override {
        VX_SKIP_UNLESS_ROOT();
        options_.programFile = VX_INJECTOR;
        options_.rulesFolder = Sandbox::current().makeDir("rules");
        options_.pollIntervalMs = 1;
    }
    int run(std::string& text) {
        std::ostringstream out;
        const int rc = InstallServiceInteractive(manager_, options_, out);
        text = out.str();
        return rc;
    }
    uint32_t state() {
        ServiceStatus status;
        return manager_.queryStatus(kZoneServiceName, status) == 0 ? status.currentState : 0;
    }
    TestServiceManager manager_;
    vx::zones::InstallerOptions options_;
};

TEST_F(Installer, RunsThroughTheFourStates) {
    std::string text;
    // Absent: installed, described, granted and started.
    EXPECT_EQ(run(text), 0) << text;
    EXPECT_EQ(text, "information... the service is installed now\n");
    auto* service = manager_.find(kZoneServiceName);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->config.startType, svc::AUTO_START);
    EXPECT_EQ(service->config.binaryPathName, std::string(VX_INJECTOR) + " --foreground");
    EXPECT_EQ(service->description, vx::zones::kZoneServiceDisplayName);
    const std::string rule = readFile(vx::zones::startGrantFile(options_.rulesFolder));
    EXPECT_NE(rule.find("Vellumtrex\\\\x20Sichere\\\\x20Loeschzonen\\\\x208.service"), std::string::npos)
        << rule;
    EXPECT_NE(rule.find("action.lookup(\"verb\") == \"start\""), std::string::npos);

    // Running: stopped and removed, with the grant.
    service->pendingPolls = 2;
    EXPECT_EQ(run(text), 0);
    EXPECT_EQ(text, "information... the service is removed again\n");
    EXPECT_EQ(manager_.find(kZoneServiceName), nullptr);
    EXPECT_FALSE(std::filesystem::exists(vx::zones::startGrantFile(options_.rulesFolder)));

    // Installed and stopped: started.
    ASSERT_EQ(run(text), 0);
    ServiceStatus status;
    ASSERT_EQ(manager_.control(kZoneServiceName, svc::CONTROL_STOP, status), 0);
    ASSERT_EQ(state(), svc::STOPPED);
    EXPECT_EQ(run(text), 0);
    EXPECT_EQ(text, "information... the service was restarted\n");
    EXPECT_EQ(state(), svc::RUNNING);

    // A wrong configuration (another program path, a manual start): corrected, not restarted
    // while it runs.
    service = manager_.find(kZoneServiceName);
    service->config.startType = svc::DEMAND_START;
    service->config.binaryPathName = "/old/place/VellumtrexInjector --foreground";
    EXPECT_EQ(run(text), 0);
    EXPECT_EQ(text, "information... correction of service parameters succeeded\n");
    EXPECT_EQ(manager_.find(kZoneServiceName)->config.binaryPathName,
              std::string(VX_INJECTOR) + " --foreground");
    EXPECT_EQ(state(), svc::RUNNING);
}

TEST_F(Installer, FailuresEndWithAWarningAndANonZeroCode) {
    std::string text;
    manager_.reachable = false;
    EXPECT_EQ(run(text), 1);
    EXPECT_EQ(text, "sorry... you don't have enough privileges\n");
    manager_.reachable = true;

    TestServiceManager::Service broken;
    broken.config.serviceType = svc::WIN32_OWN_PROCESS;
    broken.config.startType = svc::AUTO_START;
    broken.config.binaryPathName = vx::zones::serviceCommandLine(VX_INJECTOR);
    broken.config.displayName = vx::zones::kZoneServiceDisplayName;
    broken.failStartWith = svc::ERROR_SERVICE_SPECIFIC_ERROR;
    manager_.add(kZoneServiceName, broken);
    EXPECT_EQ(run(text), 1);
    EXPECT_EQ(text, "warning... restarting failed\n");
}

TEST_F(Installer, RefusesAProgramFileOthersCanChange) {
    const std::string copy = Sandbox::current().makeDir("loose") + "/VellumtrexInjector";
    std::filesystem::copy_file(VX_INJECTOR, copy);
    for (const auto& [target, mode] : {std::pair{copy, 0777}, std::pair{copy, 0755}}) {
        ASSERT_EQ(chmod(target.c_str(), static_cast<mode_t>(mode)), 0);
        if (mode == 0755) {
            ASSERT_EQ(chmod(std::filesystem::path(copy).parent_path().c_str(), 0777), 0);
        }
        options_.programFile = copy;
        std::string text;
        EXPECT_EQ(run(text), 1);
        EXPECT_EQ(text.rfind("sorry... the program file can be changed by other users", 0), 0u) << text;
        EXPECT_TRUE(manager_.calls.empty()) << "the service manager is not even asked";
    }
}

TEST(InstallerOnSystemd, InstallsAndRemovesTheRealUnit) {
    VX_SKIP_UNLESS_ROOT();
    std::string comm = readFile("/proc/1/comm");
    if (comm != "systemd\n") {
        GTEST_SKIP() << "systemd is not PID 1 here";
    }
    auto manager = makeSystemdServiceManager();
    vx::zones::InstallerOptions options;
    options.programFile = VX_INJECTOR;
    options.rulesFolder = Sandbox::current().makeDir("rules");
    // An installation of the computer's own would be removed by the second round.
    if (manager->openService(kZoneServiceName, 0) == 0) {
        GTEST_SKIP() << "the service is installed here";
    }
    std::ostringstream first, second;
    const int installed = InstallServiceInteractive(*manager, options, first);
    const int removed = InstallServiceInteractive(*manager, options, second);
    EXPECT_EQ(installed, 0) << first.str();
    EXPECT_EQ(removed, 0) << second.str();
    EXPECT_NE(manager->openService(kZoneServiceName, 0), 0u);
}

}  // namespace
}  // namespace vxtest::zones
