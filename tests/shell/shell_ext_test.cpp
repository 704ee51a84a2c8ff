// The context-menu logic of the extension: selection, menu, help text, list file and the start of
// the helper, on the class itself with a recording stand-in for the helper.
#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/ext/shred_shl_ext.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

namespace {

using namespace vx::shell;
using vxtest::Sandbox;

class Selection final : public IDataObject {
public:
    explicit Selection(std::vector<std::string> paths, bool hasList = true)
        : paths_(std::move(paths)), hasList_(hasList) {}
    HRESULT QueryInterface(const IID&, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    HRESULT DragQueryFileCount(uint32_t* count) override {
        if (!hasList_) return E_INVALIDARG;
        *count = static_cast<uint32_t>(paths_.size());
        return S_OK;
    }
    uint32_t DragQueryFile(uint32_t index, char* buffer, uint32_t size) override {
        const std::string& p = paths_.at(index);
        if (buffer && size > p.size()) std::copy(p.c_str(), p.c_str() + p.size() + 1, buffer);
        return static_cast<uint32_t>(p.size());
    }

private:
    std::vector<std::string> paths_;
    bool hasList_;
};

struct Boxes {
    std::vector<std::string> texts;
    InvokeWindow window;
    Boxes() {
        window.context = this;
        window.messageBox = [](void* self, const char* text, const char*, uint32_t) {
            static_cast<Boxes*>(self)->texts.push_back(text);
        };
    }
};

// Files named like list files in the temporary folder.
std::vector<std::string> listFilesIn(const std::string& folder) {
    std::vector<std::string> out;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind("VXS", 0) == 0) out.push_back(e->d_name);
        closedir(d);
    }
    return out;
}

class ShellExtTest : public ::testing::Test {
protected:
    void SetUp() override {
        ext_ = new CShredderShlExt();
        ext_->AddRef();
    }
    void TearDown() override { ext_->Release(); }

    HRESULT invoke(uintptr_t offset, Boxes* boxes = nullptr, uint32_t mask = 0) {
        CMINVOKECOMMANDINFO info;
        info.fMask = mask;
        info.hwnd = boxes ? &boxes->window : nullptr;
        info.lpVerb = MAKEINTRESOURCEA(offset);
        return ext_->InvokeCommand(&info);
    }

    CShredderShlExt* ext_ = nullptr;
};

TEST_F(ShellExtTest, OneFolderGivesTwoLinesWithBomAndCrLfAndTheHelperGetsThemAsOneArgument) {
    const auto& box = Sandbox::current();
    // A temporary folder with a blank in its name still reaches the helper as one argument.
    const std::string temp = box.makeDir("mit Leerzeichen");
    vxtest::ScopedEnv tmpdir("TMPDIR", temp);
    const std::string helper = vxshelltest::makeRecordingHelper();
    vxshelltest::setMachineRootDir(helper);
    const std::string folder = box.makeDir("Bücher für Jürgen");

    Selection selection({folder});
    ASSERT_EQ(ext_->Initialize(nullptr, &selection, nullptr), S_OK);
    ASSERT_EQ(invoke(3), S_OK);

    ASSERT_TRUE(vxshelltest::waitForFile(helper + "/got.list"));
    EXPECT_EQ(vxtest::readFile(helper + "/got.list"), "\xEF\xBB\xBFmov\r\n" + folder + "\r\n");
    EXPECT_EQ(vxtest::readFile(helper + "/got.mode"), "600\n");
    EXPECT_EQ(vxtest::readFile(helper + "/got.count"), "1");
    const std::string arg = vxtest::readFile(helper + "/got.arg");
    EXPECT_EQ(arg.rfind(temp + "/VXS", 0), 0u) << arg;
    EXPECT_EQ(arg.substr(arg.size() - 4), ".tmp");
}

TEST_F(ShellExtTest, DeleteCommandWritesDelAndEveryPathInSelectionOrder) {
    const auto& box = Sandbox::current();
    const std::string helper = vxshelltest::makeRecordingHelper();
    vxshelltest::setMachineRootDir(helper + "/");  // one slash between folder and program
    const std::string b = box.writeFile("sel/b.txt", "b");
    const std::string a = box.writeFile("sel/a.txt", "a");
    Selection selection({b, a});
    ASSERT_EQ(ext_->Initialize(nullptr, &selection, nullptr), S_OK);
    ASSERT_EQ(invoke(0), S_OK);
    ASSERT_TRUE(vxshelltest::waitForFile(helper + "/got.list"));
    EXPECT_EQ(vxtest::readFile(helper + "/got.list"),
              "\xEF\xBB\xBF" "del\r\n" + b + "\r\n" + a + "\r\n");
}

