// The ini, com, wait, ras and intern lines on real files, real libraries and a Chrome profile in
// the sandbox.
#include "tests/cleaning/cleaning_fixture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "cleaning/ini_com_actions.h"
#include "cleaning/intern_actions.h"
#include "tests/support/other_user.h"
#include "tests/support/scoped_env.h"

namespace vxtest {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

bool run(RecordedEngine& e, const QString& line) { return e->ExecuteActionLine(line, nullptr); }

std::string iniFile(const std::string& text) { return Sandbox::current().writeFile("ini/App.ini", text); }

// ---- ini ----

TEST(IniAction, DelValueRemovesTheKeysTheMaskNames) {
    const std::string text = "[Recent]\r\nFile1=a\r\nfile2=b\r\nFileX=c\r\nOther=d\r\n[Else]\r\nFile1=z\r\n";
    struct Row {
        const char* mask;
        std::vector<std::string> kept;
    } rows[] = {
        {"File*", {"Other=d"}},
        {"file?", {"Other=d"}},
        {"*1", {"file2=b", "FileX=c", "Other=d"}},
        {"Nope*", {"File1=a", "file2=b", "FileX=c", "Other=d"}},
    };
    for (const Row& row : rows) {
        const std::string path = iniFile(text);
        RecordedEngine e;
        EXPECT_TRUE(run(e, QStringLiteral("ini|delvalue|") + q(path) + QStringLiteral("|Recent|") + QString::fromUtf8(row.mask)))
            << row.mask << e.errors.join('\n').toStdString();
        const std::string after = readFile(path);
        for (const char* key : {"File1=a", "file2=b", "FileX=c", "Other=d"}) {
            const bool kept = std::find(row.kept.begin(), row.kept.end(), key) != row.kept.end();
            EXPECT_EQ(after.find(key) != std::string::npos, kept) << row.mask << " " << key;
        }
        EXPECT_NE(after.find("File1=z"), std::string::npos) << row.mask;  // other section
    }
}

TEST(IniAction, SetValueKindsAndFieldCounts) {
    const std::string path = iniFile("[S]\r\nOld=1\r\n");
    const QString base = QStringLiteral("ini|setvalue|") + q(path) + QStringLiteral("|S|");
    RecordedEngine e;
    EXPECT_TRUE(run(e, base + QStringLiteral("K|b|1")));
    EXPECT_TRUE(run(e, base + QStringLiteral("N|n|42")));
    EXPECT_TRUE(run(e, base + QStringLiteral("T|S|hallo welt")));
    std::string after = readFile(path);
    EXPECT_NE(after.find("K=1"), std::string::npos);
    EXPECT_NE(after.find("N=42"), std::string::npos);
    EXPECT_NE(after.find("T=hallo welt"), std::string::npos);

    RecordedEngine bad;
    EXPECT_FALSE(run(bad, base + QStringLiteral("K|b|2")));
    EXPECT_TRUE(bad.logs.contains(QStringLiteral("Aktion INI: Fehler > Parameter ist kein Wahrheitswert (0 oder 1): 2")));
    EXPECT_TRUE(bad.anyError(QStringLiteral("Aktion INI: Fehler > unbekannter Typ: b")));
    EXPECT_FALSE(run(bad, base + QStringLiteral("N|n|viele")));
    EXPECT_FALSE(run(bad, base + QStringLiteral("K|b")));
    EXPECT_TRUE(bad.anyError(QStringLiteral("Aktion INI: SETVALUE: Fehler > zu wenige Parameter (5)")));
    EXPECT_EQ(readFile(path), after);
}

TEST(IniAction, DelSectionWithFourFieldsStillErases) {
    const std::string path = iniFile("[Recent]\r\nFile1=a\r\n[Keep]\r\nX=1\r\n");
    RecordedEngine e;
    EXPECT_TRUE(run(e, QStringLiteral("ini|delsection|") + q(path) + QStringLiteral("|Recent|extra")));
    EXPECT_TRUE(e.anyError(QStringLiteral("Aktion INI: DELSECTION: Fehler > zu wenige Parameter (4)")));
    const std::string after = readFile(path);
    EXPECT_EQ(after.find("Recent"), std::string::npos);
    EXPECT_NE(after.find("X=1"), std::string::npos);
    // A file that is not there is not made by erasing from it.
    const QString missing = q(Sandbox::current().tmpDir()) + QStringLiteral("/none.ini");
    EXPECT_TRUE(run(e, QStringLiteral("ini|delsection|") + missing + QStringLiteral("|Recent")));
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// A path that stays relative (a variable that did not resolve) would name a file below whatever
// folder the program runs in: every kind refuses it with an error row and writes nothing there.
TEST(IniAction, RelativePathsAreRefused) {
    const std::string work = Sandbox::current().makeDir("working-folder");
    const std::string before = fs::current_path().string();
    ASSERT_EQ(::chdir(work.c_str()), 0);
    for (const char* line : {"ini|setvalue|App.ini|S|K|s|v", "ini|setvalue|%VX_NO_SUCH_VAR%\\App.ini|S|K|s|v",
                             "ini|delsection|sub\\App.ini|S", "ini|delvalue|App.ini|S|K*"}) {
        RecordedEngine e;
        EXPECT_FALSE(run(e, QString::fromUtf8(line))) << line;
        EXPECT_TRUE(e.anyError(QStringLiteral("Aktion INI: Fehler - kein absoluter Pfad"))) << line;
        EXPECT_EQ(e->Writes().Attempts(), 0) << line;
    }
    EXPECT_TRUE(fs::is_empty(work));
    ASSERT_EQ(::chdir(before.c_str()), 0);
}

// Run elevated for a user, a line may edit any settings file: one that was there keeps its owner
// (a system file never becomes the user's), one the line makes goes to the user.
TEST(IniAction, ElevatedEditsKeepTheOwnerOfAnExistingFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    ScopedEnv invoking("VELLUMTREX_INVOKING_UID", "65534");
    const std::string path = iniFile("[S]\r\nFile1=a\r\nOld=1\r\n");
    ::chmod(path.c_str(), 0644);
    const QString file = q(path);
    for (const QString& line : {QStringLiteral("ini|setvalue|%1|S|K|s|neu"), QStringLiteral("ini|delvalue|%1|S|File*"),
                                QStringLiteral("ini|delsection|%1|S")}) {
        RecordedEngine e;
        EXPECT_TRUE(run(e, line.arg(file))) << line.toStdString() << e.errors.join('\n').toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u) << line.toStdString();
        EXPECT_EQ(st.st_mode & 07777, 0644u) << line.toStdString();
    }
    EXPECT_EQ(readFile(path).find("Old=1"), std::string::npos);

    const std::string made = Sandbox::current().tmpDir() + "/made.ini";
    RecordedEngine e;
    EXPECT_TRUE(run(e, QStringLiteral("ini|setvalue|%1|S|K|s|neu").arg(q(made))));
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
}

// ---- com ----

struct ComFixture : ::testing::Test {
    std::string marker = Sandbox::current().tmpDir() + "/com-marker";
    void SetUp() override {
        setenv("VX_COM_MARKER", marker.c_str(), 1);
        unsetenv("VX_COM_RESULT");
    }
    void TearDown() override {
        unsetenv("VX_COM_MARKER");
        unsetenv("VX_COM_RESULT");
    }
    static bool mapped(const char* path) {
        return readFile("/proc/self/maps").find(fs::path(path).filename().string()) != std::string::npos;
    }
};

TEST_F(ComFixture, LibraryEntriesAndTheirResults) {
    RecordedEngine e;
    EXPECT_TRUE(run(e, QStringLiteral("com|register|") + QStringLiteral(VX_COM_MODULE))) << e.errors.join('\n').toStdString();
    EXPECT_TRUE(run(e, QStringLiteral("com|UNREGISTER|") + QStringLiteral(VX_COM_MODULE)));
    EXPECT_EQ(readFile(marker), "register\nunregister\n");
    EXPECT_TRUE(e.logs.contains(QStringLiteral("Registriere COM Objekt")));
    EXPECT_TRUE(e.anyTrace(QStringLiteral("ComAction: Der Aufruf von DllRegisterServer ist gelungen!")));
    EXPECT_FALSE(mapped(VX_COM_MODULE));  // unloaded again

    struct Row {
        std::string file;
        const char* error;
    } rows[] = {
        {VX_COM_PLAIN, "ist nicht gelungen"},
        {Sandbox::current().writeFile("com/broken.so", "no library"), "konnte nicht geladen werden"},
        {Sandbox::current().writeFile("com/types.TLB", "MSFT"), "nicht unterstützt"},
        {Sandbox::current().writeFile("com/noextension", "x"), "muß eine Dateierweiterung angegeben werden"},
        {"/nonexistent/lib.so", "COM-Aktion: Fehler > Datei fehlt"},
    };
    for (const Row& row : rows) {
        RecordedEngine r;
        EXPECT_FALSE(run(r, QStringLiteral("com|register|") + q(row.file))) << row.file;
        EXPECT_TRUE(r.anyError(QString::fromUtf8(row.error))) << row.file << ": " << r.errors.join('\n').toStdString();
    }
    // A registration that answers an error code did not register.
    setenv("VX_COM_RESULT", "1", 1);
    RecordedEngine failed;
    EXPECT_FALSE(run(failed, QStringLiteral("com|register|") + QStringLiteral(VX_COM_MODULE)));
}

TEST_F(ComFixture, ReportLoadsNothingAndServersGetTheirSwitch) {
    RecordedEngine simulated;
    simulated->SetReport(true);
    EXPECT_TRUE(run(simulated, QStringLiteral("com|register|") + QStringLiteral(VX_COM_MODULE)));
    EXPECT_TRUE(simulated.logs.contains(QStringLiteral("Registriere COM Objekt")));
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_FALSE(mapped(VX_COM_MODULE));

    const std::string server = Sandbox::current().writeFile("com/server.EXE", "#!/bin/sh\necho \"$1\" > \"$VX_COM_MARKER\"\n");
    ::chmod(server.c_str(), 0755);
    RecordedEngine e;
    EXPECT_TRUE(run(e, QStringLiteral("com|unregister|") + q(server))) << e.errors.join('\n').toStdString();
    for (int i = 0; i < 500 && readFile(marker).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(readFile(marker), "/unregserver\n");
}

// Elevated, a registration runs the file's code as root: a library or server program that
// another user could have written or put in place is neither loaded nor started.
TEST_F(ComFixture, ElevatedRunLoadsNothingAnotherUserCanChange) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    const std::string base = Sandbox::current().tmpDir() + "/com-owners";
    const std::string userFolder = base + "/nobodys";
    const std::string rootFolder = base + "/roots";
    fs::create_directories(userFolder);
    fs::create_directories(rootFolder);
    ::chown(userFolder.c_str(), kNobody, kNobody);
    const std::string server = "#!/bin/sh\necho \"$1\" > \"$VX_COM_MARKER\"\n";
    struct Row {
        std::string file;
        uid_t owner;
        mode_t mode;
    } rows[] = {
        {userFolder + "/own.so", kNobody, 0755},            // the other user's file
        {userFolder + "/roots.so", 0, 0755},                // root's file in the other user's folder
        {rootFolder + "/open.so", 0, 0777},                 // a file anyone may write
        {userFolder + "/server.EXE", kNobody, 0755},        // a server program of the other user
    };
    for (const Row& row : rows) {
        if (row.file.ends_with(".EXE"))
            std::ofstream(row.file) << server;
        else
            fs::copy_file(VX_COM_MODULE, row.file, fs::copy_options::overwrite_existing);
        ::chown(row.file.c_str(), row.owner, row.owner);
        ::chmod(row.file.c_str(), row.mode);
        RecordedEngine e;
        EXPECT_FALSE(run(e, QStringLiteral("com|register|") + q(row.file))) << row.file;
        EXPECT_FALSE(e.errors.isEmpty()) << row.file;
        std::this_thread::sleep_for(std::chrono::milliseconds(row.file.ends_with(".EXE") ? 300 : 0));
        EXPECT_FALSE(fs::exists(marker)) << row.file;
        EXPECT_FALSE(mapped(row.file.c_str())) << row.file;
        fs::remove(marker);
    }
    // Root's own file in root's folder is registered as ever.
    const std::string own = rootFolder + "/own.so";
    fs::copy_file(VX_COM_MODULE, own);
    ::chmod(own.c_str(), 0755);
    RecordedEngine e;
    EXPECT_TRUE(run(e, QStringLiteral("com|register|") + q(own))) << e.errors.join('\n').toStdString();
    EXPECT_EQ(readFile(marker), "register\n");
}

// ---- wait and ras ----

TEST(WaitAction, LogsItsPauseAndEndsOnCancel) {
    static int argc = 1;
    static char name[] = "cleaning_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    RecordedEngine e;
    EXPECT_TRUE(run(e, QStringLiteral("wait|abc")));
    EXPECT_TRUE(e.logs.contains(QStringLiteral("WaitAction: Waiting for 0 seconds")));
    EXPECT_FALSE(e.anyError(QStringLiteral("Waiting")));
    EXPECT_FALSE(run(e, QStringLiteral("wait")));
    EXPECT_TRUE(e.anyError(QStringLiteral("Warte-Aktion: Fehler > zu wenige Parameter")));

    bool cancel = false;
    bool timerRan = false;
    e->OnBeforeAction = [&](const QString&, vx::cleaning::TActionTyp) { return cancel; };
    QTimer::singleShot(100, [&] {
        timerRan = true;
        cancel = true;
    });
    EXPECT_FALSE(vx::cleaning::WaitAction(*e, QStringLiteral("wait|3600")));
    EXPECT_TRUE(timerRan);  // the events ran during the wait
    EXPECT_TRUE(e.logs.contains(QStringLiteral("Abbruch durch Nutzer")));

    RecordedEngine r;
    EXPECT_FALSE(run(r, QStringLiteral("ras|anything")));
}

// ---- intern ----

struct ChromeFixture : ::testing::Test {
    std::string folder = Sandbox::current().configHome() + "/google-chrome";
    std::string localState = folder + "/Local State";
    std::string temporary = localState + ".tmp";
    std::string preferences = folder + "/Default/Preferences";
    void SetUp() override {
        fs::create_directories(folder + "/Default");
        std::ofstream(localState) << R"({"browser":{"name":"Grüße"},"user_experience_metrics":)"
                                     R"({"client_id":"abc-123","client_id_timestamp":"1700000000",)"
                                     R"("ongoing_logs":[1,2],"reporting_enabled":true}})";
        std::ofstream(preferences) << R"({"profile":{"exit_type":"Normal"}})";
    }
    static Json parsed(const std::string& path) { return Json::parse(readFile(path)); }
    static bool readOnly(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR);
    }
};

