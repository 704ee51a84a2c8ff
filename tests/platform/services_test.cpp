#include "platform/services.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/process.h"
#include "tests/support/sandbox.h"

using namespace vx::platform;

TEST(ServicesSystemd, KeyNamesMapToUnitNamesAndBack) {
    const std::string suite = "Vellumtrex Sichere Loeschzonen 8";
    EXPECT_EQ(systemd::unitForKey(suite), "Vellumtrex\\x20Sichere\\x20Loeschzonen\\x208.service");
    struct {
        std::string key;
        std::string unit;
    } cases[] = {{suite, ""},
                 {"cron", "cron.service"},
                 {"ssh.service", "ssh.service"},
                 {"a/b\nc", ""},
                 {".hidden", ""},
                 {"Löschen", ""}};
    for (const auto& c : cases) {
        std::string unit = systemd::unitForKey(c.key);
        if (!c.unit.empty()) {
            EXPECT_EQ(unit, c.unit);
        }
        EXPECT_EQ(unit.find_first_of("/\n "), std::string::npos) << unit;
        EXPECT_EQ(systemd::keyForUnit(unit), c.key == "ssh.service" ? "ssh" : c.key);
    }
}

TEST(ServicesSystemd, ShowOutputMapsToStatesStartTypesAndCommands) {
    auto p = systemd::parseShow(
        "LoadState=loaded\nActiveState=deactivating\nDescription=A = B\nExecStart={ path=/usr/sbin/vxd "
        "; argv[]=/usr/sbin/vxd --foreground -v ; ignore_errors=no ; start_time=[n/a] }\n");
    EXPECT_EQ(p["Description"], "A = B");
    EXPECT_EQ(systemd::stateFromActive(p["ActiveState"]), svc::STOP_PENDING);
    EXPECT_EQ(systemd::commandFromExecStart(p["ExecStart"]), "/usr/sbin/vxd --foreground -v");
    EXPECT_EQ(systemd::commandFromExecStart(""), "");
    for (auto [active, state] : {std::pair{"active", svc::RUNNING}, {"activating", svc::START_PENDING},
                                 {"failed", svc::STOPPED}, {"inactive", svc::STOPPED}})
        EXPECT_EQ(systemd::stateFromActive(active), state) << active;
    for (auto [file, type] : {std::pair{"enabled", svc::AUTO_START}, {"disabled", svc::DEMAND_START},
                              {"static", svc::DEMAND_START}, {"masked", svc::DISABLED}})
        EXPECT_EQ(systemd::startTypeFromUnitFileState(file), type) << file;
    EXPECT_EQ(systemd::errorFromMessage("Unit foo.service not found."),
              svc::ERROR_SERVICE_DOES_NOT_EXIST);
    EXPECT_EQ(systemd::errorFromMessage("Failed to start x: Access denied"), svc::ERROR_ACCESS_DENIED);
    EXPECT_EQ(systemd::errorFromMessage("Failed to start x.service: Unit x.service is masked."),
              svc::ERROR_SERVICE_DISABLED);
    EXPECT_EQ(systemd::errorFromMessage("System has not been booted with systemd as init system"),
              svc::RPC_S_SERVER_UNAVAILABLE);
    EXPECT_EQ(serviceErrorText(1060), "Der angegebene Dienst ist kein installierter Dienst.");
    EXPECT_EQ(serviceErrorText(4242), "Systemfehler. Code: 4242.");
}

