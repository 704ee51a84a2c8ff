// The shipped library through its four exports: registration keys and file-manager actions in
// the sandboxed home, their complete removal, the class factory and the host program that the
// actions call.
#include <dlfcn.h>
#include <unistd.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/system_info.h"
#include "shell/ext/file_manager_actions.h"
#include "shell/ext/registration.h"
#include "shell/ext/shell_ext_com.h"
#include "shell/ext/shell_host.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/command.h"
#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

namespace {

using namespace vx::shell;
namespace reg = vx::platform::registry;

class ShellLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        // Kept mapped once loaded, as in a file manager's host: the library's registry store holds
        // its hive connection for the life of the process, and an unmap would orphan it.
        module_ = dlopen(VX_SHELL_EXT_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        ASSERT_NE(module_, nullptr) << dlerror();
        registerServer = reinterpret_cast<DllRegisterServerFn>(dlsym(module_, "DllRegisterServer"));
        unregisterServer =
            reinterpret_cast<DllUnregisterServerFn>(dlsym(module_, "DllUnregisterServer"));
        getClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(module_, "DllGetClassObject"));
        canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(dlsym(module_, "DllCanUnloadNow"));
        ASSERT_TRUE(registerServer && unregisterServer && getClassObject && canUnloadNow);
    }
    void TearDown() override {
        if (module_) dlclose(module_);
    }

    static bool classesKeyExists(const std::string& path) {
        return reg::keyExists(reg::Key::root(reg::HKEY_CLASSES_ROOT), path);
    }
    static std::string defaultOf(const std::string& path) {
        reg::Key key;
        std::string value;
        if (reg::openKey(reg::HKEY_CLASSES_ROOT, path, reg::KEY_READ, key) == reg::ERROR_SUCCESS)
            reg::getString(key, "", value);
        return value;
    }
    static bool approved() {
        reg::Key key;
        return reg::openKey(reg::HKEY_LOCAL_MACHINE,
                            "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved",
                            reg::KEY_READ, key) == reg::ERROR_SUCCESS &&
               reg::valueExists(key, GuidToString(CLSID_SimpleShlExt));
    }

    void* module_ = nullptr;
    DllRegisterServerFn registerServer = nullptr;
    DllUnregisterServerFn unregisterServer = nullptr;
    DllGetClassObjectFn getClassObject = nullptr;
    DllCanUnloadNowFn canUnloadNow = nullptr;
};