TEST_F(ChromeFixture, ClientIdentityHiddenOnceAndRestored) {
    RecordedEngine e;
    EXPECT_TRUE(run(e, QStringLiteral("intern_1")));
    Json doc = parsed(localState);
    const Json& uem = doc["user_experience_metrics"];
    EXPECT_EQ(uem["client_id_"], "abc-123");
    EXPECT_EQ(uem["client_id_timestamp_"], "1700000000");
    EXPECT_EQ(uem["ongoing_logs_"], Json::parse("[1,2]"));
    EXPECT_FALSE(uem.contains("client_id"));
    EXPECT_TRUE(readOnly(localState));
    EXPECT_TRUE(readOnly(temporary));
    // Saved without indentation, text outside ASCII escaped.
    const std::string text = readFile(localState);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_NE(text.find("Gr\\u00fc\\u00dfe"), std::string::npos);

    EXPECT_TRUE(run(e, QStringLiteral("intern_1")));
    EXPECT_EQ(readFile(localState), text);

    EXPECT_TRUE(run(e, QStringLiteral("intern_2")));
    doc = parsed(localState);
    EXPECT_EQ(doc["user_experience_metrics"]["client_id"], "abc-123");
    EXPECT_EQ(doc["user_experience_metrics"]["ongoing_logs"], Json::parse("[1,2]"));
    EXPECT_FALSE(doc["user_experience_metrics"].contains("client_id_"));
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_FALSE(readOnly(localState));
}