TEST_F(ShellExtTest, InvalidOffsetsAndTextVerbsAreRefusedWithoutAListFile) {
    const auto& box = Sandbox::current();
    vxshelltest::setMachineRootDir(vxshelltest::makeRecordingHelper());
    Selection selection({box.writeFile("x.txt", "x")});
    ASSERT_EQ(ext_->Initialize(nullptr, &selection, nullptr), S_OK);
    for (uintptr_t offset : {2u, 5u, 6u, 100u}) EXPECT_EQ(invoke(offset), E_INVALIDARG) << offset;
    CMINVOKECOMMANDINFO info;
    info.lpVerb = "delete";
    EXPECT_EQ(ext_->InvokeCommand(&info), E_INVALIDARG);
    EXPECT_TRUE(listFilesIn(box.tmpDir()).empty());
}

TEST_F(ShellExtTest, MenuHoldsTheSubmenuWithFourCommandsAndASeparator) {
    Menu menu;
    menu.items.resize(2);
    HRESULT hr = ext_->QueryContextMenu(&menu, 1, 100, 200, CMF_NORMAL);
    ASSERT_TRUE(SUCCEEDED(hr));
    EXPECT_EQ(HRESULT_CODE(hr), 6u);
    ASSERT_EQ(menu.items.size(), 3u);
    const MenuItem& parent = menu.items[1];
    EXPECT_EQ(parent.text, u"Vellumtrex Rirozere");
    EXPECT_EQ(parent.id, 105u);
    EXPECT_EQ(parent.bitmap, IDB_PARENT);
    ASSERT_TRUE(parent.submenu);
    const auto& items = parent.submenu->items;
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].text, u"&Auswahl sicher löschen");
    EXPECT_EQ(items[0].bitmap, IDB_DELETE);
    EXPECT_EQ(items[1].text, u"&Auswahl sicher löschen (Admin)");
    EXPECT_EQ(items[1].bitmap, 0);
    EXPECT_TRUE(items[2].separator);
    EXPECT_EQ(items[3].text, u"&Auswahl sicher verschieben");
    EXPECT_EQ(items[3].bitmap, IDB_MOVE);
    EXPECT_EQ(items[4].text, u"&Auswahl sicher verschieben (Admin)");
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(items[i].id, 100 + i);

    Menu untouched;
    EXPECT_EQ(ext_->QueryContextMenu(&untouched, 0, 1, 10, CMF_DEFAULTONLY), S_OK);
    EXPECT_TRUE(untouched.items.empty());
}

TEST_F(ShellExtTest, HelpTextIsCutToTheBufferWithItsTerminator) {
    char16_t wide[10];
    std::fill(std::begin(wide), std::end(wide), u'#');
    ASSERT_EQ(ext_->GetCommandString(4, GCS_HELPTEXTW, nullptr, wide, 10), S_OK);
    EXPECT_EQ(std::u16string(wide), u"Vellumtre");

    char narrow[64];
    ASSERT_EQ(ext_->GetCommandString(0, GCS_HELPTEXTA, nullptr, narrow, sizeof narrow), S_OK);
    EXPECT_STREQ(narrow, "Vellumtrex Rirozere Kontextmenü");
    // A cut never leaves half of the two bytes of "ü".
    ASSERT_EQ(ext_->GetCommandString(0, GCS_HELPTEXTA, nullptr, narrow, 31), S_OK);
    EXPECT_STREQ(narrow, "Vellumtrex Rirozere Kontextmen");

    EXPECT_EQ(ext_->GetCommandString(5, GCS_HELPTEXTW, nullptr, wide, 10), E_INVALIDARG);
    EXPECT_EQ(ext_->GetCommandString(0, GCS_VERBW, nullptr, wide, 10), E_INVALIDARG);
    EXPECT_EQ(ext_->GetCommandString(0, GCS_VALIDATEA, nullptr, narrow, 10), E_INVALIDARG);
}

TEST_F(ShellExtTest, InitializeRefusesAnEmptySelectionOrAnObjectWithoutFiles) {
    Selection none({});
    EXPECT_EQ(ext_->Initialize(nullptr, &none, nullptr), E_INVALIDARG);
    Selection noList({"/tmp"}, false);
    EXPECT_EQ(ext_->Initialize(nullptr, &noList, nullptr), E_INVALIDARG);
    // Long paths arrive whole.
    const std::string longPath = "/" + std::string(300, 'a') + "/" + std::string(200, 'b');
    Selection longOne({longPath});
    ASSERT_EQ(ext_->Initialize(nullptr, &longOne, nullptr), S_OK);
    EXPECT_EQ(ext_->Selection(), std::vector<std::string>{longPath});
}

