// The zone monitor names why the monitoring could not be switched on: the service is missing, it
// does not run, or it answers no (then the hook library's folder is named).
#include <sys/stat.h>

#include "platform/ipc.h"
#include "platform/services.h"
#include "tests/zones/injector_fixture.h"
#include "zones/injector/injector_paths.h"
#include "zones/monitor/injection_request.h"

namespace vxtest::zones {
namespace {

using namespace vx::platform;

class MonitorFailureReason : public InjectorFixture {
protected:
    void TearDown() override {
        setServiceManager(nullptr);
        InjectorFixture::TearDown();
    }
};

TEST_F(MonitorFailureReason, NamesAMissingServiceAServiceThatDoesNotRunAndTheQueuePath) {
    auto manager = std::make_shared<TestServiceManager>();
    setServiceManager(manager);
    QString why;
    EXPECT_EQ(vx::zones::SendInjectionRequest(true, false, 500, &why), -2);
    EXPECT_TRUE(why.contains(QStringLiteral("nicht installiert"))) << why.toStdString();

    // No service manager to ask at all.
    manager = std::make_shared<TestServiceManager>();
    manager->reachable = false;
    setServiceManager(manager);
    why.clear();
    EXPECT_FALSE(vx::zones::StartZoneService(vx::zones::kZoneServiceName, 1, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("Dienstverwaltung (systemd) ist nicht erreichbar")))
        << why.toStdString();

    // Installed, but it stays stopped.
    manager = std::make_shared<TestServiceManager>();
    setServiceManager(manager);
    TestServiceManager::Service stopped;
    stopped.failStartWith = svc::ERROR_EXCEPTION_IN_SERVICE;
    manager->add(vx::zones::kZoneServiceName, stopped);
    why.clear();
    EXPECT_FALSE(vx::zones::StartZoneService(vx::zones::kZoneServiceName, 1, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("läuft nicht"))) << why.toStdString();

    // It runs by its manager's account, but no process answers: the queue's path is named.
    manager = std::make_shared<TestServiceManager>();
    setServiceManager(manager);
    TestServiceManager::Service running;
    running.status.currentState = svc::RUNNING;
    manager->add(vx::zones::kZoneServiceName, running);
    why.clear();
    EXPECT_EQ(vx::zones::SendInjectionRequest(true, false, 500, &why), -2);
    const std::string queue = ipcObjectPath(IpcScope::System, "queue", vx::zones::kInjectionQueueName);
    EXPECT_TRUE(why.contains(QString::fromStdString(queue))) << why.toStdString();
}

}  // namespace
}  // namespace vxtest::zones