TEST_F(ShellLibrary, RegisterWritesKeysAndActionsAndUnregisterLeavesNothingBehind) {
    const std::string clsid = GuidToString(CLSID_SimpleShlExt);
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(VX_SHELL_EXT_LIBRARY, resolved), nullptr);
    const std::string library = resolved;
    const std::string host = library.substr(0, library.rfind('/')) + "/VXShredderShellHost";

    ASSERT_EQ(registerServer(), S_OK);
    ASSERT_EQ(registerServer(), S_OK);  // twice is fine

    EXPECT_TRUE(approved());
    for (const char* type : {"*", "Directory"}) {
        EXPECT_EQ(defaultOf(std::string(type) + "\\shellex\\ContextMenuHandlers\\Vellumtrex Rirozere"),
                  clsid);
        EXPECT_EQ(defaultOf(std::string(type) + "\\ShellEx\\ContextMenuHandlers\\Rirozere"), clsid);
    }
    EXPECT_EQ(defaultOf("CLSID\\" + clsid), "Rirozere Kontext");
    EXPECT_EQ(defaultOf("CLSID\\" + clsid + "\\InprocServer32"), library);

    const ActionFileSet files = ActionFiles();
    ASSERT_EQ(files.all().size(), 9u);
    for (const std::string& file : files.all()) {
        ASSERT_EQ(file.rfind(vxtest::Sandbox::current().dataHome(), 0), 0u) << file;
        const std::string text = vxtest::readFile(file);
        EXPECT_NE(text.find(host), std::string::npos) << file;
        EXPECT_NE(text.find("--verb"), std::string::npos) << file;
    }
    struct stat st {};
    ASSERT_EQ(stat(files.dolphinServiceMenu.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    EXPECT_NE(vxtest::readFile(files.dolphinServiceMenu).find("X-KDE-Submenu=Vellumtrex Rirozere"),
              std::string::npos);
    ASSERT_EQ(stat(files.nautilusScripts[0].c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);

    // A file of the user's own beside ours is not touched by the removal.
    const std::string own = vxtest::Sandbox::current().writeFile(
        vxtest::Sandbox::current().dataHome() + "/nemo/actions/own.nemo_action", "[Nemo Action]\n");

    ASSERT_EQ(unregisterServer(), S_OK);
    for (const std::string& file : files.all()) EXPECT_NE(stat(file.c_str(), &st), 0) << file;
    EXPECT_NE(stat(files.nautilusFolder.c_str(), &st), 0);
    EXPECT_EQ(stat(own.c_str(), &st), 0);
    EXPECT_FALSE(approved());
    for (const char* key : {"*", "Directory", "CLSID"}) EXPECT_FALSE(classesKeyExists(key)) << key;
    reg::Key software;
    ASSERT_EQ(reg::openKey(reg::HKEY_LOCAL_MACHINE, "Software", reg::KEY_READ, software),
              reg::ERROR_SUCCESS);
    EXPECT_FALSE(reg::keyExists(software, "Microsoft"));

    // The handler keys are gone: a second unregistration says so.
    EXPECT_EQ(unregisterServer(), E_ACCESSDENIED);
}

TEST_F(ShellLibrary, ClassFactoryServesOnlyItsClassAndHoldsTheModule) {
    void* out = nullptr;
    const CLSID other = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    EXPECT_EQ(getClassObject(&other, &IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);

    EXPECT_EQ(canUnloadNow(), S_OK);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(getClassObject(&CLSID_SimpleShlExt, &IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
              S_OK);
    IContextMenu* menu = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IContextMenu, reinterpret_cast<void**>(&menu)),
              S_OK);
    void* aggregated = nullptr;
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(menu), IID_IUnknown, &aggregated),
              CLASS_E_NOAGGREGATION);
    IShellExtInit* init = nullptr;
    ASSERT_EQ(menu->QueryInterface(IID_IShellExtInit, reinterpret_cast<void**>(&init)), S_OK);
    factory->Release();
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    init->Release();
    menu->Release();
    EXPECT_EQ(canUnloadNow(), S_OK);
}

TEST_F(ShellLibrary, HostProgramRunsTheChosenCommandThroughTheRegisteredLibrary) {
    const auto& box = vxtest::Sandbox::current();
    ASSERT_EQ(registerServer(), S_OK);
    const std::string helper = vxshelltest::makeRecordingHelper();
    vxshelltest::setMachineRootDir(helper);
    const std::string file = box.writeFile("Ordner/ä b.txt", "x");

    auto result = vxtest::runCommand({VX_SHELL_HOST, "--verb", "3", "--", file});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    ASSERT_TRUE(vxshelltest::waitForFile(helper + "/got.list"));
    EXPECT_EQ(vxtest::readFile(helper + "/got.list"), "\xEF\xBB\xBFmov\r\n" + file + "\r\n");

    // An offset without a command is refused by the host and starts nothing.
    result = vxtest::runCommand({VX_SHELL_HOST, "--verb", "7", "--", file});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.output.find("Unbekannter Befehl"), std::string::npos) << result.output;
    ASSERT_EQ(unregisterServer(), S_OK);
}

// The parts of GLib a GTK file manager builds its command lines with, from the installed library.
struct GLibShell {
    using ParseArgv = int (*)(const char*, int*, char***, void**);
    using FilenameToUri = char* (*)(const char*, const char*, void**);
    using StrFreev = void (*)(char**);
    using Free = void (*)(void*);
    void* module = dlopen("libglib-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    ParseArgv parseArgv = module ? reinterpret_cast<ParseArgv>(dlsym(module, "g_shell_parse_argv")) : nullptr;
    FilenameToUri toUri =
        module ? reinterpret_cast<FilenameToUri>(dlsym(module, "g_filename_to_uri")) : nullptr;
    StrFreev strfreev = module ? reinterpret_cast<StrFreev>(dlsym(module, "g_strfreev")) : nullptr;
    Free free = module ? reinterpret_cast<Free>(dlsym(module, "g_free")) : nullptr;
    bool ok() const { return parseArgv && toUri && strfreev && free; }
    ~GLibShell() {
        if (module) dlclose(module);
    }
};

// The value of a key of a key file, with the key file's escapes undone.
std::string keyFileValue(const std::string& file, const std::string& key) {
    std::istringstream in(vxtest::readFile(file));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key + "=", 0) != 0) continue;
        std::string raw = line.substr(key.size() + 1), out;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '\\' || i + 1 == raw.size()) {
                out += raw[i];
                continue;
            }
            const char c = raw[++i];
            out += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        }
        return out;
    }
    return {};
}

