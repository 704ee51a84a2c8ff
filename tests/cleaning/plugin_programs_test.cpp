// The shipped plug-ins against the real programs: each program writes its own traces in a scripted
// session on a terminal (or on a display of its own), the plug-in runs through the engine as the
// user, the traces are gone, every other byte of the home stays, and the program starts again on
// what is left.
#include "tests/cleaning/cleaning_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "tests/support/command.h"
#include "tests/support/other_user.h"
#include "tests/support/virtual_display.h"

namespace vxtest {
namespace {

namespace fs = std::filesystem;
using vx::cleaning::TPActionInfo;
using Clock = std::chrono::steady_clock;

std::string shippedFolder() {
    const char* source = std::getenv("VX_SOURCE_DIR");
    return std::string(source ? source : ".") + "/resources/Plugins";
}

// The home the programs and the plug-ins work in: the user's own, as a user meets it. As root it
// belongs to "nobody", who runs both (one program refuses to run as root at all).
struct UserHome {
    bool other = isRoot();
    std::string home, tmp;
    UserHome() {
        home = Sandbox::current().makeDir("anna");
        tmp = Sandbox::current().makeDir("anna-tmp");
        // The folders a desktop account has from its first login.
        for (const char* sub : {".config", ".cache", ".local", ".local/share", ".local/state"})
            ::mkdir((home + "/" + sub).c_str(), 0700);
        if (other) {
            for (const char* sub : {"", "/.config", "/.cache", "/.local", "/.local/share", "/.local/state"})
                EXPECT_EQ(::chown((home + sub).c_str(), kNobody, kNobody), 0);
            EXPECT_EQ(::chown(tmp.c_str(), kNobody, kNobody), 0);
            EXPECT_TRUE(letOthersReach(home));
        }
    }
    // The environment of a session: the XDG folders below this home.
    void enter() const {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
        setenv("TERM", "vt100", 1);
        setenv("TMPDIR", tmp.c_str(), 1);
        // No bus of the machine is reached: both addresses lead nowhere.
        const std::string noBus = "unix:path=" + tmp + "/no-bus";
        setenv("DBUS_SYSTEM_BUS_ADDRESS", noBus.c_str(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", noBus.c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");  // the sandbox's belongs to root
    }
    // A file of the user's, written as the user.
    void put(const std::string& rel, const std::string& text) const {
        const std::string path = home + "/" + rel;
        const auto write = [&] {
            fs::create_directories(fs::path(path).parent_path());
            std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
            return std::string(fs::exists(path) ? "ok" : "failed");
        };
        if (!other) {
            write();
            return;
        }
        const OtherUserRun run = runAsUser(kNobody, write);
        EXPECT_EQ(run.output, "ok") << path;
    }
};

struct Step {
    int waitMs;
    std::string keys;
    // Instead of keys: what the test does to the running program (its process id).
    std::function<void(pid_t)> act = {};
};

struct Session {
    int status = -1;  // the wait status; -1 when it had to be killed
    std::string output;
};

// Runs argv on a terminal of its own in the user's home, types the steps, and waits for it to
// end (killed after the time given).
Session onTerminal(const UserHome& user, const std::vector<std::string>& argv, const std::vector<Step>& steps,
                   const std::map<std::string, std::string>& env = {}, int limitMs = 20000) {
    Session s;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return s;
    if (pid == 0) {
        if (user.other) becomeUserOrExit(kNobody);
        user.enter();
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        if (::chdir(user.home.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        _exit(127);
    }
    const auto drain = [&](int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                char buf[4096];
                const ssize_t n = ::read(master, buf, sizeof buf);
                if (n <= 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    continue;
                }
                s.output.append(buf, size_t(n));
            }
        }
    };
    for (const Step& step : steps) {
        drain(step.waitMs);
        if (step.act)
            step.act(pid);
        else
            (void)!::write(master, step.keys.data(), step.keys.size());
    }
    const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            status = -1;
            break;
        }
        drain(50);
    }
    s.status = status;
    ::close(master);
    return s;
}

// Every file below the home with its bytes, mode and owner.
std::map<std::string, std::string> snapshot(const std::string& top) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(top, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        // A pipe or socket a program left is named only: reading it would wait for a writer.
        out[it->path().string()] = std::to_string(st.st_mode) + ":" + std::to_string(st.st_uid) + ":" +
                                   (S_ISREG(st.st_mode) ? readFile(it->path().string()) : std::string());
    }
    return out;
}