TEST_F(ChromeFixture, SwitchesAreJsonLiteralsAndKeepWriteProtection) {
    ::chmod(localState.c_str(), 0400);
    RecordedEngine e;
    EXPECT_TRUE(run(e, QStringLiteral("intern_7")));
    const Json doc = parsed(localState);
    EXPECT_TRUE(doc["user_experience_metrics"]["reporting_enabled"].is_boolean());
    EXPECT_EQ(doc["user_experience_metrics"]["reporting_enabled"], false);
    EXPECT_TRUE(readOnly(localState));
    EXPECT_TRUE(readOnly(temporary));
    EXPECT_TRUE(run(e, QStringLiteral("INTERN_3")));
    EXPECT_TRUE(run(e, QStringLiteral("intern_6")));
    const Json prefs = parsed(preferences);
    EXPECT_EQ(prefs["Search"]["suggest_enabled"], false);
    EXPECT_EQ(prefs["alternate_error_pages"]["enabled"], true);
}

TEST_F(ChromeFixture, ReportRunningChromeAndMissingFilesWriteNothing) {
    const std::string before = readFile(preferences);
    RecordedEngine simulated;
    simulated->SetReport(true);
    for (const char* line : {"intern_1", "intern_2", "intern_3", "intern_8"})
        EXPECT_TRUE(run(simulated, QString::fromUtf8(line))) << line;
    EXPECT_TRUE(simulated.logs.contains(QStringLiteral("Schreibe geänderte Client_ID Daten")));
    EXPECT_EQ(readFile(preferences), before);
    EXPECT_FALSE(fs::exists(temporary));

    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    fs::create_symlink(std::string(host) + "-" + std::to_string(getpid()), folder + "/SingletonLock");
    RecordedEngine e;
    EXPECT_FALSE(run(e, QStringLiteral("intern_3")));
    EXPECT_TRUE(e.anyError(QStringLiteral("Google Chrome läuft")));
    EXPECT_EQ(readFile(preferences), before);
    fs::remove(folder + "/SingletonLock");

    std::ofstream(preferences) << "{\"a\":1,}";  // not strict JSON
    EXPECT_FALSE(run(e, QStringLiteral("intern_5")));
    fs::remove_all(folder);
    EXPECT_FALSE(run(e, QStringLiteral("intern_5")));
}

