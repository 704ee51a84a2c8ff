// The proc, serv and lsp lines: real processes of the user and of "nobody", command lines started
// for real, services on the test backend, and the provider catalog in the sandbox's store.
#include "tests/cleaning/cleaning_fixture.h"

#include <QCoreApplication>
#include <QTimer>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "base/environment.h"
#include "base/sha_hash.h"
#include "base/system_level.h"
#include "cleaning/process_actions.h"
#include "platform/ipc.h"
#include "platform/process_snapshot.h"
#include "platform/registry.h"
#include "platform/services.h"
#include "platform/system_info.h"
#include "tests/support/other_user.h"

namespace vxtest {
namespace {

namespace fs = std::filesystem;
namespace pf = vx::platform;
namespace reg = vx::platform::registry;
using vx::cleaning::ProcAction;

void ensureApplication() {
    static int argc = 1;
    static char name[] = "cleaning_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// A renamed copy of the sleep program that others may run.
std::string napProgram(const std::string& name) {
    const std::string dir = Sandbox::current().makeDir("bin");
    const std::string path = dir + "/" + name;
    fs::copy_file("/bin/sleep", path, fs::copy_options::overwrite_existing);
    ::chmod(path.c_str(), 0755);
    letOthersReach(path);
    return path;
}

std::string exeOf(pid_t pid) {
    std::error_code ec;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
}

bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// Waits until the process runs the program (it has passed its exec).
bool runsProgram(pid_t pid, const std::string& program) {
    for (int i = 0; i < 500; ++i) {
        if (exeOf(pid) == program) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

pid_t startNap(const std::string& program) {
    const pid_t child = fork();
    if (child == 0) {
        execl(program.c_str(), program.c_str(), "300", static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

struct Reaped {
    pid_t pid;
    ~Reaped() { stopProcess(pid); }
};

// The ending signal of a child of ours, once it ended.
int endSignal(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

TEST(ProcAction, FileNameKillEndsTheUsersCopyAndNeverAnotherUsers) {
    VX_SKIP_UNLESS_ROOT();
    if (pf::invokingUserId() != geteuid()) GTEST_SKIP() << "runs for another invoking user";
    const std::string program = napProgram("vxnap-kill");
    const pid_t mine = startNap(program);
    Reaped reapMine{mine};
    const pid_t theirs = startAsUser(kNobody, [&] {
        execl(program.c_str(), program.c_str(), "300", static_cast<char*>(nullptr));
    });
    Reaped reapTheirs{theirs};
    ASSERT_TRUE(runsProgram(mine, program));
    ASSERT_TRUE(runsProgram(theirs, program));

    RecordedEngine simulated;
    simulated->SetReport(true);
    EXPECT_TRUE(ProcAction(*simulated, QStringLiteral("proc|kill|FILENAME|VXNAP-KILL")));
    EXPECT_EQ(simulated.logs, QStringList{QStringLiteral("Beende Prozess vxnap-kill")});
    EXPECT_TRUE(running(mine));
    EXPECT_TRUE(running(theirs));

    RecordedEngine e;
    EXPECT_TRUE(ProcAction(*e, QStringLiteral("proc|kill|filename|vxnap-kill"))) << e.errors.join('\n').toStdString();
    EXPECT_TRUE(e.anyTrace(QStringLiteral("Aktion Prozess: ProcessKill SUCCESS vxnap-kill")));
    EXPECT_EQ(endSignal(mine), SIGKILL);
    reapMine.pid = 0;
    EXPECT_TRUE(running(theirs));
}

TEST(ProcAction, FullPathAndFingerprintPickTheirProgram) {
    const std::string first = napProgram("vxnap-a");
    const std::string second = napProgram("vxnap-b");
    std::ofstream(second, std::ios::app) << "different tail";
    const pid_t a = startNap(first), b = startNap(second);
    Reaped ra{a}, rb{b};
    ASSERT_TRUE(runsProgram(a, first));
    ASSERT_TRUE(runsProgram(b, second));

    RecordedEngine e;
    EXPECT_TRUE(ProcAction(*e, QStringLiteral("proc|kill|FULLPATH|") + q(first)));
    EXPECT_EQ(endSignal(a), SIGKILL);
    ra.pid = 0;
    EXPECT_TRUE(running(b));

    QString print, error;
    vx::cleaning::GetFileFingerprint(q(second), print, error);
    ASSERT_TRUE(error.isEmpty());
    EXPECT_TRUE(ProcAction(*e, QStringLiteral("proc|kill|HASH|") + print.toUpper()));
    EXPECT_EQ(endSignal(b), SIGKILL);
    rb.pid = 0;
}

// The fingerprint is the one of the program a process runs. Whoever can write the folder a
// program was started from can put other bytes at its name afterwards: that neither saves the
// program the line seeks nor brings down another one in its place.
TEST(ProcAction, AFingerprintIsTakenFromTheRunningProgramNotItsName) {
    const std::string sought = napProgram("vxnap-sought");
    const std::string other = napProgram("vxnap-other");
    // Tails of their own: the fingerprint must name no other sleeping program of the machine.
    std::ofstream(sought, std::ios::app) << "sought tail " << ::getpid();
    std::ofstream(other, std::ios::app) << "other tail " << ::getpid();
    QString print, error;
    vx::cleaning::GetFileFingerprint(q(sought), print, error);
    ASSERT_TRUE(error.isEmpty());
    const pid_t a = startNap(sought), b = startNap(other);
    Reaped ra{a}, rb{b};
    ASSERT_TRUE(runsProgram(a, sought));
    ASSERT_TRUE(runsProgram(b, other));
    // Fresh files with each other's bytes replace the two names while both programs run.
    fs::copy_file(sought, other + ".new");
    fs::copy_file(other, sought + ".new");
    fs::rename(other + ".new", other);
    fs::rename(sought + ".new", sought);

    RecordedEngine e;
    EXPECT_TRUE(ProcAction(*e, QStringLiteral("proc|kill|HASH|") + print)) << e.errors.join('\n').toStdString();
    for (int i = 0; i < 500 && running(a); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(running(a));
    EXPECT_TRUE(running(b));
}

TEST(ProcAction, FieldsAndKindsThatCannotRun) {
    struct Row {
        const char* line;
        const char* error;
    } rows[] = {
        {"proc|kill", "Aktion Prozess: Fehler > zu wenige Parameter"},
        {"proc|kill|FILENAME", "Aktion Prozess: Fehler > zu wenige Parameter"},
        {"proc|kill|BYNAME|x", "Aktion Prozess: Fehler > unbekannter Erkennungstyp: BYNAME"},
        {"proc|start|x", "Aktion Prozess: Fehler > unbekannter Aktionstyp: proc|start|x"},
        {"proc", "Aktion Prozess: Fehler > zu wenige Parameter"},
    };
    for (const Row& row : rows) {
        RecordedEngine e;
        EXPECT_FALSE(ProcAction(*e, QString::fromUtf8(row.line))) << row.line;
        EXPECT_TRUE(e.anyError(QString::fromUtf8(row.error))) << row.line << ": " << e.errors.join('\n').toStdString();
    }
}

TEST(Fingerprint, HeadAndTailDigests) {
    for (const int size : {0, 100, 4096, 10000}) {
        std::string bytes(size_t(size), '\0');
        for (int i = 0; i < size; ++i) bytes[size_t(i)] = char(i * 7 + i / 251);
        const std::string path = Sandbox::current().writeFile("print/" + std::to_string(size), bytes);
        const std::string head = bytes.substr(0, 4096);
        const std::string tail = size > 4096 ? bytes.substr(bytes.size() - 4096) : bytes;
        QString h, t;
        vx::base::HashToHex(vx::base::HashAlgorithmSha1, head.data(), head.size(), h);
        vx::base::HashToHex(vx::base::HashAlgorithmSha1, tail.data(), tail.size(), t);
        QString print, error;
        vx::cleaning::GetFileFingerprint(q(path), print, error);
        EXPECT_TRUE(error.isEmpty()) << size;
        EXPECT_EQ(print, h + t) << size;
        EXPECT_EQ(print.size(), 80);
    }
    QString print, error;
    vx::cleaning::GetFileFingerprint(QStringLiteral("/nonexistent/x"), print, error);
    EXPECT_TRUE(print.isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(error.contains(QStringLiteral("   ")));  // one reason for both parts
}

TEST(StartProcess, CommandLinesRunAsWritten) {
    const std::string marker = Sandbox::current().tmpDir() + "/made by create";
    RecordedEngine e;
    // The quotes group the script and the file name with its blanks.
    EXPECT_TRUE(ProcAction(*e, QStringLiteral("proc|createandwait|/bin/sh -c \"echo \\\"$0\\\" > \\\"$1\\\"\" hi \"") +
                                   q(marker) + QStringLiteral("\"")))
        << e.errors.join('\n').toStdString();
    EXPECT_EQ(readFile(marker), "hi\n");
    EXPECT_FALSE(ProcAction(*e, QStringLiteral("proc|createandwait|sh -c \"exit 3\"")));
    EXPECT_TRUE(ProcAction(*e, QStringLiteral("proc|createandwait|sh -c \"exit 0\"")));
    EXPECT_FALSE(ProcAction(*e, QStringLiteral("proc|create|/nonexistent/program")));
    // Longer than the start buffer: refused whole, never cut to another command.
    const QString longLine = QStringLiteral("sh -c \"echo x > ") + q(marker) + QStringLiteral("\" ") +
                             QString(520, QLatin1Char('a'));
    EXPECT_FALSE(ProcAction(*e, QStringLiteral("proc|createandwait|") + longLine));
    EXPECT_TRUE(e.anyError(QStringLiteral("länger als 512")));
    EXPECT_EQ(readFile(marker), "hi\n");
}

TEST(StartProcess, CancelEndsTheWaitAndTheProgramRunsOn) {
    ensureApplication();
    const std::string program = napProgram("vxnap-wait");
    RecordedEngine e;
    bool cancel = false;
    e->OnBeforeAction = [&](const QString&, vx::cleaning::TActionTyp) { return cancel; };
    QTimer::singleShot(200, [&] { cancel = true; });
    EXPECT_FALSE(ProcAction(*e, QStringLiteral("proc|createandwait|") + q(program) + QStringLiteral(" 300")));
    EXPECT_TRUE(e.logs.contains(QStringLiteral("Abbruch durch Nutzer")));
    std::vector<pf::ProcessEntry> list;
    ASSERT_TRUE(pf::userProcessSnapshot(list));
    pid_t left = 0;
    for (const auto& p : list)
        if (p.path == program) left = p.pid;
    ASSERT_GT(left, 0);
    EXPECT_TRUE(running(left));
    kill(left, SIGKILL);
}

TEST(StartProcess, WindowsCommandLineRules) {
    struct Row {
        const char* line;
        std::vector<std::string> args;
    } rows[] = {
        {R"(C:\Tools\x.exe /s "a b" c)", {R"(C:\Tools\x.exe)", "/s", "a b", "c"}},
        {R"("C:\Program Files\x.exe" -q)", {R"(C:\Program Files\x.exe)", "-q"}},
        {R"(x a\\b "c\"d" e\\\"f "g\\" h)", {"x", R"(a\\b)", R"(c"d)", R"(e\"f)", R"(g\)", "h"}},
        {R"(x "a""b" "")", {"x", R"(a"b)", ""}},
        {"  x\t y  ", {"x", "y"}},
        {"", {}},
    };
    for (const Row& row : rows) EXPECT_EQ(pf::splitWindowsCommandLine(row.line), row.args) << row.line;
}

// Services: units the suite did not install cannot be deleted, as on systemd; "locked" refuses
// every change of its start type.
struct ForeignUnits : pf::TestServiceManager {
    uint32_t deleteService(const std::string& keyName) override {
        calls.push_back("delete " + keyName);
        return find(keyName) ? pf::svc::ERROR_NOT_SUPPORTED : pf::svc::ERROR_SERVICE_DOES_NOT_EXIST;
    }
    uint32_t changeConfig(const std::string& keyName, const pf::ServiceConfigChange& c) override {
        if (keyName == "locked") return pf::svc::ERROR_ACCESS_DENIED;
        return TestServiceManager::changeConfig(keyName, c);
    }
};

struct ServiceFixture : ::testing::Test {
    std::shared_ptr<ForeignUnits> manager = std::make_shared<ForeignUnits>();
    void SetUp() override {
        pf::setAdministratorForTesting(true);
        vx::base::ResetSystemLevelForTesting();
        auto unit = [](uint32_t startType, uint32_t state) {
            pf::TestServiceManager::Service s;
            s.config.startType = startType;
            s.status.currentState = state;
            return s;
        };
        manager->add("manual", unit(pf::svc::DEMAND_START, pf::svc::STOPPED));
        manager->add("masked", unit(pf::svc::DISABLED, pf::svc::STOPPED));
        manager->add("running", unit(pf::svc::AUTO_START, pf::svc::RUNNING));
        manager->add("locked", unit(pf::svc::AUTO_START, pf::svc::STOPPED));
        pf::setServiceManager(manager);
    }
    void TearDown() override {
        pf::setServiceManager(nullptr);
        pf::setAdministratorForTesting(std::nullopt);
        vx::base::ResetSystemLevelForTesting();
    }
    std::vector<std::string> changes() const {
        std::vector<std::string> out;
        for (const auto& c : manager->calls)
            if (c.rfind("change", 0) == 0 || c.rfind("start", 0) == 0 || c.rfind("control", 0) == 0 ||
                c.rfind("delete", 0) == 0)
                out.push_back(c);
        return out;
    }
};

TEST_F(ServiceFixture, ActivateDeactivateAndDelete) {
    RecordedEngine e;
    EXPECT_FALSE(e->ExecuteActionLine(QStringLiteral("serv|activate|manual"), nullptr));
    EXPECT_TRUE(e.anyError(QStringLiteral("Aktion Service: Service not activated manual")));
    EXPECT_TRUE(changes().empty());

    EXPECT_TRUE(e->ExecuteActionLine(QStringLiteral("serv|ACTIVATE|masked"), nullptr));
    EXPECT_EQ(changes(), (std::vector<std::string>{"change masked start=2", "start masked"}));
    manager->calls.clear();

    EXPECT_TRUE(e->ExecuteActionLine(QStringLiteral("serv|deactivate|running"), nullptr));
    EXPECT_EQ(changes(), (std::vector<std::string>{"control running 1", "change running start=4"}));
    EXPECT_EQ(manager->find("running")->config.startType, pf::svc::DISABLED);
    manager->calls.clear();

    manager->find("running")->status.currentState = pf::svc::RUNNING;
    EXPECT_TRUE(e->ExecuteActionLine(QStringLiteral("serv|delete|running"), nullptr));
    EXPECT_EQ(changes(), (std::vector<std::string>{"control running 1", "delete running", "change running start=4"}));
    EXPECT_TRUE(e.anyTrace(QStringLiteral("Aktion Service: Service deleted running")));
}

TEST_F(ServiceFixture, FailuresAreFailuresAndReportChangesNothing) {
    RecordedEngine e;
    // A start type that cannot be changed is no deactivated service.
    EXPECT_FALSE(e->ExecuteActionLine(QStringLiteral("serv|deactivate|locked"), nullptr));
    EXPECT_TRUE(e.anyError(QStringLiteral("Aktion Service: Service not deactivated locked")));
    EXPECT_FALSE(e->ExecuteActionLine(QStringLiteral("serv|delete|nosuch"), nullptr));
    EXPECT_TRUE(e.logs.contains(QStringLiteral("Aktion Service: Dienst nicht installiert")));
    EXPECT_FALSE(e->ExecuteActionLine(QStringLiteral("serv|delete"), nullptr));
    EXPECT_TRUE(e.anyError(QStringLiteral("Aktion Service: Fehler > zu wenige Parameter")));
    manager->calls.clear();

    RecordedEngine simulated;
    simulated->SetReport(true);
    for (const char* line : {"serv|delete|running", "serv|deactivate|running", "serv|activate|masked"})
        EXPECT_TRUE(simulated->ExecuteActionLine(QString::fromUtf8(line), nullptr)) << line;
    EXPECT_TRUE(simulated.logs.contains(QStringLiteral("Lösche Service running")));
    EXPECT_TRUE(changes().empty());

    pf::setAdministratorForTesting(false);
    vx::base::ResetSystemLevelForTesting();
    EXPECT_FALSE(e->ExecuteActionLine(QStringLiteral("serv|delete|running"), nullptr));
    EXPECT_TRUE(e.anyError(QStringLiteral("Admin Privilegies required")));
}

// The provider catalog: entry k names provK.dll, one entry has no provider value, one has one of
// another type, which the list cannot read.
struct CatalogFixture : ::testing::Test {
    void SetUp() override {
        pf::setAdministratorForTesting(true);
        vx::base::ResetSystemLevelForTesting();
    }
    void TearDown() override {
        pf::setAdministratorForTesting(std::nullopt);
        vx::base::ResetSystemLevelForTesting();
    }
    static void build(int entries, int withoutValue, int unreadable) {
        reg::Key parent, catalog;
        ASSERT_EQ(reg::createKey(reg::HKEY_LOCAL_MACHINE, vx::cleaning::LSPParentKey, reg::KEY_ALL_ACCESS, parent), 0);
        ASSERT_EQ(reg::setDword(parent, "Num_Catalog_Entries", uint32_t(entries)), 0);
        ASSERT_EQ(reg::createKey(reg::HKEY_LOCAL_MACHINE, vx::cleaning::LSPCatalogKey, reg::KEY_ALL_ACCESS, catalog), 0);
        for (int k = 1; k <= entries; ++k) {
            reg::Key entry;
            ASSERT_EQ(reg::createKey(catalog, vx::cleaning::CatalogEntryName(k).toStdString(), reg::KEY_ALL_ACCESS, entry), 0);
            const std::string provider = "%SystemRoot%\\system32\\prov" + std::to_string(k) + ".dll";
            std::vector<uint8_t> packed(provider.begin(), provider.end());
            packed.insert(packed.end(), {0, 0x11, 0x22, 0});
            if (k == unreadable)
                reg::setString(entry, "PackedCatalogItem", provider);
            else if (k != withoutValue)
                reg::setValue(entry, "PackedCatalogItem", reg::REG_BINARY, packed);
            reg::setDword(entry, "Marker", uint32_t(k));
        }
    }
    // The marker of each entry, in order, and the stored count.
    static std::vector<uint32_t> markers(uint32_t* count = nullptr) {
        std::vector<uint32_t> out;
        reg::Key catalog, parent;
        if (reg::openKey(reg::HKEY_LOCAL_MACHINE, vx::cleaning::LSPCatalogKey, reg::KEY_READ, catalog) != 0) return out;
        std::vector<std::string> names;
        reg::subKeyNames(catalog, names);
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(names[i], vx::cleaning::CatalogEntryName(int(i) + 1).toStdString());
            reg::Key entry;
            uint32_t marker = 0;
            reg::openKey(catalog, names[i], reg::KEY_READ, entry);
            reg::getDword(entry, "Marker", marker);
            out.push_back(marker);
        }
        if (count && reg::openKey(reg::HKEY_LOCAL_MACHINE, vx::cleaning::LSPParentKey, reg::KEY_READ, parent) == 0)
            reg::getDword(parent, "Num_Catalog_Entries", *count);
        return out;
    }
};

TEST_F(CatalogFixture, RemovedEntryClosesUpAndCountFollows) {
    build(5, 2, 0);
    RecordedEngine e;
    EXPECT_EQ(vx::cleaning::CatalogEntryName(1), QStringLiteral("000000000001"));
    EXPECT_TRUE(e->ExecuteActionLine(QStringLiteral("lsp|kill|FILENAME|PROV3.dll"), nullptr))
        << e.errors.join('\n').toStdString();
    uint32_t count = 0;
    EXPECT_EQ(markers(&count), (std::vector<uint32_t>{1, 2, 4, 5}));
    EXPECT_EQ(count, 4u);
    EXPECT_TRUE(e.anyTrace(QStringLiteral("LSPAction: LSP successfully removed PROV3.dll")));

    EXPECT_TRUE(e->ExecuteActionLine(QStringLiteral("lsp|kill|FULLPATH|") + vx::base::ExpandEnvStr(QStringLiteral("%SystemRoot%\\system32\\prov1.dll")), nullptr));
    EXPECT_EQ(markers(&count), (std::vector<uint32_t>{2, 4, 5}));
    EXPECT_EQ(count, 3u);
}

TEST_F(CatalogFixture, EntriesKeepTheirOwnNames) {
    // Entry 2 has no provider value, entry 3 one the list cannot read: the provider of entry 4
    // is what goes, not the one at its position in the list.
    build(5, 2, 3);
    RecordedEngine e;
    QList<vx::cleaning::TLSPEntry> list;
    EXPECT_TRUE(vx::cleaning::GetLSPDLLList(*e, list));
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[1].Path, QStringLiteral("uns"));
    EXPECT_EQ(list[2].KeyName, QStringLiteral("000000000004"));
    EXPECT_TRUE(e->ExecuteActionLine(QStringLiteral("lsp|kill|FILENAME|prov4.dll"), nullptr));
    EXPECT_EQ(markers(), (std::vector<uint32_t>{1, 2, 3, 5}));
}

TEST_F(CatalogFixture, NoMatchIsAFailureAndReportChangesNothing) {
    build(3, 0, 0);
    RecordedEngine e;
    EXPECT_FALSE(e->ExecuteActionLine(QStringLiteral("lsp|kill|FILENAME|x.dll"), nullptr));
    EXPECT_TRUE(e.anyError(QStringLiteral("LSP-Aktion: Fehler > LSP nicht entfernt: x.dll")));
    RecordedEngine simulated;
    simulated->SetReport(true);
    EXPECT_TRUE(simulated->ExecuteActionLine(QStringLiteral("lsp|kill|FILENAME|prov1.dll"), nullptr));
    EXPECT_TRUE(simulated.logs.contains(QStringLiteral("Lösche Layered Service Provider")));
    EXPECT_EQ(markers(), (std::vector<uint32_t>{1, 2, 3}));
}

}  // namespace
}  // namespace vxtest