TEST(ServicesSystemd, RealManagerAnswersWhereSystemdRuns) {
    auto m = makeSystemdServiceManager();
    EXPECT_EQ(m->connect("elsewhere.example"), svc::ERROR_NOT_SUPPORTED);
    uint32_t c = m->connect("");
    if (c != 0) GTEST_SKIP() << "no running systemd here: " << serviceErrorText(c);
    ServiceStatus st;
    EXPECT_EQ(m->queryStatus("vx-no-such-service-4711", st), svc::ERROR_SERVICE_DOES_NOT_EXIST);
    std::vector<ServiceEntry> all;
    ASSERT_EQ(m->listServices(svc::WIN32, svc::STATE_ACTIVE, all), 0u);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(m->queryStatus(all[0].keyName, st), 0u);
    EXPECT_NE(st.currentState, svc::STOPPED);
    ServiceConfig cfg;
    EXPECT_EQ(m->queryConfig(all[0].keyName, cfg), 0u);
    EXPECT_EQ(m->control(all[0].keyName, svc::CONTROL_PAUSE, st), svc::ERROR_INVALID_SERVICE_CONTROL);
    EXPECT_EQ(m->lockDatabase(), svc::ERROR_CALL_NOT_IMPLEMENTED);
}

namespace {

// A stand-in systemctl first on PATH: it writes every call to a log and answers "show" from a
// file per unit, so the systemd backend's argument vectors and unit files can be checked here.
class FakeSystemctl {
public:
    FakeSystemctl() {
        const auto& box = vxtest::Sandbox::current();
        dir_ = box.makeDir("fake-systemd");
        unitDir_ = box.makeDir("units");
        log_ = dir_ + "/calls";
        box.writeFile(dir_ + "/bin/systemctl",
                      "#!/bin/sh\n"
                      "echo \"$*\" >> '" + log_ + "'\n"
                      "for a; do last=$a; done\n"
                      "case \"$1\" in\n"
                      "  show) if [ -f '" + dir_ + "/'\"$last\" ]; then cat '" + dir_ +
                          "/'\"$last\"; else echo LoadState=not-found; fi ;;\n"
                      "  list-units|list-unit-files) ;;\n"
                      "  mask) echo 'Failed to mask unit: File exists' >&2; exit 1 ;;\n"
                      "esac\n");
        chmod((dir_ + "/bin/systemctl").c_str(), 0755);
        oldPath_ = getenv("PATH") ? getenv("PATH") : "";
        setenv("PATH", (dir_ + "/bin:" + oldPath_).c_str(), 1);
        setenv("VELLUMTREX_SYSTEMD_UNIT_DIR", unitDir_.c_str(), 1);
    }
    ~FakeSystemctl() {
        setenv("PATH", oldPath_.c_str(), 1);
        unsetenv("VELLUMTREX_SYSTEMD_UNIT_DIR");
    }
    void unitShows(const std::string& unit, const std::string& props) {
        vxtest::Sandbox::current().writeFile(dir_ + "/" + unit, props);
    }
    std::string calls() const { return vxtest::readFile(log_); }
    std::string unitFile(const std::string& unit) const {
        return vxtest::readFile(unitDir_ + "/" + unit);
    }
    const std::string& unitDir() const { return unitDir_; }

private:
    std::string dir_, unitDir_, log_, oldPath_;
};

}  // namespace