// The argument vector a Nemo action runs for a selection: its file-list token replaced by the
// paths (quotes backslashed, spaces only when the action asks) or the URIs, each enclosed in the
// action's quote, then the line split as a shell would without expanding anything.
std::vector<std::string> nemoArgv(const GLibShell& glib, const std::string& actionFile,
                                  const std::vector<std::string>& selection) {
    const std::string exec = keyFileValue(actionFile, "Exec");
    const std::string quoteType = keyFileValue(actionFile, "Quote");
    const bool escapeSpaces = keyFileValue(actionFile, "EscapeSpaces") == "true";
    const std::string quote = quoteType == "double" ? "\"" : quoteType == "single" ? "'" : "";
    std::string line = exec;
    size_t from = 0;
    for (size_t at; (at = line.find('%', from)) != std::string::npos;) {
        const char token = at + 1 < line.size() ? line[at + 1] : 0;
        if (token != 'F' && token != 'U') break;  // the first other "%" ends the expansion
        std::string insertion;
        for (const std::string& path : selection) {
            if (!insertion.empty()) insertion += ' ';
            std::string item;
            if (token == 'U') {
                char* uri = glib.toUri(path.c_str(), nullptr, nullptr);
                item = uri ? uri : "";
                glib.free(uri);
            } else {
                for (char c : path) {
                    if (c == '\'' || c == '"') item += '\\';
                    if (c == ' ' && escapeSpaces) item += '\\';
                    item += c;
                }
            }
            insertion += quote + item + quote;
        }
        line.replace(at, 2, insertion);
        from = at + insertion.size();
    }
    int argc = 0;
    char** argv = nullptr;
    std::vector<std::string> out;
    if (!glib.parseArgv(line.c_str(), &argc, &argv, nullptr)) return out;
    for (int i = 0; i < argc; ++i) out.push_back(argv[i]);
    glib.strfreev(argv);
    return out;
}

TEST_F(ShellLibrary, EveryFileManagerHandsOnEveryNameWholeAndNothingElse) {
    GLibShell glib;
    if (!glib.ok()) GTEST_SKIP() << "libglib-2.0.so.0 is not installed";
    const auto& box = vxtest::Sandbox::current();
    ASSERT_EQ(registerServer(), S_OK);
    const std::string helper = vxshelltest::makeRecordingHelper();
    vxshelltest::setMachineRootDir(helper);

    const std::string folder = box.makeDir("Auswahl");
    const std::vector<std::string> names = {
        "a b.txt", "it's.txt", "q\"uo\"te.txt", "back\\slash", "-rf", "#kein Kommentar",
        "$HOME", "100%F0.txt", "tab\there", "ä ö.txt", "a"};
    std::vector<std::string> selection;
    std::string expected = "\xEF\xBB\xBF" "del\r\n";
    for (const std::string& name : names) {
        selection.push_back(box.writeFile("Auswahl/" + name, "x"));
        expected += selection.back() + "\r\n";
    }
    const ActionFileSet files = ActionFiles();

    auto received = [&](const std::vector<std::string>& argv) {
        unlink((helper + "/got.list").c_str());
        const auto result = vxtest::runCommand(argv);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return vxshelltest::waitForFile(helper + "/got.list", 5000)
                   ? vxtest::readFile(helper + "/got.list")
                   : std::string("(no list)");
    };

    // Nemo: the action's Exec line, expanded and split as Nemo does it.
    const std::vector<std::string> argv = nemoArgv(glib, files.nemoActions[0], selection);
    ASSERT_FALSE(argv.empty());
    EXPECT_EQ(received(argv), expected);

    // Nautilus: the script runs in the shown folder with the names relative to it.
    std::vector<std::string> script = {"/bin/sh", "-c", "cd \"$1\" && shift && exec \"$@\"", "sh",
                                       folder, files.nautilusScripts[0]};
    script.insert(script.end(), names.begin(), names.end());
    EXPECT_EQ(received(script), expected);

    // A selection that is not on this computer is refused whole: nothing is started.
    unlink((helper + "/got.list").c_str());
    const auto remote = vxtest::runCommand({VX_SHELL_HOST, "--verb", "0", "--uris", "--",
                                            "file://" + selection[0], "sftp://server/etc/passwd"});
    EXPECT_NE(remote.exitCode, 0);
    EXPECT_NE(remote.output.find("Nur Dateien dieses Computers"), std::string::npos) << remote.output;
    EXPECT_FALSE(vxshelltest::waitForFile(helper + "/got.list", 300));
    ASSERT_EQ(unregisterServer(), S_OK);
}

