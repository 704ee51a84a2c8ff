// The simulation bar: plug-ins with lines of every kind run with Report ("Simulieren") and in
// collection mode over a test home leave every byte, mode, time, registry value and process as
// it was, and no handler even asked the write seam for a change. Each action kind that is built
// extends the home and the plug-in here.
#include "tests/cleaning/cleaning_fixture.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/registry.h"

namespace vxtest {
namespace {

namespace fs = std::filesystem;
namespace reg = vx::platform::registry;

// Every entry below the sandbox (the registry's files aside: their values are compared) with
// kind, mode, owner, size, modification and change times and contents or link target.
std::map<std::string, std::string> fileState(const Sandbox& s) {
    std::map<std::string, std::string> state;
    for (auto it = fs::recursive_directory_iterator(s.root()); it != fs::recursive_directory_iterator(); ++it) {
        const std::string path = it->path().string();
        if (path.rfind(s.registryDir(), 0) == 0) {
            it.disable_recursion_pending();
            continue;
        }
        struct stat st{};
        if (::lstat(path.c_str(), &st) != 0) continue;
        std::ostringstream line;
        line << st.st_mode << ' ' << st.st_uid << ' ' << st.st_size << ' ' << st.st_mtim.tv_sec << '.'
             << st.st_mtim.tv_nsec << ' ' << st.st_ctim.tv_sec << '.' << st.st_ctim.tv_nsec << ' ';
        if (S_ISLNK(st.st_mode))
            line << fs::read_symlink(it->path()).string();
        else if (S_ISREG(st.st_mode))
            line << readFile(path);
        state[path] = line.str();
    }
    return state;
}

void dumpKey(const reg::Key& key, const std::string& path, std::map<std::string, std::string>& out) {
    std::vector<reg::ValueEntry> entries;
    reg::values(key, entries);
    for (const auto& v : entries)
        out[path + "|" + v.name] = std::to_string(v.type) + ":" + std::string(v.data.begin(), v.data.end());
    std::vector<std::string> names;
    reg::subKeyNames(key, names);
    for (const auto& name : names) {
        reg::Key sub;
        if (reg::openKey(key, name, reg::KEY_READ, sub) != 0) continue;
        out[path + "\\" + name] = "key";
        dumpKey(sub, path + "\\" + name, out);
    }
}

std::map<std::string, std::string> registryState() {
    std::map<std::string, std::string> state;
    reg::Key root;
    if (reg::openKey(reg::HKEY_CURRENT_USER, "", reg::KEY_READ, root) == 0) dumpKey(root, "HKCU", state);
    return state;
}

bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

TEST(ReportBar, SimulationAndCollectionChangeNothing) {
    const Sandbox& s = Sandbox::current();
    // The test home: plain files, a read-only one, links to a file and a folder outside, INI and
    // JSON files, registry values and a running program.
    const std::string home = s.home();
    const std::string outside = s.writeFile("outside/secret.txt", "outside bytes");
    const std::string tmpFile = home + "/docs/sub/b.tmp";
    fs::create_directories(home + "/docs/sub");
    std::ofstream(home + "/docs/a.txt") << "alpha";
    std::ofstream(tmpFile) << "temporary";
    ::chmod(tmpFile.c_str(), 0400);
    fs::create_symlink(outside, home + "/docs/link-to-secret.tmp");
    fs::create_directory_symlink(fs::path(outside).parent_path(), home + "/docs/outside-dir");
    const std::string ini = home + "/docs/App.ini";
    std::ofstream(ini) << "[Recent]\r\nFile1=a.txt\r\nFile2=b.txt\r\n";
    const std::string chrome = s.configHome() + "/google-chrome";
    fs::create_directories(chrome + "/Default");
    std::ofstream(chrome + "/Local State") << R"({"browser":{"last_redirect_origin":"x"}})";
    std::ofstream(chrome + "/Default/Preferences") << R"({"profile":{"exit_type":"Crashed"}})";
    setUserString(QStringLiteral("Software\\VxBar\\Recent"), QStringLiteral("Last1"), QStringLiteral("a.txt"));
    setUserDword(QStringLiteral("Software\\VxBar"), QStringLiteral("Count"), 3);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        _exit(127);
    }
    struct Reap {
        pid_t pid;
        ~Reap() {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } reap{child};

    const std::string docs = home + "/docs";
    const std::string plugin =
        "[1]\nName=Alle Arten\n"
        "Indicator1=" + docs + "\n"
        "Protect1=path|" + docs + "\\keep\n"
        "Action1=file|delete|" + docs + "\\*.tmp|++\n"
        "Action2=path|deletepath|" + docs + "\\sub|INCLUDEPATH\n"
        "Action3=reg|delkey|HKEY_CURRENT_USER\\Software\\VxBar\\Recent\n"
        "Action4=reg|delvalue|HKEY_CURRENT_USER\\Software\\VxBar|Count\n"
        "Action5=regex|export|HKEY_CURRENT_USER\\Software\\VxBar|" + docs + "\\bar.reg\n"
        "Action6=proc|kill|FILENAME|sleep\n"
        "Action7=serv|stop|cron\n"
        "Action8=ini|delsection|" + ini + "|Recent\n"
        "Action9=ras|delete\n"
        "Action10=com|unregister|" + docs + "\\x.so\n"
        "Action11=lsp|remove|x\n"
        "Action12=wait|1\n"
        "Action13=intern_1\n"
        "Action14=intern|SAGE_3\n"
        "Action15=unknown|x\n"
        "AntiAction1=reg|setvalue|HKEY_CURRENT_USER\\Software\\VxBar|Count|n|9\n"
        "AntiAction2=file|rename|" + docs + "\\a.txt|" + docs + "\\z.txt\n";
    const QString file = writePlugin("bar.sig", plugin);

    const auto filesBefore = fileState(s);
    const auto registryBefore = registryState();
    ASSERT_TRUE(running(child));

    int attempts = 0;
    for (const bool collection : {false, true}) {
        RecordedEngine e;
        e->Writes().SetObserver([&](vx::cleaning::TWriteKind, const QString&, bool) { ++attempts; });
        int internCalls = 0;
        e->OnDoInternAction = [&](const QString&, bool justReport) {
            ++internCalls;
            EXPECT_TRUE(justReport);
            return true;
        };
        int code = 0;
        vx::cleaning::TPActionInfo item = e->ReadActionInfo(code, file, QStringLiteral("1"));
        ASSERT_TRUE(item) << e.errors.join('\n').toStdString();
        e->SetReport(true);
        e->SetCollectionMode(collection);
        e->ParseActionItem(item, false);
        e->ParseActionItem(item, true);
        EXPECT_EQ(e->CollectedSize(), 0);
        vx::cleaning::DisposeActionInfo(item);
    }
    EXPECT_EQ(attempts, 0);
    EXPECT_EQ(fileState(s), filesBefore);
    EXPECT_EQ(registryState(), registryBefore);
    EXPECT_TRUE(running(child));
}

}  // namespace
}  // namespace vxtest