// A program of the user can put links where the elevated run reads the browser's settings: a
// file reached through one is neither read nor written, and what it names stays unseen.
TEST_F(ChromeFixture, SettingsBehindALinkAreNeitherReadNorCopied) {
    const std::string secret = Sandbox::current().tmpDir() + "/elsewhere.json";
    std::ofstream(secret) << R"({"user_experience_metrics":{"reporting_enabled":true},"key":"geheim"})";
    ::chmod(secret.c_str(), 0600);
    const std::string otherFolder = Sandbox::current().tmpDir() + "/other-profile";
    fs::create_directories(otherFolder);
    fs::copy_file(secret, otherFolder + "/Preferences");
    struct Row {
        const char* line;
        std::string link;
        std::string target;
    } rows[] = {
        {"intern_7", localState, secret},                             // the file itself a link
        {"intern_3", folder + "/Default", otherFolder},               // a folder on the way
    };
    for (const Row& row : rows) {
        fs::remove_all(row.link);
        fs::create_symlink(row.target, row.link);
        RecordedEngine e;
        EXPECT_FALSE(run(e, QString::fromUtf8(row.line))) << row.line;
        EXPECT_TRUE(fs::is_symlink(row.link)) << row.line;
    }
    EXPECT_EQ(readFile(secret), readFile(otherFolder + "/Preferences"));
    for (const char* name : {"/Local State", "/Local State.tmp"}) {
        const fs::path p = folder + name;
        if (fs::is_regular_file(fs::symlink_status(p))) {
            EXPECT_EQ(readFile(p.string()).find("geheim"), std::string::npos) << name;
        }
    }
}