TEST(ShellHost, OnlyLocalFileUrisBecomePaths) {
    struct Case {
        const char* uri;
        bool ok;
        const char* path;
    } cases[] = {
        {"file:///home/a%20b/%C3%A4%22%5C.txt", true, "/home/a b/\xC3\xA4\"\\.txt"},
        {"file://localhost/x", true, "/x"},
        {"file:///d/it's", true, "/d/it's"},
        {"file://server/share/x", false, ""},
        {"sftp://server/x", false, ""},
        {"/plain/path", false, ""},
        {"file:///bad%2", false, ""},
        {"file:///nul%00x", false, ""},
        {"file:///a?b", false, ""},
    };
    for (const Case& c : cases) {
        std::string path;
        EXPECT_EQ(PathFromFileUri(c.uri, path), c.ok) << c.uri;
        EXPECT_EQ(path, c.path) << c.uri;
    }
}

TEST(DesktopExecArgument, QuotesWhatTheExecLineWouldOtherwiseSplitOrExpand) {
    EXPECT_EQ(DesktopExecArgument("/opt/vx/VXShredderShellHost"), "/opt/vx/VXShredderShellHost");
    EXPECT_EQ(DesktopExecArgument("/opt/mit Leer/host"), "\"/opt/mit Leer/host\"");
    EXPECT_EQ(DesktopExecArgument("/opt/$x\"y/host"), "\"/opt/\\\\$x\\\\\"y/host\"");
    EXPECT_EQ(DesktopExecArgument("/opt/100%/host"), "/opt/100%%/host");
}

}  // namespace