TEST_F(ShellExtTest, ANameWithALineBreakIsNeverPassedOn) {
    const auto& box = Sandbox::current();
    vxshelltest::setMachineRootDir(vxshelltest::makeRecordingHelper());
    const std::string safe = box.writeFile("keep.txt", "keep");
    // Split at the line break, this name would hand the helper a second, unselected file.
    Selection selection({box.tmpDir() + "/x\n" + safe});
    ASSERT_EQ(ext_->Initialize(nullptr, &selection, nullptr), S_OK);
    Boxes boxes;
    EXPECT_EQ(invoke(0, &boxes), E_INVALIDARG);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("Zeilenumbruch"), std::string::npos);
    EXPECT_TRUE(listFilesIn(box.tmpDir()).empty());
}

// A copy a user installed for that user has only the user's key: it serves the commands that run
// with the user's rights, never one that would start the program elevated.
TEST_F(ShellExtTest, InstallKeyOnlyForTheUserServesTheUsersCommandsButNeverAnElevatedOne) {
    namespace reg = vx::platform::registry;
    const auto& box = Sandbox::current();
    const std::string helper = vxshelltest::makeRecordingHelper();
    reg::Key key;
    ASSERT_EQ(reg::createKey(reg::HKEY_CURRENT_USER, "Software\\Vellumtrex\\Quillmark",
                             reg::KEY_ALL_ACCESS, key),
              reg::ERROR_SUCCESS);
    ASSERT_EQ(reg::setString(key, "RootDir", helper), reg::ERROR_SUCCESS);
    Selection selection({box.writeFile("x.txt", "x")});
    ASSERT_EQ(ext_->Initialize(nullptr, &selection, nullptr), S_OK);

    Boxes boxes;
    EXPECT_EQ(invoke(1, &boxes, CMIC_MASK_NOASYNC), S_OK);  // "(Admin)"
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_FALSE(vxshelltest::waitForFile(helper + "/got.list", 300));
    // Nobody will read that list, so it is not left behind.
    EXPECT_TRUE(listFilesIn(box.tmpDir()).empty());

    EXPECT_EQ(invoke(0, &boxes), S_OK);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_TRUE(vxshelltest::waitForFile(helper + "/got.list", 5000));
}

TEST_F(ShellExtTest, StartFailuresShowTheErrorBox) {
    const auto& box = Sandbox::current();
    Selection selection({box.writeFile("x.txt", "x")});
    ASSERT_EQ(ext_->Initialize(nullptr, &selection, nullptr), S_OK);

    // The install folder holds no helper.
    vxshelltest::setMachineRootDir(box.makeDir("empty"));
    Boxes missing;
    EXPECT_EQ(invoke(0, &missing), S_OK);
    EXPECT_EQ(missing.texts, std::vector<std::string>{"Fehler beim Ausführen des Shredders"});

    // The user dismisses the elevation.
    const std::string helper = vxshelltest::makeRecordingHelper();
    vxshelltest::setMachineRootDir(helper);
    const std::string launcher = box.writeFile("launcher/refuse", "#!/bin/sh\nexit 126\n");
    chmod(launcher.c_str(), 0755);
    vxtest::ScopedEnv elevate("VELLUMTREX_ELEVATE", launcher);
    Boxes refused;
    EXPECT_EQ(invoke(1, &refused, CMIC_MASK_NOASYNC), S_OK);
    EXPECT_EQ(refused.texts, std::vector<std::string>{"Fehler beim Ausführen des Shredders"});
    EXPECT_TRUE(listFilesIn(box.tmpDir()).empty());
}

TEST_F(ShellExtTest, AdminCommandsStartTheHelperThroughTheElevationLauncher) {
    const auto& box = Sandbox::current();
    const std::string helper = vxshelltest::makeRecordingHelper();
    vxshelltest::setMachineRootDir(helper);
    const std::string launcher = box.writeFile("launcher/pass", "#!/bin/sh\nexec \"$@\"\n");
    chmod(launcher.c_str(), 0755);
    vxtest::ScopedEnv elevate("VELLUMTREX_ELEVATE", launcher);
    const std::string file = box.writeFile("x.txt", "x");
    Selection selection({file});
    ASSERT_EQ(ext_->Initialize(nullptr, &selection, nullptr), S_OK);
    Boxes boxes;
    EXPECT_EQ(invoke(4, &boxes, CMIC_MASK_NOASYNC), S_OK);
    EXPECT_TRUE(boxes.texts.empty());
    ASSERT_TRUE(vxshelltest::waitForFile(helper + "/got.list"));
    EXPECT_EQ(vxtest::readFile(helper + "/got.list"), "\xEF\xBB\xBFmov\r\n" + file + "\r\n");
}

}  // namespace
