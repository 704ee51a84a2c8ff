#include "base/srv_ctrl.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/registry.h"
#include "tests/base/qt_event_loop.h"

using namespace vx::base;
using vx::platform::TestServiceManager;
namespace svc = vx::platform::svc;

namespace {

class SrvCtrl : public ::testing::Test {
protected:
    void SetUp() override {
        vxtest::EnsureQtApp();
        mgr = std::make_shared<TestServiceManager>();
        TestServiceManager::Service zone;
        zone.config.displayName = "Vellumtrex Rirozere - Sichere Löschzonen Hilfsservice 8";
        zone.config.startType = svc::AUTO_START;
        zone.status.currentState = svc::RUNNING;
        mgr->add("Vellumtrex Sichere Loeschzonen 8", zone);
        TestServiceManager::Service spool;
        spool.config.startType = svc::DISABLED;
        spool.config.dependencies = {"A", "+Gruppe"};
        mgr->add("Spooler", spool);
        mgr->add("A", {});
        vx::platform::setServiceManager(mgr);
    }
    void TearDown() override { vx::platform::setServiceManager(nullptr); }

    bool called(const std::string& prefix) const {
        return std::any_of(mgr->calls.begin(), mgr->calls.end(),
                           [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    }

    // The trace-cleaning engine's set-up of the component.
    std::unique_ptr<TSrvCtrl> engineControl() {
        auto c = std::make_unique<TSrvCtrl>();
        c->SetAccess(AllSrvAccess);
        c->SetActive(false);
        c->SetMachine("localhost");
        c->SetVerifyAction(false);
        return c;
    }

    std::shared_ptr<TestServiceManager> mgr;
};

template <typename F>
uint32_t raisedCode(F&& f, QString* message = nullptr) {
    try {
        f();
    } catch (const ESrvCtrlException& e) {
        if (message) *message = e.Message();
        return e.ErrorCode() == 0 ? 0xFFFFFFFFu : e.ErrorCode();
    }
    return 0;
}

}  // namespace

TEST_F(SrvCtrl, MachineLocalhostIsStoredEmptyAndTheSameValueKeepsTheConnection) {
    TSrvCtrl c;
    EXPECT_EQ(c.Machine(), "localhost");
    c.SetActive(true);
    ASSERT_TRUE(c.Active());
    c.SetMachine("localhost");
    EXPECT_TRUE(c.Active()) << "the same value changes nothing";
    EXPECT_EQ(c.Machine(), "localhost");
    c.SetMachine("fileserver");
    EXPECT_FALSE(c.Active());
    EXPECT_EQ(raisedCode([&] { c.SetActive(true); }), svc::ERROR_NOT_SUPPORTED);
    EXPECT_FALSE(c.Active());
}

TEST_F(SrvCtrl, KeyNameOpensOnlyWhenConnectedAndAFailedNameLeavesNoServiceOpen) {
    std::vector<std::string> events;
    TSrvCtrl c;
    for (auto [ev, name] : {std::pair{&c.BeforeConnect, "BeforeConnect"}, {&c.AfterConnect, "AfterConnect"},
                            {&c.BeforeOpen, "BeforeOpen"}, {&c.AfterOpen, "AfterOpen"},
                            {&c.BeforeClose, "BeforeClose"}, {&c.AfterClose, "AfterClose"},
                            {&c.BeforeDisconnect, "BeforeDisconnect"},
                            {&c.AfterDisconnect, "AfterDisconnect"}})
        *ev = [&events, n = std::string(name)](TSrvCtrl*) { events.push_back(n); };

    c.SetKeyName("Spooler");
    EXPECT_FALSE(called("open"));
    c.SetActive(true);
    EXPECT_NE(c.Service(), 0u);
    c.SetActive(false);
    EXPECT_EQ(events, (std::vector<std::string>{"BeforeConnect", "AfterConnect", "BeforeOpen",
                                                "AfterOpen", "BeforeClose", "AfterClose",
                                                "BeforeDisconnect", "AfterDisconnect"}));

    c.SetActive(true);
    QString msg;
    EXPECT_EQ(raisedCode([&] { c.SetKeyName("Fehlt"); }, &msg), svc::ERROR_SERVICE_DOES_NOT_EXIST);
    EXPECT_EQ(msg, "Der angegebene Dienst ist kein installierter Dienst");
    EXPECT_EQ(c.KeyName(), "Spooler");
    EXPECT_EQ(c.Service(), 0u);
    EXPECT_EQ(raisedCode([&] { c.GetRunState(); }, &msg), 0xFFFFFFFFu);
    EXPECT_EQ(msg, "Kein Dienst geöffnet!");

    TSrvCtrl d;
    d.SetKeyName("Fehlt");
    EXPECT_EQ(raisedCode([&] { d.SetActive(true); }), svc::ERROR_SERVICE_DOES_NOT_EXIST);
    EXPECT_EQ(d.Service(), 0u);
    QStringList none;
    EXPECT_EQ(raisedCode([&] { d.SetActive(false); d.ListServices(none); }, &msg), 0xFFFFFFFFu);
    EXPECT_EQ(msg, "Keine Verbindung zur Dienstverwaltung!");
}

TEST_F(SrvCtrl, StopWaitsOnlyWithVerifyActionAndFailsWhenTheCheckPointStalls) {
    mgr->find("Vellumtrex Sichere Loeschzonen 8")->pendingPolls = 5;
    TSrvCtrl c;
    c.SetKeyName("Vellumtrex Sichere Loeschzonen 8");
    c.SetActive(true);
    c.Stop();
    EXPECT_EQ(mgr->find("Vellumtrex Sichere Loeschzonen 8")->status.currentState, svc::STOP_PENDING)
        << "returned as soon as the request was accepted";
    EXPECT_TRUE(vxtest::SpinEvents(2000, [&] { return c.GetRunState() == srtStopped; }));

    c.SetVerifyAction(true);
    c.SetTimeOut(100);
    c.Start();
    EXPECT_EQ(c.GetRunState(), srtRunning) << "a check-point that moves is waited for";

    mgr->find("Vellumtrex Sichere Loeschzonen 8")->stallCheckPoint = true;
    mgr->find("Vellumtrex Sichere Loeschzonen 8")->pendingPolls = 1000;
    QString msg;
    EXPECT_EQ(raisedCode([&] { c.Stop(); }, &msg), 0xFFFFFFFFu);
    EXPECT_EQ(msg, "Fehler beim Ändern des Dienstzustands!");
}

TEST_F(SrvCtrl, ProgressAnsweringFalseEndsTheWaitWithoutError) {
    auto* s = mgr->find("Vellumtrex Sichere Loeschzonen 8");
    s->pendingPolls = 1000;
    s->stallCheckPoint = true;
    TSrvCtrl c;
    c.SetKeyName("Vellumtrex Sichere Loeschzonen 8");
    c.SetActive(true);
    c.SetVerifyAction(true);
    int calls = 0;
    c.OnProgress = [&](TSrvCtrl*, uint32_t, bool& waitFor) { waitFor = ++calls < 3; };
    EXPECT_NO_THROW(c.Stop());
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(c.GetRunState(), srtStopPending);
}

TEST_F(SrvCtrl, UnknownControlCodesDoNothingAndPauseIsRefusedBySystemd) {
    TSrvCtrl c;
    c.SetKeyName("Vellumtrex Sichere Loeschzonen 8");
    c.SetActive(true);
    int changes = 0;
    c.BeforeStateChange = [&](TSrvCtrl*) { ++changes; };
    mgr->calls.clear();
    c.DoControl(5);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(mgr->calls.empty());
    QString msg;
    EXPECT_EQ(raisedCode([&] { c.Pause(); }, &msg), svc::ERROR_INVALID_SERVICE_CONTROL);
    EXPECT_EQ(msg, "Die angeforderte Steuerung ist für diesen Dienst ungültig");
    c.Interrogate();
    EXPECT_TRUE(called("control Vellumtrex Sichere Loeschzonen 8 4"));
}

TEST_F(SrvCtrl, DependenciesReadWriteAndRefuseUnknownServicesBeforeChanging) {
    TSrvCtrl c;
    c.SetActive(true);
    c.SetKeyName("Spooler");
    EXPECT_EQ(c.Dependencies(), (QStringList{"A", "+Gruppe"})) << "a one-character first entry";
    c.SetKeyName("A");
    EXPECT_TRUE(c.Dependencies().isEmpty());

    c.SetKeyName("Spooler");
    mgr->calls.clear();
    QString msg;
    EXPECT_NE(raisedCode([&] { c.SetDependencies({"a", "Fehlt"}); }, &msg), 0u);
    EXPECT_EQ(msg, "Den Dienst mit dem internen Namen \"Fehlt\" gibt es nicht!");
    EXPECT_FALSE(called("change"));
    c.SetDependencies({"a", "+Andere"});
    EXPECT_EQ(c.Dependencies(), (QStringList{"a", "+Andere"}));
    c.SetDependencies({});
    EXPECT_TRUE(c.Dependencies().isEmpty());
}

TEST_F(SrvCtrl, TheCleaningEnginesThreeUses) {
    auto c = engineControl();
    // exists
    c->SetKeyName("Spooler");
    EXPECT_NO_THROW(c->SetActive(true));
    c->SetActive(false);
    c->SetKeyName("Fehlt");
    EXPECT_THROW(c->SetActive(true), ESrvCtrlException);
    c->SetActive(false);

    // enable: a disabled service becomes automatic and starts
    c->SetKeyName("Spooler");
    c->SetActive(true);
    EXPECT_EQ(c->StartType(), sstDisabled);
    EXPECT_TRUE(c->Description().isEmpty());
    if (c->StartType() == sstDisabled) {
        c->SetStartType(sstAuto);
        c->Start();
    }
    EXPECT_EQ(mgr->find("Spooler")->config.startType, svc::AUTO_START);
    EXPECT_EQ(c->GetRunState(), srtRunning);
    c->SetActive(false);

    // disable
    c->SetKeyName("Spooler");
    c->SetActive(true);
    c->Stop();
    c->SetStartType(sstDisabled);
    c->SetActive(false);
    EXPECT_EQ(mgr->find("Spooler")->config.startType, svc::DISABLED);
    EXPECT_EQ(mgr->find("Spooler")->status.currentState, svc::STOPPED);
}

TEST_F(SrvCtrl, ListsDisplayNamesAndTheDatabaseLock) {
    TSrvCtrl c;
    c.SetActive(true);
    QStringList list;
    c.ListServices(list, lstAll, lssActive, true, rfAll);
    EXPECT_EQ(list, QStringList{"Vellumtrex Sichere Loeschzonen 8=Vellumtrex Rirozere - Sichere "
                                "Löschzonen Hilfsservice 8"});
    c.ListServices(list, lstDriver);
    EXPECT_TRUE(list.isEmpty());
    c.SetKeyName("A");
    c.ListDependOnServices(list, lssAll, rfKeyNames);
    EXPECT_EQ(list, QStringList{"Spooler"});
    c.OpenServiceByDisp("vellumtrex rirozere - sichere löschzonen hilfsservice 8");
    EXPECT_EQ(c.KeyName(), "Vellumtrex Sichere Loeschzonen 8");

    QString msg;
    EXPECT_NE(raisedCode([&] { c.Unlock(); }, &msg), 0u);
    EXPECT_EQ(msg, "Die Datenbank ist nicht gesperrt!");
    c.Lock();
    EXPECT_TRUE(c.IsLocked());
    EXPECT_NE(raisedCode([&] { c.Lock(); }, &msg), 0u);
    EXPECT_EQ(msg, "Die Datenbank ist bereits gesperrt!");
    c.Unlock();
    EXPECT_EQ(c.LockHandle(), 0u);

    vx::platform::setServiceManager(nullptr);  // systemd has no database lock
    TSrvCtrl real;
    if (vx::platform::serviceManager()->connect("") == 0) {
        real.SetActive(true);
        EXPECT_EQ(raisedCode([&] { real.Lock(); }), svc::ERROR_CALL_NOT_IMPLEMENTED);
    }
}

TEST_F(SrvCtrl, LoadOrderGroupsComeFromTheRegistryKeyOrRaise) {
    TSrvCtrl c;
    QString msg;
    EXPECT_NE(raisedCode([&] { c.LoadOrderGroups(); }, &msg), 0u);
    EXPECT_EQ(msg, "Der Registrierungsschlüssel \"\\SYSTEM\\CurrentControlSet\\Control\\ServiceGroupOrder\""
                   "\r\n für die Ladereihenfolge lässt sich nicht öffnen!");

    namespace reg = vx::platform::registry;
    if (!reg::mayWriteMachineHives()) GTEST_SKIP() << "writing the machine's keys needs root";
    reg::Key key;
    ASSERT_EQ(reg::createKey(reg::HKEY_LOCAL_MACHINE,
                             "SYSTEM\\CurrentControlSet\\Control\\ServiceGroupOrder",
                             reg::KEY_ALL_ACCESS, key),
              reg::ERROR_SUCCESS);
    ASSERT_EQ(reg::setMultiString(key, "List", {"System Reserved", "Boot Bus Extender"}),
              reg::ERROR_SUCCESS);
    EXPECT_EQ(c.LoadOrderGroups(), (QStringList{"System Reserved", "Boot Bus Extender"}));
}