TEST(ServicesSystemd, InstallsStartsChangesAndRemovesTheSuitesOwnUnit) {
    FakeSystemctl fake;
    auto m = makeSystemdServiceManager();
    ASSERT_EQ(m->connect("localhost"), 0u);

    const std::string key = "Vellumtrex Sichere Loeschzonen 8";
    const std::string unit = systemd::unitForKey(key);
    ServiceConfig cfg;
    cfg.startType = svc::AUTO_START;
    cfg.binaryPathName = "/opt/vx/VellumtrexInjector --foreground --rate=50%";
    cfg.displayName = "Vellumtrex Rirozere - Sichere Löschzonen Hilfsservice 8";
    ServiceConfig bad = cfg;
    bad.binaryPathName += "\nExecStartPre=/bin/rm -rf /";
    EXPECT_EQ(m->createService(key, bad), svc::ERROR_INVALID_PARAMETER);
    ASSERT_EQ(m->createService(key, cfg), 0u);
    std::string file = fake.unitFile(unit);
    EXPECT_NE(file.find("Description=Vellumtrex Rirozere - Sichere Löschzonen Hilfsservice 8\n"),
              std::string::npos);
    EXPECT_NE(file.find("ExecStart=/opt/vx/VellumtrexInjector --foreground --rate=50%%\n"),
              std::string::npos);
    EXPECT_NE(fake.calls().find("daemon-reload\nenable -- " + unit + "\n"), std::string::npos);

    fake.unitShows(unit, "LoadState=loaded\nId=" + unit + "\nActiveState=inactive\n"
                         "UnitFileState=enabled\nCanStop=yes\nDescription=" + cfg.displayName + "\n");
    ServiceStatus st;
    ASSERT_EQ(m->queryStatus(key, st), 0u);
    EXPECT_EQ(st.currentState, svc::STOPPED);
    EXPECT_EQ(m->control(key, svc::CONTROL_STOP, st), svc::ERROR_SERVICE_NOT_ACTIVE);
    EXPECT_EQ(m->start(key, {"-x"}), svc::ERROR_NOT_SUPPORTED);
    ASSERT_EQ(m->start(key, {}), 0u);
    EXPECT_NE(fake.calls().find("start --no-block -- " + unit + "\n"), std::string::npos);

    ServiceConfigChange c;
    c.displayName = "Neuer Name";
    c.errorControl = svc::ERROR_NORMAL;
    ASSERT_EQ(m->changeConfig(key, c), 0u);
    EXPECT_NE(fake.unitFile(unit).find("Description=Neuer Name\n"), std::string::npos);
    EXPECT_EQ(fake.unitFile(unit).find("Sichere Löschzonen Hilfsservice"), std::string::npos);
    ServiceConfigChange refused;
    refused.errorControl = 3;
    refused.displayName = "nie";
    EXPECT_EQ(m->changeConfig(key, refused), svc::ERROR_NOT_SUPPORTED);
    EXPECT_EQ(fake.unitFile(unit).find("nie"), std::string::npos) << "nothing changed";
    ServiceConfigChange disable;
    disable.startType = svc::DISABLED;
    EXPECT_EQ(m->changeConfig(key, disable), svc::ERROR_EXCEPTION_IN_SERVICE)
        << "a failed mask is reported, not taken for done";

    ASSERT_EQ(m->deleteService(key), 0u);
    EXPECT_EQ(fake.unitFile(unit), "");
    EXPECT_NE(fake.calls().find("disable -- " + unit + "\n"), std::string::npos);
}

TEST(ServicesSystemd, UnitsTheSuiteDidNotInstallAreNotRewrittenAndUnknownOnesDoNotExist) {
    FakeSystemctl fake;
    auto m = makeSystemdServiceManager();
    fake.unitShows("cron.service", "LoadState=loaded\nId=cron.service\nActiveState=active\n"
                                   "CanStop=yes\nUnitFileState=enabled\nDescription=cron.service\n");
    ServiceConfigChange c;
    c.binaryPathName = "/bin/false";
    EXPECT_EQ(m->changeConfig("cron", c), svc::ERROR_NOT_SUPPORTED);
    EXPECT_EQ(m->deleteService("cron"), svc::ERROR_NOT_SUPPORTED);
    std::string description = "x";
    ASSERT_EQ(m->queryDescription("cron", description), 0u);
    EXPECT_EQ(description, "") << "systemd shows the unit name where there is none";
    ServiceStatus st;
    EXPECT_EQ(m->control("cron", svc::CONTROL_PAUSE, st), svc::ERROR_INVALID_SERVICE_CONTROL);
    EXPECT_EQ(m->control("cron", svc::CONTROL_PARAMCHANGE, st), svc::ERROR_INVALID_SERVICE_CONTROL);
    EXPECT_EQ(m->queryStatus("fehlt", st), svc::ERROR_SERVICE_DOES_NOT_EXIST);
    EXPECT_EQ(m->lockDatabase(), svc::ERROR_CALL_NOT_IMPLEMENTED);
}