// The items of a shipped plug-in file run for real as the user; the engine's error rows.
std::string runPlugin(const UserHome& user, const std::string& file, const std::vector<QString>& items) {
    const auto body = [&] {
        user.enter();
        RecordedEngine e;
        std::string failures;
        vx::cleaning::ReadPluginSections(*e, q(shippedFolder() + "/" + file), [&](TPActionInfo item) {
            if (std::find(items.begin(), items.end(), item->ActionName) != items.end() &&
                !e->ParseActionItem(item, false))
                failures += item->ActionName.toStdString() + " failed; ";
            vx::cleaning::DisposeActionInfo(item);
            return true;
        });
        return failures + e.errors.join('\n').toStdString();
    };
    if (!user.other) return body();
    const OtherUserRun run = runAsUser(kNobody, body);
    return run.ran ? run.output : "the user's run did not finish";
}

// A second of silence as a WAV file.
std::string silence() {
    std::string wav = "RIFF";
    const auto u32 = [&](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t data = 8000 * 2;
    u32(36 + data);
    wav += "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(8000), u32(16000), u16(2), u16(16);
    wav += "data";
    u32(data);
    wav.append(data, '\0');
    return wav;
}

struct Program {
    const char* name;       // the program's command
    const char* plugin;     // its plug-in file
    std::vector<QString> items;
    std::vector<std::pair<std::string, std::string>> files;  // what the user has before (kept)
    std::vector<std::string> argv;
    std::vector<Step> steps;
    std::map<std::string, std::string> env;
    std::string trace;   // the file the session leaves, relative to the home
    std::string secret;  // what the user typed, found in the trace
    std::vector<std::string> again;  // the program once more, on what is left
    std::vector<Step> againSteps;
    std::string againShows;  // in its output: it read the kept settings
};

const std::vector<Program>& programs() {
    static const std::vector<Program> table = {
        {"bash", "Bash.sig", {"Bash: Befehlsverlauf"}, {{".bashrc", "HISTSIZE=500\necho bashrc-gelesen\n"}},
         {"bash", "-i"}, {{600, "echo geheim-bash\n"}, {300, "exit\n"}}, {}, ".bash_history", "geheim-bash",
         {"bash", "-i"}, {{600, "exit\n"}}, "bashrc-gelesen"},
        {"zsh", "Zsh.sig", {"Zsh: Befehlsverlauf"},
         {{".zshrc", "HISTFILE=~/.zsh_history\nSAVEHIST=100\nHISTSIZE=100\necho zshrc-gelesen\n"}},
         {"zsh", "-i"}, {{800, "echo geheim-zsh\n"}, {300, "exit\n"}}, {}, ".zsh_history", "geheim-zsh",
         {"zsh", "-i"}, {{800, "exit\n"}}, "zshrc-gelesen"},
        // The first start would build completions in the background; a set-up account has done so.
        {"fish", "Fish.sig", {"Fish: Befehlsverlauf"},
         {{".config/fish/config.fish", "echo fish-gelesen\n"},
          {".config/fish/fish_variables", "# This file contains fish universal variable definitions.\n"
                                          "# VERSION: 3.0\nSETUVAR __fish_initialized:9999\n"}},
         {"fish"}, {{1500, "echo geheim-fish\r"}, {800, "exit\r"}}, {}, ".local/share/fish/fish_history",
         "geheim-fish", {"fish"}, {{1500, "exit\r"}}, "fish-gelesen"},
        {"python3", "Python.sig", {"Python: Befehlsverlauf"}, {{".pythonrc.py", "print('pythonrc-gelesen')\n"}},
         {"python3"}, {{800, "print('geheim-py')\n"}, {300, "exit()\n"}}, {{"PYTHONSTARTUP", "~/.pythonrc.py"}},
         ".python_history", "geheim-py", {"python3"}, {{800, "exit()\n"}}, "pythonrc-gelesen"},
        // The shell of the database looks for its history in the passwd entry's home unless told.
        {"sqlite3", "SQLite.sig", {"SQLite: Befehlsverlauf"}, {{".sqliterc", ".print sqliterc-gelesen\n"}},
         {"sqlite3", "daten.db"},
         {{600, "create table t(x); insert into t values('behalten');\n"}, {300, "select 'geheim-sql';\n"},
          {300, ".quit\n"}},
         {{"SQLITE_HISTORY", "~/.sqlite_history"}}, ".sqlite_history", "geheim-sql", {"sqlite3", "daten.db"},
         {{600, "select x from t;\n"}, {300, ".quit\n"}}, "behalten"},
        {"less", "Less.sig", {"less: Suchverlauf"}, {{"zahlen.txt", "eins\nzwei\ngeheim-less\nvier\n"}},
         {"less", "zahlen.txt"}, {{600, "/geheim-less\n"}, {300, "q"}}, {}, ".local/share/lesshst", "geheim-less",
         {"less", "zahlen.txt"}, {{600, "q"}}, "eins"},
        {"vim", "Vim.sig", {"Vim: Verlauf und Marken (.viminfo)"},
         {{".vimrc", "set viminfo='20,<50,s10,h\n"}, {"notiz.txt", "zeile eins\nzeile geheim\n"}},
         {"vim", "notiz.txt"}, {{1000, "/geheim\n"}, {300, ":wq\n"}}, {}, ".viminfo", "geheim", {"vim", "notiz.txt"},
         {{1000, ":q\n"}}, "zeile eins"},
        {"mc", "MidnightCommander.sig", {"Midnight Commander: Verlauf"}, {{".config/mc/ini", "[Midnight-Commander]\nverbose=true\n"}},
         {"mc", "-u"}, {{2000, "echo geheim-mc\r"}, {1000, "\x1b[21~"}, {800, "\r"}}, {{"TERM", "xterm"}},
         ".local/share/mc/history",
         "geheim-mc", {"mc", "-u"}, {{2000, "\x1b[21~"}, {800, "\r"}}, ""},
        {"mpv", "Mpv.sig", {"mpv: Gemerkte Wiedergabepositionen"},
         {{".config/mpv/mpv.conf", "save-position-on-quit=yes\nterm-playing-msg=mpvconf-gelesen\n"},
          {"lied.wav", std::string()}},
         {"mpv", "--ao=null", "--vo=null", "--loop-file=inf", "lied.wav"}, {{2000, "q"}}, {},
         ".config/mpv/watch_later", "start=", {"mpv", "--ao=null", "--vo=null", "--length=0.2", "lied.wav"}, {},
         "mpvconf-gelesen"},
    };
    return table;
}

// The trace as the session left it: a file, or the files of a folder.
std::string traceText(const std::string& path) {
    if (!fs::is_directory(path)) return readFile(path);
    std::string all;
    for (const auto& e : fs::directory_iterator(path)) all += readFile(e.path().string());
    return all;
}

class PluginProgram : public ::testing::TestWithParam<size_t> {};

TEST_P(PluginProgram, ItsOwnTracesGoAndItStartsAgain) {
    const Program& p = programs()[GetParam()];
    if (!haveProgram(p.name)) FAIL() << p.name << " is not installed (./setup installs it)";
    const UserHome user;
    for (const auto& [rel, text] : p.files) user.put(rel, rel == "lied.wav" ? silence() : text);
    std::map<std::string, std::string> env;
    for (const auto& [name, value] : p.env) env[name] = value.rfind("~/", 0) == 0 ? user.home + value.substr(1) : value;
    const Session first = onTerminal(user, p.argv, p.steps, env);
    ASSERT_NE(first.status, -1) << "did not end: " << first.output;
    const std::string trace = user.home + "/" + p.trace;
    const std::string& found = trace;
    ASSERT_TRUE(fs::exists(found)) << "the session left no " << p.trace << "\n" << first.output;
    EXPECT_NE(traceText(found).find(p.secret), std::string::npos) << traceText(found);

    auto expected = snapshot(user.home);
    for (auto it = expected.begin(); it != expected.end();)
        it = it->first.rfind(found, 0) == 0 ? expected.erase(it) : std::next(it);
    EXPECT_EQ(runPlugin(user, p.plugin, p.items), "");
    EXPECT_FALSE(fs::exists(found) && !fs::is_directory(found)) << found;
    if (fs::is_directory(found)) {
        EXPECT_TRUE(fs::is_empty(found)) << found;
    }
    EXPECT_TRUE(snapshot(user.home) == expected) << "another file changed";

    const Session again = onTerminal(user, p.again, p.againSteps, env);
    EXPECT_TRUE(WIFEXITED(again.status) && WEXITSTATUS(again.status) == 0) << again.output;
    EXPECT_NE(again.output.find(p.againShows), std::string::npos) << again.output;
}

INSTANTIATE_TEST_SUITE_P(Real, PluginProgram, ::testing::Range(size_t(0), programs().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(programs()[info.param].name) == "python3" ? std::string("python")
                                                                                       : programs()[info.param].name;
                         });

// The leftovers' Vim swap files: the one a running Vim holds stays, the one a killed Vim left goes,
// and the edited file is untouched either way.
TEST(PluginPrograms, OnlySwapFilesOfEndedVimSessionsGo) {
    if (!haveProgram("vim")) FAIL() << "vim is not installed (./setup installs it)";
    const UserHome user;
    user.put("Dokumente/notiz.txt", "zeile eins\n");
    const std::string swap = user.home + "/Dokumente/.notiz.txt.swp";
    const QString item = QStringLiteral("Reste: Vim-Auslagerungsdateien beendeter Sitzungen");
    std::string whileRunning = "not asked";
    const auto cleanWhileRunning = [&](pid_t) {
        whileRunning = runPlugin(user, "Reste.sig", {item});
        whileRunning += fs::exists(swap) ? "" : "swap file taken from the running session";
    };
    const std::vector<std::string> argv = {"vim", "Dokumente/notiz.txt"};
    const Session running = onTerminal(user, argv, {{1500, "", cleanWhileRunning}, {300, ":q!\n"}});
    // Kept with its row: the file is in use.
    EXPECT_NE(whileRunning.find("blockiert"), std::string::npos) << whileRunning;
    EXPECT_EQ(whileRunning.find("taken"), std::string::npos) << whileRunning;
    EXPECT_TRUE(WIFEXITED(running.status)) << running.output;

    const Session killed = onTerminal(user, argv, {{1500, "", [](pid_t pid) { ::kill(pid, SIGKILL); }}});
    ASSERT_TRUE(fs::exists(swap)) << "a killed Vim leaves its swap file";
    EXPECT_EQ(runPlugin(user, "Reste.sig", {item}), "");
    EXPECT_FALSE(fs::exists(swap));
    EXPECT_EQ(readFile(user.home + "/Dokumente/notiz.txt"), "zeile eins\n");
}

// The programs of the desktop, as the user runs them on a display of their own (VLC refuses to run
// as root, so the user is another than the test's).
class DesktopPrograms : public ::testing::Test {
protected:
    void SetUp() override {
        if (!isRoot()) GTEST_SKIP() << "the programs run as another user, which needs root";
        if (!display.ok()) GTEST_SKIP() << "no display: " << display.why();
    }
    std::map<std::string, std::string> env() const { return {{"DISPLAY", display.display()}}; }
    VirtualDisplay display;
};

// Ends the program's window through the desktop, as the user would close it.
std::function<void(pid_t)> closeWindow(const VirtualDisplay& display, const std::string& windowClass,
                                       const std::string& keys) {
    return [&display, windowClass, keys](pid_t) {
        const CommandResult found = display.run({"xdotool", "search", "--sync", "--onlyvisible", "--class", windowClass});
        std::istringstream ids(found.output);
        for (std::string id; std::getline(ids, id);)
            if (!id.empty()) display.run({"xdotool", "windowactivate", "--sync", id, "key", "--clearmodifiers", keys});
    };
}

// The lines of a text that none of the patterns finds.
std::string without(const std::string& text, const std::vector<std::string>& starts) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(at, end - at);
        bool drop = false;
        for (const std::string& s : starts) drop |= line.rfind(s, 0) == 0;
        if (!drop) out += line;
        at = end;
    }
    return out;
}

