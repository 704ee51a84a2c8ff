// The simulation bar for the lines that act on running software, INI files, libraries and
// Chrome's settings: with Report every line answers, and nothing is changed, started, loaded,
// signalled or asked of the service manager, and the write seam is never even asked.
#include "tests/cleaning/cleaning_fixture.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "base/system_level.h"
#include "cleaning/process_actions.h"
#include "platform/registry.h"
#include "platform/services.h"
#include "platform/system_info.h"

namespace vxtest {
namespace {

namespace fs = std::filesystem;
namespace pf = vx::platform;
namespace reg = vx::platform::registry;

std::string stateOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "missing";
    return std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + " " + readFile(path);
}

TEST(SimulateBar, RunningSoftwareLinesChangeNothing) {
    const Sandbox& s = Sandbox::current();
    pf::setAdministratorForTesting(true);
    vx::base::ResetSystemLevelForTesting();
    auto manager = std::make_shared<pf::TestServiceManager>();
    pf::TestServiceManager::Service unit;
    unit.config.startType = pf::svc::AUTO_START;
    unit.status.currentState = pf::svc::RUNNING;
    manager->add("vxunit", unit);
    unit.config.startType = pf::svc::DISABLED;
    unit.status.currentState = pf::svc::STOPPED;
    manager->add("vxmasked", unit);
    pf::setServiceManager(manager);
    struct Restore {
        ~Restore() {
            pf::setServiceManager(nullptr);
            pf::setAdministratorForTesting(std::nullopt);
            vx::base::ResetSystemLevelForTesting();
        }
    } restore;

    // A running program, files of every kind the lines touch, a provider catalog.
    const std::string program = s.makeDir("bin") + "/vxnap-bar";
    fs::copy_file("/bin/sleep", program);
    const pid_t child = fork();
    if (child == 0) {
        execl(program.c_str(), program.c_str(), "300", static_cast<char*>(nullptr));
        _exit(127);
    }
    struct Reap {
        pid_t pid;
        ~Reap() {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } reap{child};
    const std::string marker = s.tmpDir() + "/started";
    const std::string ini = s.writeFile("bar/App.ini", "[Recent]\r\nFile1=a\r\n");
    const std::string library = s.writeFile("bar/lib.so", "not loaded");
    const std::string chrome = s.configHome() + "/google-chrome";
    fs::create_directories(chrome + "/Default");
    std::ofstream(chrome + "/Local State") << R"({"user_experience_metrics":{"client_id":"x","client_id_":""}})";
    std::ofstream(chrome + "/Default/Preferences") << R"({"Search":{"suggest_enabled":true}})";
    reg::Key catalog, entry;
    ASSERT_EQ(reg::createKey(reg::HKEY_LOCAL_MACHINE, vx::cleaning::LSPCatalogKey, reg::KEY_ALL_ACCESS, catalog), 0);
    ASSERT_EQ(reg::createKey(catalog, "000000000001", reg::KEY_ALL_ACCESS, entry), 0);
    const std::string provider = "C:\\prov.dll";
    reg::setValue(entry, "PackedCatalogItem", reg::REG_BINARY,
                  std::vector<uint8_t>(provider.begin(), provider.end() + 1));
    for (int i = 0; i < 500 && fs::read_symlink("/proc/" + std::to_string(child) + "/exe").string() != program; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    const QStringList lines = {
        QStringLiteral("proc|kill|FILENAME|vxnap-bar"),
        QStringLiteral("proc|kill|FULLPATH|") + q(program),
        QStringLiteral("proc|create|/usr/bin/touch ") + q(marker),
        QStringLiteral("proc|createandwait|/usr/bin/touch ") + q(marker),
        QStringLiteral("serv|deactivate|vxunit"),
        QStringLiteral("serv|delete|vxunit"),
        QStringLiteral("serv|activate|vxmasked"),
        QStringLiteral("lsp|kill|FILENAME|prov.dll"),
        QStringLiteral("ini|delsection|") + q(ini) + QStringLiteral("|Recent"),
        QStringLiteral("ini|delvalue|") + q(ini) + QStringLiteral("|Recent|File*"),
        QStringLiteral("ini|setvalue|") + q(ini) + QStringLiteral("|Recent|New|s|x"),
        QStringLiteral("com|register|") + q(library),
        QStringLiteral("com|unregister|") + q(library),
        QStringLiteral("wait|0"),
        QStringLiteral("intern_1"), QStringLiteral("intern_2"), QStringLiteral("intern_3"),
        QStringLiteral("intern_4"), QStringLiteral("intern_5"), QStringLiteral("intern_6"),
        QStringLiteral("intern_7"), QStringLiteral("intern_8"),
    };
    const std::vector<std::string> files = {ini, library, chrome + "/Local State",
                                            chrome + "/Local State.tmp", chrome + "/Default/Preferences", marker};
    std::vector<std::string> before;
    for (const auto& f : files) before.push_back(stateOf(f));
    manager->calls.clear();

    RecordedEngine e;
    int attempts = 0;
    e->Writes().SetObserver([&](vx::cleaning::TWriteKind, const QString&, bool) { ++attempts; });
    e->SetReport(true);
    for (const QString& line : lines)
        EXPECT_TRUE(e->ExecuteActionLine(line, nullptr)) << line.toStdString() << e.errors.join('\n').toStdString();

    EXPECT_EQ(attempts, 0);
    EXPECT_TRUE(e.errors.isEmpty()) << e.errors.join('\n').toStdString();
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(stateOf(files[i]), before[i]) << files[i];
    for (const auto& call : manager->calls)
        EXPECT_TRUE(call.rfind("connect", 0) == 0 || call.rfind("open", 0) == 0) << call;
    EXPECT_TRUE(reg::keyExists(catalog, "000000000001"));
    EXPECT_EQ(readFile("/proc/self/maps").find("lib.so"), std::string::npos);
    EXPECT_EQ(kill(child, 0), 0);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0);  // still running
}

}  // namespace
}  // namespace vxtest
