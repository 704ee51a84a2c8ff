#include "platform/services.h"

#include <gtest/gtest.h>

#include "platform/process.h"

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
    EXPECT_EQ(serviceErrorText(1060), "The specified service does not exist as an installed service.");
    EXPECT_EQ(serviceErrorText(4242), "System Error. Code: 4242.");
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