// VLC's list of recent media goes out of its interface settings; the window's size and place,
// every other setting and its media library stay, and VLC plays again on them.
TEST_F(DesktopPrograms, VlcForgetsItsRecentMediaAndKeepsItsSettings) {
    if (!haveProgram("vlc")) FAIL() << "vlc is not installed (./setup installs it)";
    const UserHome user;
    user.put("Musik/lied.wav", silence());
    user.put(".config/vlc/vlcrc", "[qt]\nqt-privacy-ask=0\n");
    const std::vector<std::string> argv = {"vlc", "-I", "qt", "--play-and-exit", "--aout=dummy", "--no-dbus",
                                           user.home + "/Musik/lied.wav"};
    const Session first = onTerminal(user, argv, {}, env(), 30000);
    ASSERT_TRUE(WIFEXITED(first.status)) << first.output;
    const std::string conf = user.home + "/.config/vlc/vlc-qt-interface.conf";
    const std::string before = readFile(conf);
    ASSERT_NE(before.find("lied.wav"), std::string::npos) << before;

    auto expected = snapshot(user.home);
    EXPECT_EQ(runPlugin(user, "VLC.sig", {"VLC: Zuletzt gespielte Medien"}), "");
    const std::string after = readFile(conf);
    EXPECT_EQ(after.find("lied.wav"), std::string::npos) << after;
    EXPECT_EQ(after, without(before, {"list=", "times=", "filedialog-path=", "netMRL="}));
    expected.erase(conf);
    auto now = snapshot(user.home);
    now.erase(conf);
    EXPECT_TRUE(now == expected) << "another file changed";
    struct stat st {};
    ASSERT_EQ(::stat(conf.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, user.other ? kNobody : ::getuid()) << "still the user's own file";

    const Session again = onTerminal(user, argv, {}, env(), 30000);
    EXPECT_TRUE(WIFEXITED(again.status) && WEXITSTATUS(again.status) == 0) << again.output;
    EXPECT_NE(readFile(conf).find("lied.wav"), std::string::npos) << "VLC writes its settings again";
}

// gedit's document positions and the desktop's list of recent files go; the document, gedit's
// settings and the rest of the home stay, and gedit opens the document again.
TEST_F(DesktopPrograms, GeditAndTheRecentListForgetTheDocument) {
    if (!haveProgram("gedit")) FAIL() << "gedit is not installed (./setup installs it)";
    const UserHome user;
    user.put("Dokumente/brief.txt", "Sehr geehrte Damen und Herren,\n");
    const std::vector<std::string> argv = {"gedit", "--standalone", user.home + "/Dokumente/brief.txt"};
    const Session first = onTerminal(user, argv, {{3000, "", closeWindow(display, "gedit", "ctrl+q")}}, env(), 30000);
    ASSERT_TRUE(WIFEXITED(first.status)) << first.output;
    const std::vector<std::string> traces = {user.home + "/.local/share/gedit/gedit-metadata.xml",
                                             user.home + "/.local/share/recently-used.xbel"};
    for (const std::string& t : traces) {
        ASSERT_TRUE(fs::exists(t)) << t << "\n" << first.output;
        EXPECT_NE(readFile(t).find("brief.txt"), std::string::npos) << t;
    }
    auto expected = snapshot(user.home);
    for (const std::string& t : traces) expected.erase(t);
    EXPECT_EQ(runPlugin(user, "Gedit.sig", {"gedit: Zuletzt geöffnete Dokumente"}), "");
    EXPECT_EQ(runPlugin(user, "UserAssist.sig", {"User Assist Daten"}), "");
    EXPECT_TRUE(snapshot(user.home) == expected) << "the traces are gone and nothing else changed";

    const Session again = onTerminal(user, argv, {{3000, "", closeWindow(display, "gedit", "ctrl+q")}}, env(), 30000);
    EXPECT_TRUE(WIFEXITED(again.status) && WEXITSTATUS(again.status) == 0) << again.output;
}

// Thunderbird without a display: its cache and cookies go, its profile (settings, address book,
// mail folders) stays byte for byte, and it starts again on that same profile.
TEST_F(DesktopPrograms, ThunderbirdLosesCacheAndCookiesAndKeepsItsProfile) {
    if (!haveProgram("thunderbird")) FAIL() << "thunderbird is not installed (./setup installs it)";
    const UserHome user;
    const auto profileFile = [&](const std::string& name) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(user.home + "/.thunderbird", ec))
            if (e.is_directory() && fs::exists(e.path() / name)) return (e.path() / name).string();
        return std::string();
    };
    // Ends it once the profile holds its cookie store and the cache folder is there.
    const auto endWhenWritten = [&](pid_t pid) {
        for (int i = 0; i < 600 && (profileFile("cookies.sqlite").empty() || !fs::exists(user.home + "/.cache/thunderbird")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::this_thread::sleep_for(std::chrono::seconds(2));
        ::kill(pid, SIGTERM);
    };
    const std::vector<std::string> argv = {"thunderbird", "--headless"};
    // It follows the system's proxy settings: a proxy nobody listens on keeps it off the network.
    const std::map<std::string, std::string> offline = {{"http_proxy", "http://127.0.0.1:9"},
                                                        {"https_proxy", "http://127.0.0.1:9"},
                                                        {"all_proxy", "http://127.0.0.1:9"},
                                                        {"no_proxy", ""}};
    const Session first = onTerminal(user, argv, {{500, "", endWhenWritten}}, offline, 60000);
    ASSERT_NE(first.status, -1) << first.output;
    const std::string cookies = profileFile("cookies.sqlite");
    ASSERT_FALSE(cookies.empty()) << first.output;
    const std::string cache = user.home + "/.cache/thunderbird";
    ASSERT_TRUE(fs::exists(cache));

    auto expected = snapshot(user.home);
    for (auto it = expected.begin(); it != expected.end();)
        it = it->first.rfind(cache + "/", 0) == 0 || it->first.rfind(cookies, 0) == 0 ? expected.erase(it) : std::next(it);
    EXPECT_EQ(runPlugin(user, "Thunderbird.sig",
                        {"Thunderbird: Zwischenspeicher", "Thunderbird: Cookies", "Thunderbird: Sitzungswiederherstellung"}),
              "");
    EXPECT_FALSE(fs::exists(cookies));
    EXPECT_TRUE(snapshot(user.home) == expected) << "a file of the profile changed";

    const std::string profile = fs::path(cookies).parent_path().string();
    const Session again = onTerminal(user, argv, {{500, "", endWhenWritten}}, offline, 60000);
    EXPECT_NE(again.status, -1) << again.output;
    EXPECT_EQ(fs::path(profileFile("cookies.sqlite")).parent_path().string(), profile) << "the same profile again";
}

}  // namespace
}  // namespace vxtest