namespace {

std::string classesDefault(reg::RootKey root, const std::string& path) {
    reg::Key key;
    std::string value;
    if (reg::openKey(root, path, reg::KEY_READ, key) != reg::ERROR_SUCCESS) return "(none)";
    reg::getString(key, "", value);
    return value;
}

bool machineApproves() {
    reg::Key key;
    return reg::openKey(reg::HKEY_LOCAL_MACHINE, kApprovedKey, reg::KEY_READ, key) ==
               reg::ERROR_SUCCESS &&
           reg::valueExists(key, GuidToString(CLSID_SimpleShlExt));
}

const std::string kDirectoryHandler =
    "Directory\\shellex\\ContextMenuHandlers\\Vellumtrex Rirozere";

TEST(ShellRegistration, WithoutAdministratorRightsOnlyTheMachinesApprovalIsLeftOut) {
    vx::platform::setAdministratorForTesting(false);
    const HRESULT hr = vx::shell::RegisterServer("/opt/vx/libVXShredderShellExt.so");
    vx::platform::setAdministratorForTesting(std::nullopt);
    EXPECT_EQ(hr, S_OK);
    EXPECT_FALSE(machineApproves());
    EXPECT_EQ(classesDefault(reg::HKEY_CLASSES_ROOT, kDirectoryHandler),
              GuidToString(CLSID_SimpleShlExt));
    struct stat st {};
    for (const std::string& file : vx::shell::ActionFiles().all())
        EXPECT_EQ(stat(file.c_str(), &st), 0) << file;
}

// An ordinary user registers through the host program, as the README shows it, beside a
// registration an administrator left in the machine's classes: the user's keys and action files
// are written and removed again, the machine's keys are neither needed nor touched.
TEST(ShellRegistration, AnOrdinaryUserRegistersAndUnregistersForHimself) {
    VX_SKIP_UNLESS_ROOT();
    const auto& box = vxtest::Sandbox::current();
    const std::string clsid = GuidToString(CLSID_SimpleShlExt);
    const std::string machineDir = box.makeDir("machine-registry");
    const std::string userDir = box.makeDir("anna");
    ASSERT_EQ(chmod(machineDir.c_str(), 0755), 0);
    ASSERT_EQ(chown(userDir.c_str(), vxtest::kNobody, vxtest::kNobody), 0);
    ASSERT_TRUE(vxtest::letOthersReach(machineDir));
    ASSERT_TRUE(vxtest::letOthersReach(userDir));
    ASSERT_EQ(symlink((machineDir + "/machine.db").c_str(), (userDir + "/machine.db").c_str()), 0);

    const std::string machineHandler = "Software\\Classes\\" + kDirectoryHandler;
    {
        vxtest::ScopedEnv registry("VELLUMTREX_REGISTRY_DIR", machineDir);
        reg::Key key;
        ASSERT_EQ(reg::createKey(reg::HKEY_LOCAL_MACHINE, machineHandler, reg::KEY_ALL_ACCESS, key),
                  reg::ERROR_SUCCESS);
        ASSERT_EQ(reg::setString(key, "", "{machine}"), reg::ERROR_SUCCESS);
        key.close();
        reg::closeConnections();
    }

    auto asUser = [&](const char* verb) {
        const auto run = vxtest::runAsUser(vxtest::kNobody, [&]() -> std::string {
            setenv("HOME", userDir.c_str(), 1);
            setenv("XDG_DATA_HOME", (userDir + "/data").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (userDir + "/config").c_str(), 1);
            setenv("VELLUMTREX_REGISTRY_DIR", userDir.c_str(), 1);
            for (const char* name : {"SUDO_UID", "PKEXEC_UID", "VELLUMTREX_INVOKING_UID"})
                unsetenv(name);
            const auto result = vxtest::runCommand({VX_SHELL_HOST, verb});
            return std::to_string(result.exitCode) + "|" + result.output;
        });
        EXPECT_TRUE(run.ran) << run.output;
        EXPECT_EQ(run.output.rfind("0|", 0), 0u) << verb << ": " << run.output;
    };
    vxtest::ScopedEnv registry("VELLUMTREX_REGISTRY_DIR", userDir);
    vxtest::ScopedEnv data("XDG_DATA_HOME", userDir + "/data");
    const ActionFileSet files = ActionFiles();
    const std::string userHandler = "Software\\Classes\\" + kDirectoryHandler;

    asUser("--register");
    reg::closeConnections();
    EXPECT_EQ(classesDefault(reg::HKEY_CURRENT_USER, userHandler), clsid);
    EXPECT_EQ(classesDefault(reg::HKEY_CLASSES_ROOT, kDirectoryHandler), clsid)
        << "the user's registration is what the user's programs see";
    EXPECT_EQ(classesDefault(reg::HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\InprocServer32"),
              std::string(VX_SHELL_HOST).substr(0, std::string(VX_SHELL_HOST).rfind('/')) +
                  "/libVXShredderShellExt.so");
    EXPECT_EQ(classesDefault(reg::HKEY_LOCAL_MACHINE, machineHandler), "{machine}");
    EXPECT_FALSE(machineApproves());
    for (const std::string& file : files.all()) {
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
        EXPECT_EQ(st.st_uid, vxtest::kNobody) << file;
    }
    reg::closeConnections();

    asUser("--unregister");
    reg::closeConnections();
    EXPECT_EQ(classesDefault(reg::HKEY_CURRENT_USER, userHandler), "(none)");
    EXPECT_EQ(classesDefault(reg::HKEY_CLASSES_ROOT, "CLSID\\" + clsid), "(none)");
    EXPECT_EQ(classesDefault(reg::HKEY_LOCAL_MACHINE, machineHandler), "{machine}");
    struct stat st {};
    for (const std::string& file : files.all()) EXPECT_NE(stat(file.c_str(), &st), 0) << file;
    reg::closeConnections();
}

}  // namespace