TEST_F(ChromeFixture, OtherLinesGoToTheOwner) {
    struct Row {
        const char* line;
        int number;
    } rows[] = {{"intern_3", 3}, {"INTERN_8", 8}, {"intern_3|x", -1}, {"intern|SAGE_3", -1},
                {"intern_2|sage_1", -1}, {"intern", -1}, {"intern_9", 9}, {"intern_abc", -1}};
    for (const Row& row : rows)
        EXPECT_EQ(vx::cleaning::InternFunctionNumber(QString::fromUtf8(row.line)), row.number) << row.line;

    RecordedEngine none;
    EXPECT_FALSE(run(none, QStringLiteral("intern|SAGE_3")));
    RecordedEngine e;
    QList<std::pair<QString, bool>> calls;
    e->OnDoInternAction = [&](const QString& line, bool report) {
        calls.append({line, report});
        return line != QLatin1String("intern_9");
    };
    e->SetReport(true);
    EXPECT_TRUE(run(e, QStringLiteral("intern|SAGE_3")));
    e->SetReport(false);
    // The owner's answer is the line's result.
    EXPECT_FALSE(run(e, QStringLiteral("intern_9")));
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0], std::make_pair(QStringLiteral("intern|SAGE_3"), true));
    EXPECT_EQ(calls[1], std::make_pair(QStringLiteral("intern_9"), false));
}

}  // namespace
}  // namespace vxtest
