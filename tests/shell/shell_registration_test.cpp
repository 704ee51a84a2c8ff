// The shipped library through its four exports: registration keys and file-manager actions in
// the sandboxed home, their complete removal, the class factory and the host program that the
// actions call.
#include <dlfcn.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/registry.h"
#include "platform/system_info.h"
#include "shell/ext/file_manager_actions.h"
#include "shell/ext/registration.h"
#include "shell/ext/shell_ext_com.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/command.h"
#include "tests/support/sandbox.h"

namespace {

using namespace vx::shell;
namespace reg = vx::platform::registry;

class ShellLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = dlopen(VX_SHELL_EXT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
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

TEST(DesktopExecArgument, QuotesWhatTheExecLineWouldOtherwiseSplitOrExpand) {
    EXPECT_EQ(DesktopExecArgument("/opt/vx/VXShredderShellHost"), "/opt/vx/VXShredderShellHost");
    EXPECT_EQ(DesktopExecArgument("/opt/mit Leer/host"), "\"/opt/mit Leer/host\"");
    EXPECT_EQ(DesktopExecArgument("/opt/$x\"y/host"), "\"/opt/\\\\$x\\\\\"y/host\"");
    EXPECT_EQ(DesktopExecArgument("/opt/100%/host"), "/opt/100%%/host");
}

}  // namespace

namespace {

TEST(ShellRegistration, WithoutAdministratorRightsNothingIsRegistered) {
    vx::platform::setAdministratorForTesting(false);
    const HRESULT hr = vx::shell::RegisterServer("/opt/vx/libVXShredderShellExt.so");
    vx::platform::setAdministratorForTesting(std::nullopt);
    EXPECT_EQ(hr, vx::shell::E_ACCESSDENIED);
    struct stat st {};
    for (const std::string& file : vx::shell::ActionFiles().all())
        EXPECT_NE(stat(file.c_str(), &st), 0) << file;
    EXPECT_FALSE(reg::keyExists(reg::Key::root(reg::HKEY_CLASSES_ROOT),
                                "Directory\\shellex\\ContextMenuHandlers\\Vellumtrex Rirozere"));
}

}  // namespace
