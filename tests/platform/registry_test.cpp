#include "platform/registry.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/system_info.h"
#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"

using namespace vx::platform::registry;

namespace {

std::vector<uint8_t> bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> out;
    for (int b : list) out.push_back(static_cast<uint8_t>(b));
    return out;
}

Key create(RootKey root, const std::string& path, uint32_t access = KEY_ALL_ACCESS) {
    Key k;
    Status s = createKey(root, path, access, k);
    EXPECT_EQ(s, ERROR_SUCCESS) << path;
    return k;
}

std::string readString(RootKey root, const std::string& path, const std::string& name,
                       uint32_t view = 0) {
    Key k;
    if (openKey(root, path, KEY_READ | view, k) != ERROR_SUCCESS) return "<no key>";
    std::string v;
    if (getString(k, name, v) != ERROR_SUCCESS) return "<no value>";
    return v;
}

std::vector<std::string> subKeys(RootKey root, const std::string& path, uint32_t view = 0) {
    Key k;
    std::vector<std::string> names;
    if (openKey(root, path, KEY_READ | view, k) == ERROR_SUCCESS) subKeyNames(k, names);
    return names;
}

// Runs fn in a forked child; the child's exit code is fn's result (0 = all good).
int inChild(const std::function<int()>& fn) {
    pid_t pid = fork();
    if (pid == 0) {
        int rc = 99;
        try {
            rc = fn();
        } catch (...) {
        }
        _exit(rc);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

}  // namespace

TEST(Registry, EveryValueTypeRoundTripsByteForByteAcrossReopen) {
    struct Case {
        const char* name;
        uint32_t type;
        std::vector<uint8_t> data;
    };
    std::vector<uint8_t> big(300000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    const std::vector<Case> cases = {
        {"none", REG_NONE, {}},
        {"", REG_SZ, bytes({'x', 0, 0, 0})},                        // default value
        {"sz no terminator", REG_SZ, bytes({'a', 0, 'b', 0})},      // kept as written
        {"sz odd length", REG_SZ, bytes({'a', 0, 'b'})},
        {"expand", REG_EXPAND_SZ, dataFromString("%TEMP%\\x")},
        {"binary with zeros", REG_BINARY, bytes({0, 0, 0xFF, 0, 0x80})},
        {"dword", REG_DWORD, bytes({0x1a, 0, 0, 0})},
        {"dword too short", REG_DWORD, bytes({1, 2})},
        {"big endian", REG_DWORD_BIG_ENDIAN, bytes({0, 0, 0, 1})},
        {"multi", REG_MULTI_SZ, bytes({'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0})},
        {"qword", REG_QWORD, bytes({1, 2, 3, 4, 5, 6, 7, 8})},
        {"unpaired surrogate", REG_SZ, bytes({0x00, 0xD8, 0x41, 0x00})},
        {"strange type", 0x12345678u, bytes({9, 8, 7})},
        {"big", REG_BINARY, big},
    };
    Key k = create(HKEY_CURRENT_USER, "Software\\Vellumtrex\\Types");
    for (const auto& c : cases) ASSERT_EQ(setValue(k, c.name, c.type, c.data), ERROR_SUCCESS) << c.name;

    closeConnections();  // what is read back comes from the file
    Key r;
    ASSERT_EQ(openKey(HKEY_CURRENT_USER, "Software\\Vellumtrex\\Types", KEY_READ, r), ERROR_SUCCESS);
    for (const auto& c : cases) {
        uint32_t type = 0;
        std::vector<uint8_t> data;
        ASSERT_EQ(queryValue(r, c.name, &type, &data), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(data, c.data) << c.name;
    }
    // The buffer form reports the needed size instead of cutting.
    uint32_t size = 2;
    uint8_t small[2];
    EXPECT_EQ(queryValueInto(r, "qword", nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);
    EXPECT_TRUE(access((vxtest::Sandbox::current().registryDir() + "/user.db").c_str(), F_OK) == 0);
}

TEST(Registry, TypedHelpersAndTheirTypeChecks) {
    Key k = create(HKEY_CURRENT_USER, "Software\\T");
    ASSERT_EQ(setString(k, "s", "Löschen €"), ERROR_SUCCESS);
    ASSERT_EQ(setDword(k, "d", 26), ERROR_SUCCESS);
    ASSERT_EQ(setQword(k, "q", 0x0102030405060708ULL), ERROR_SUCCESS);
    ASSERT_EQ(setMultiString(k, "m", {"eins", "zwei"}), ERROR_SUCCESS);
    std::string s;
    uint32_t d = 0;
    uint64_t q = 0;
    std::vector<std::string> m;
    EXPECT_EQ(getString(k, "s", s), ERROR_SUCCESS);
    EXPECT_EQ(s, "Löschen €");
    EXPECT_EQ(getDword(k, "d", d), ERROR_SUCCESS);
    EXPECT_EQ(d, 26u);
    EXPECT_EQ(getQword(k, "q", q), ERROR_SUCCESS);
    EXPECT_EQ(q, 0x0102030405060708ULL);
    EXPECT_EQ(getMultiString(k, "m", m), ERROR_SUCCESS);
    EXPECT_EQ(m, (std::vector<std::string>{"eins", "zwei"}));
    EXPECT_EQ(getString(k, "d", s), ERROR_UNSUPPORTED_TYPE);
    EXPECT_EQ(getDword(k, "s", d), ERROR_UNSUPPORTED_TYPE);
    EXPECT_EQ(getString(k, "missing", s), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, NamesAreCaseInsensitiveAndKeepTheirCase) {
    Key k = create(HKEY_CURRENT_USER, "Software\\Vellumtrex\\Äpfel");
    ASSERT_EQ(setString(k, "MyValue", "1"), ERROR_SUCCESS);
    ASSERT_EQ(setString(k, "Zweiter", "2"), ERROR_SUCCESS);
    ASSERT_EQ(setString(k, "MYVALUE", "3"), ERROR_SUCCESS);  // overwrites, keeps name and place

    Key again;
    ASSERT_EQ(openKey(HKEY_CURRENT_USER, "SOFTWARE\\vellumtrex\\äPFEL\\", KEY_READ, again), ERROR_SUCCESS);
    std::vector<std::string> names;
    ASSERT_EQ(valueNames(again, names), ERROR_SUCCESS);
    EXPECT_EQ(names, (std::vector<std::string>{"MyValue", "Zweiter"}));
    EXPECT_EQ(readString(HKEY_CURRENT_USER, "software\\VELLUMTREX\\äpfel", "myvalue"), "3");
    EXPECT_EQ(subKeys(HKEY_CURRENT_USER, "software\\vellumtrex"), (std::vector<std::string>{"Äpfel"}));

    // Creating under another case opens the existing key.
    bool created = true;
    Key same;
    ASSERT_EQ(createKey(HKEY_CURRENT_USER, "SOFTWARE\\VELLUMTREX\\ÄPFEL", KEY_ALL_ACCESS, same, &created),
              ERROR_SUCCESS);
    EXPECT_FALSE(created);
}

TEST(Registry, EnumerationIsStableAndSorted) {
    Key k = create(HKEY_CURRENT_USER, "Software\\Enum");
    for (const char* name : {"delta", "Alpha", "charlie", "Bravo"}) create(HKEY_CURRENT_USER, std::string("Software\\Enum\\") + name);
    for (const char* name : {"z", "a", "m"}) setDword(k, name, 1);
    std::string name;
    std::vector<std::string> keys;
    for (uint32_t i = 0; enumKey(k, i, name) == ERROR_SUCCESS; ++i) keys.push_back(name);
    EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "Bravo", "charlie", "delta"}));
    EXPECT_EQ(enumKey(k, 4, name), ERROR_NO_MORE_ITEMS);
    std::vector<std::string> vals;
    uint32_t type = 0;
    for (uint32_t i = 0; enumValue(k, i, name, &type, nullptr) == ERROR_SUCCESS; ++i) vals.push_back(name);
    EXPECT_EQ(vals, (std::vector<std::string>{"z", "a", "m"}));  // order of first writing

    KeyInfo info;
    ASSERT_EQ(queryInfo(k, info), ERROR_SUCCESS);
    EXPECT_EQ(info.subKeys, 4u);
    EXPECT_EQ(info.maxSubKeyLen, 7u);  // "charlie"
    EXPECT_EQ(info.values, 3u);
    EXPECT_EQ(info.maxValueNameLen, 1u);
    EXPECT_EQ(info.maxValueLen, 4u);
    EXPECT_NEAR(unixFromFileTime(info.lastWriteTime), static_cast<double>(time(nullptr)), 60.0);
}

TEST(Registry, PathsAndNamesAreChecked) {
    Key k;
    EXPECT_EQ(createKey(HKEY_CURRENT_USER, "a\\\\b", KEY_ALL_ACCESS, k), ERROR_BAD_PATHNAME);
    EXPECT_EQ(createKey(HKEY_CURRENT_USER, std::string(256, 'x'), KEY_ALL_ACCESS, k), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(createKey(HKEY_CURRENT_USER, std::string(255, 'x'), KEY_ALL_ACCESS, k), ERROR_SUCCESS);
    EXPECT_EQ(setDword(k, std::string(16384, 'v'), 1), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(openKey(HKEY_CURRENT_USER, "does\\not\\exist", KEY_READ, k), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(k.isOpen());
    EXPECT_EQ(openKey(0x12345u, "x", KEY_READ, k), ERROR_INVALID_HANDLE);
}

TEST(Registry, DeletingKeysAndStaleHandles) {
    Key parent = create(HKEY_CURRENT_USER, "Software\\Del");
    Key child = create(HKEY_CURRENT_USER, "Software\\Del\\Child\\Grand");
    setDword(child, "v", 1);
    EXPECT_EQ(deleteKey(parent, "Child"), ERROR_ACCESS_DENIED);  // has subkeys
    EXPECT_EQ(deleteKey(parent, "Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(deleteTree(parent, "Child"), ERROR_SUCCESS);
    EXPECT_FALSE(keyExists(parent, "Child"));
    EXPECT_EQ(setDword(child, "v", 2), ERROR_KEY_DELETED);

    create(HKEY_CURRENT_USER, "Software\\Del\\A\\B");
    setDword(parent, "kept?", 1);
    ASSERT_EQ(deleteTree(parent, ""), ERROR_SUCCESS);  // contents only
    EXPECT_TRUE(keyExists(Key::root(HKEY_CURRENT_USER), "Software\\Del"));
    KeyInfo info;
    ASSERT_EQ(queryInfo(parent, info), ERROR_SUCCESS);
    EXPECT_EQ(info.subKeys + info.values, 0u);

    EXPECT_EQ(deleteKey(Key::root(HKEY_CURRENT_USER), "Software\\Del"), ERROR_SUCCESS);
    EXPECT_EQ(deleteValue(parent, "x"), ERROR_KEY_DELETED);
}

TEST(Registry, RightsOfTheHandleAreEnforced) {
    create(HKEY_CURRENT_USER, "Software\\R");
    Key ro;
    ASSERT_EQ(openKey(HKEY_CURRENT_USER, "Software\\R", KEY_READ, ro), ERROR_SUCCESS);
    EXPECT_EQ(setDword(ro, "x", 1), ERROR_ACCESS_DENIED);
    EXPECT_EQ(deleteValue(ro, "x"), ERROR_ACCESS_DENIED);
    Key child;
    EXPECT_EQ(createKey(ro, "Sub", KEY_ALL_ACCESS, child), ERROR_ACCESS_DENIED);
    Key wo;
    ASSERT_EQ(openKey(HKEY_CURRENT_USER, "Software\\R", KEY_SET_VALUE, wo), ERROR_SUCCESS);
    std::vector<std::string> names;
    EXPECT_EQ(subKeyNames(wo, names), ERROR_ACCESS_DENIED);
}

TEST(Registry, MachineHiveRefusesWritesWithoutAdministratorRights) {
    Key lm = create(HKEY_LOCAL_MACHINE, "Software\\Vellumtrex\\Quillmark");  // we are root (or allowed)
    setString(lm, "RootDir", "/opt/vx/");
    vx::platform::setAdministratorForTesting(false);
    Key k;
    EXPECT_EQ(openKey(HKEY_LOCAL_MACHINE, "Software\\Vellumtrex\\Quillmark", KEY_ALL_ACCESS, k), ERROR_ACCESS_DENIED);
    EXPECT_EQ(createKey(HKEY_LOCAL_MACHINE, "Software\\New", KEY_ALL_ACCESS, k), ERROR_ACCESS_DENIED);
    EXPECT_EQ(setDword(lm, "x", 1), ERROR_ACCESS_DENIED);  // handle opened before: still refused
    EXPECT_EQ(deleteTree(Key::root(HKEY_LOCAL_MACHINE), "Software\\Vellumtrex"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, "Software\\Vellumtrex\\Quillmark", "RootDir"), "/opt/vx/");
    // MAXIMUM_ALLOWED opens with what is granted.
    ASSERT_EQ(openKey(HKEY_LOCAL_MACHINE, "Software\\Vellumtrex\\Quillmark", MAXIMUM_ALLOWED, k), ERROR_SUCCESS);
    EXPECT_EQ(k.access() & KEY_SET_VALUE, 0u);
    vx::platform::setAdministratorForTesting(std::nullopt);
}

TEST(Registry, UnprivilegedProcessReadsButCannotWriteTheMachineHive) {
    VX_SKIP_UNLESS_ROOT();
    const auto& sb = vxtest::Sandbox::current();
    Key lm = create(HKEY_LOCAL_MACHINE, "Software\\Vellumtrex\\Jobtender8");
    ASSERT_EQ(setString(lm, "RootDir", "/opt/jt/"), ERROR_SUCCESS);
    closeConnections();
    // The sandbox is private to root; let the unprivileged user reach the hive files.
    chmod(sb.root().c_str(), 0711);
    chmod(sb.registryDir().c_str(), 0755);
    int rc = inChild([&]() -> int {
        vxtest::becomeUserOrExit(vxtest::kNobody);  // 3 when it cannot
        Key k;
        if (openKey(HKEY_LOCAL_MACHINE, "Software\\Vellumtrex\\Jobtender8", KEY_READ, k) != ERROR_SUCCESS) return 11;
        std::string v;
        if (getString(k, "RootDir", v) != ERROR_SUCCESS || v != "/opt/jt/") return 12;
        if (openKey(HKEY_LOCAL_MACHINE, "Software\\Vellumtrex\\Jobtender8", KEY_ALL_ACCESS, k) != ERROR_ACCESS_DENIED)
            return 13;
        if (createKey(HKEY_LOCAL_MACHINE, "Software\\Other", KEY_WRITE, k) != ERROR_ACCESS_DENIED) return 14;
        // Even past the model's check the file itself stays unwritable.
        vx::platform::setAdministratorForTesting(true);
        if (createKey(HKEY_LOCAL_MACHINE, "Software\\Other", KEY_WRITE, k) == ERROR_SUCCESS) return 15;
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(keyExists(Key::root(HKEY_LOCAL_MACHINE), "Software\\Other"));
}

TEST(Registry, TwoProcessesWritingAtOnceLoseNothing) {
    create(HKEY_CURRENT_USER, "Software\\Shared");
    closeConnections();  // children open their own connections
    constexpr int kEach = 150;
    auto writer = [](int who) {
        return [who]() -> int {
            for (int i = 0; i < kEach; ++i) {
                Key k;
                if (createKey(HKEY_CURRENT_USER, "Software\\Shared\\W" + std::to_string(who), KEY_ALL_ACCESS, k))
                    return 1;
                if (setDword(k, "v" + std::to_string(i), static_cast<uint32_t>(i))) return 2;
                // A read-modify-write of one counter proves that the groups are serialised.
                Status s = runInTransaction([]() -> Status {
                    Key c;
                    Status st = createKey(HKEY_CURRENT_USER, "Software\\Shared", KEY_ALL_ACCESS, c);
                    uint32_t n = 0;
                    if (st == ERROR_SUCCESS && getDword(c, "counter", n) == ERROR_FILE_NOT_FOUND) n = 0;
                    return st == ERROR_SUCCESS ? setDword(c, "counter", n + 1) : st;
                });
                if (s) return 3;
            }
            return 0;
        };
    };
    pid_t pids[2];
    for (int w = 0; w < 2; ++w) {
        pids[w] = fork();
        if (pids[w] == 0) _exit(writer(w)());
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    Key c;
    ASSERT_EQ(openKey(HKEY_CURRENT_USER, "Software\\Shared", KEY_READ, c), ERROR_SUCCESS);
    uint32_t n = 0;
    EXPECT_EQ(getDword(c, "counter", n), ERROR_SUCCESS);
    EXPECT_EQ(n, 2u * kEach);
    for (int w = 0; w < 2; ++w) {
        Key k;
        ASSERT_EQ(openKey(HKEY_CURRENT_USER, "Software\\Shared\\W" + std::to_string(w), KEY_READ, k), ERROR_SUCCESS);
        std::vector<std::string> names;
        valueNames(k, names);
        EXPECT_EQ(names.size(), static_cast<size_t>(kEach));
    }
}

TEST(Registry, TransactionGroupIsAllOrNothing) {
    Status s = runInTransaction([]() -> Status {
        Key k = create(HKEY_CURRENT_USER, "Software\\Group\\A");
        setDword(k, "x", 1);
        create(HKEY_LOCAL_MACHINE, "Software\\Group\\B");
        return ERROR_CANTWRITE;  // something later failed
    });
    EXPECT_EQ(s, ERROR_CANTWRITE);
    EXPECT_FALSE(keyExists(Key::root(HKEY_CURRENT_USER), "Software\\Group"));
    EXPECT_FALSE(keyExists(Key::root(HKEY_LOCAL_MACHINE), "Software\\Group"));
    ASSERT_EQ(runInTransaction([]() -> Status { return setDword(create(HKEY_CURRENT_USER, "Software\\Group"), "y", 2); }),
              ERROR_SUCCESS);
    EXPECT_TRUE(keyExists(Key::root(HKEY_CURRENT_USER), "Software\\Group"));
}

TEST(Registry, ThirtyTwoBitViewOfTheMachineSoftware) {
    Key k;
    ASSERT_EQ(createKey(HKEY_LOCAL_MACHINE, "Software\\Vellumtrex\\Wipezone8", KEY_ALL_ACCESS | KEY_WOW64_32KEY, k),
              ERROR_SUCCESS);
    setString(k, "RootDir", "32");
    setString(create(HKEY_LOCAL_MACHINE, "Software\\Vellumtrex\\Wipezone8"), "RootDir", "64");
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, "Software\\Wow6432Node\\Vellumtrex\\Wipezone8", "RootDir"), "32");
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, "Software\\Vellumtrex\\Wipezone8", "RootDir", KEY_WOW64_32KEY), "32");
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, "Software\\Vellumtrex\\Wipezone8", "RootDir", KEY_WOW64_64KEY), "64");
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, "Software\\Vellumtrex\\Wipezone8", "RootDir"), "64");
    // Naming Wow6432Node in the 32-bit view is not redirected twice.
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, "Software\\Wow6432Node\\Vellumtrex\\Wipezone8", "RootDir", KEY_WOW64_32KEY), "32");
    // A key opened in a view passes it to its subkeys.
    Key sw;
    ASSERT_EQ(openKey(HKEY_LOCAL_MACHINE, "Software", KEY_READ | KEY_WOW64_32KEY, sw), ERROR_SUCCESS);
    Key sub;
    ASSERT_EQ(openKey(sw, "Vellumtrex\\Wipezone8", KEY_READ, sub), ERROR_SUCCESS);
    std::string v;
    getString(sub, "RootDir", v);
    EXPECT_EQ(v, "32");
    // Classes are shared except the redirected class keys.
    setString(create(HKEY_LOCAL_MACHINE, "Software\\Classes\\.vx"), "", "shared");
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, "Software\\Classes\\.vx", "", KEY_WOW64_32KEY), "shared");
    ASSERT_EQ(createKey(HKEY_CLASSES_ROOT, "CLSID\\{X}", KEY_ALL_ACCESS | KEY_WOW64_32KEY, k), ERROR_SUCCESS);
    EXPECT_TRUE(keyExists(Key::root(HKEY_CURRENT_USER), "Software\\Classes\\Wow6432Node\\CLSID\\{X}"));
    EXPECT_FALSE(keyExists(Key::root(HKEY_CLASSES_ROOT), "CLSID\\{X}"));
    EXPECT_TRUE(keyExists(Key::root(HKEY_CLASSES_ROOT), "CLSID\\{X}", KEY_WOW64_32KEY));
}

TEST(Registry, ClassesRootMergesUserOverMachine) {
    Key lm = create(HKEY_LOCAL_MACHINE, "Software\\Classes\\.txt");
    setString(lm, "", "txtfile");
    setString(lm, "Content Type", "text/plain");
    create(HKEY_LOCAL_MACHINE, "Software\\Classes\\.txt\\ShellNew");
    create(HKEY_LOCAL_MACHINE, "Software\\Classes\\MachineOnly");
    Key cu = create(HKEY_CURRENT_USER, "Software\\Classes\\.TXT");
    setString(cu, "", "userfile");
    create(HKEY_CURRENT_USER, "Software\\Classes\\.txt\\OpenWithList");
    create(HKEY_CURRENT_USER, "Software\\Classes\\.txt\\shellnew");

    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, ".txt", ""), "userfile");
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, ".txt", "Content Type"), "text/plain");
    EXPECT_EQ(subKeys(HKEY_CLASSES_ROOT, ".txt"), (std::vector<std::string>{"OpenWithList", "shellnew"}));
    auto top = subKeys(HKEY_CLASSES_ROOT, "");
    EXPECT_EQ(top, (std::vector<std::string>{".TXT", "MachineOnly"}));
    Key hcr;
    ASSERT_EQ(openKey(HKEY_CLASSES_ROOT, ".txt", KEY_ALL_ACCESS, hcr), ERROR_SUCCESS);
    std::vector<std::string> names;
    valueNames(hcr, names);
    EXPECT_EQ(names, (std::vector<std::string>{"", "Content Type"}));

    // Writes go to the user's copy when it has the key, new keys too.
    setString(hcr, "PerceivedType", "text");
    EXPECT_EQ(readString(HKEY_CURRENT_USER, "Software\\Classes\\.txt", "PerceivedType"), "text");
    Key nk;
    ASSERT_EQ(createKey(HKEY_CLASSES_ROOT, "MachineOnly\\New", KEY_ALL_ACCESS, nk), ERROR_SUCCESS);
    EXPECT_TRUE(keyExists(Key::root(HKEY_CURRENT_USER), "Software\\Classes\\MachineOnly\\New"));
    // A key only the machine has is written there, and only with the right to.
    create(HKEY_LOCAL_MACHINE, "Software\\Classes\\OnlyLM");
    Key mo;
    vx::platform::setAdministratorForTesting(false);
    EXPECT_EQ(openKey(HKEY_CLASSES_ROOT, ".txt\\ShellNew", KEY_ALL_ACCESS, mo), ERROR_SUCCESS);  // user copy exists
    EXPECT_EQ(openKey(HKEY_CLASSES_ROOT, "OnlyLM", KEY_ALL_ACCESS, mo), ERROR_ACCESS_DENIED);
    EXPECT_EQ(openKey(HKEY_CLASSES_ROOT, "OnlyLM", KEY_READ, mo), ERROR_SUCCESS);
    EXPECT_EQ(deleteValue(hcr, "Content Type"), ERROR_ACCESS_DENIED);  // shown by the machine's copy
    vx::platform::setAdministratorForTesting(std::nullopt);
    ASSERT_EQ(openKey(HKEY_CLASSES_ROOT, "OnlyLM", KEY_ALL_ACCESS, mo), ERROR_SUCCESS);
    setDword(mo, "x", 1);
    EXPECT_TRUE(valueExists(create(HKEY_LOCAL_MACHINE, "Software\\Classes\\OnlyLM"), "x"));
    EXPECT_EQ(deleteValue(hcr, "Content Type"), ERROR_SUCCESS);
    EXPECT_FALSE(valueExists(lm, "Content Type"));
}

TEST(Registry, UsersAndCurrentConfigRoots) {
    setString(create(HKEY_CURRENT_USER, "Software\\U"), "v", "mine");
    const std::string uid = std::to_string(getuid());
    EXPECT_EQ(readString(HKEY_USERS, uid + "\\Software\\U", "v"), "mine");
    auto hives = subKeys(HKEY_USERS, "");
    EXPECT_NE(std::find(hives.begin(), hives.end(), ".DEFAULT"), hives.end());
    EXPECT_NE(std::find(hives.begin(), hives.end(), uid), hives.end());
    setString(create(HKEY_CURRENT_USER, "Software\\Classes\\.u"), "", "cls");
    EXPECT_EQ(readString(HKEY_USERS, uid + "_Classes\\.u", ""), "cls");
    Key k;
    EXPECT_EQ(createKey(HKEY_USERS, "S-1-5-99", KEY_ALL_ACCESS, k), ERROR_ACCESS_DENIED);
    EXPECT_EQ(deleteTree(Key::root(HKEY_USERS), uid), ERROR_ACCESS_DENIED);  // hives stay
    EXPECT_EQ(deleteTree(Key::root(HKEY_USERS), uid + "_Classes"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(openKey(HKEY_USERS, "99999\\Software", KEY_READ, k), ERROR_FILE_NOT_FOUND);
    setString(create(HKEY_USERS, ".DEFAULT\\Control Panel"), "x", "default");
    EXPECT_EQ(readString(HKEY_USERS, ".default\\control panel", "x"), "default");
    EXPECT_FALSE(keyExists(Key::root(HKEY_CURRENT_USER), "Control Panel"));

    setString(create(HKEY_CURRENT_CONFIG, "Software\\Fonts"), "LogPixels", "96");
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts",
                         "LogPixels"),
              "96");
}

TEST(Registry, UnsupportedPartsSaySo) {
    Key k = create(HKEY_CURRENT_USER, "Software\\N");
    std::vector<uint8_t> sd;
    EXPECT_EQ(getKeySecurity(k, 4, sd), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(setKeySecurity(k, 4, sd), ERROR_NOT_SUPPORTED);
    Key remote;
    EXPECT_EQ(connectRegistry("\\\\fileserver", HKEY_LOCAL_MACHINE, remote), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(connectRegistry("", HKEY_CURRENT_USER, remote), ERROR_SUCCESS);
    EXPECT_TRUE(keyExists(remote, "Software\\N"));
    EXPECT_EQ(openKey(HKEY_PERFORMANCE_DATA, "", KEY_READ, remote), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(errorText(ERROR_ACCESS_DENIED), "Zugriff verweigert.\r\n");
}

TEST(Registry, DamagedHiveIsReportedAndLeftAlone) {
    const std::string file = vxtest::Sandbox::current().registryDir() + "/user.db";
    const std::string junk(4096, 'J');
    vxtest::Sandbox::current().writeFile(file, junk);
    Key k;
    EXPECT_EQ(createKey(HKEY_CURRENT_USER, "Software\\X", KEY_ALL_ACCESS, k), ERROR_BADDB);
    EXPECT_EQ(openKey(HKEY_CURRENT_USER, "Software", KEY_READ, k), ERROR_BADDB);
    EXPECT_EQ(vxtest::readFile(file), junk);
}

// The merged classes root with the user's part damaged: a value set on the root itself must fail
// and leave the damaged file as it is, not land in a hive that was never opened.
TEST(Registry, ClassesRootValueWithADamagedUserHiveFails) {
    const std::string file = vxtest::Sandbox::current().registryDir() + "/user.db";
    const std::string junk(4096, 'J');
    vxtest::Sandbox::current().writeFile(file, junk);
    const uint32_t one = 1;
    EXPECT_NE(setValue(Key::root(HKEY_CLASSES_ROOT), "v", REG_DWORD, &one, sizeof one), ERROR_SUCCESS);
    EXPECT_EQ(vxtest::readFile(file), junk);
}

TEST(Registry, LocationsFollowTheEnvironment) {
    const auto& sb = vxtest::Sandbox::current();
    EXPECT_EQ(userHivePath(), sb.registryDir() + "/user.db");
    EXPECT_EQ(machineHivePath(), sb.registryDir() + "/machine.db");
    unsetenv("VELLUMTREX_REGISTRY_DIR");
    EXPECT_EQ(userHivePath(), sb.configHome() + "/vellumtrex/registry/user.db");
    EXPECT_EQ(machineHivePath(), "/var/lib/vellumtrex/registry/machine.db");
    setString(create(HKEY_CURRENT_USER, "Software\\Loc"), "v", "1");
    struct stat st {};
    ASSERT_EQ(stat(userHivePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A backup is a consistent copy that opens as a hive of its own.
    const std::string copy = sb.makeDir("rp") + "/user.db";
    ASSERT_EQ(backupHive(HKEY_CURRENT_USER, copy), ERROR_SUCCESS);
    setenv("VELLUMTREX_REGISTRY_DIR", sb.makeDir("rp").c_str(), 1);
    EXPECT_EQ(readString(HKEY_CURRENT_USER, "Software\\Loc", "v"), "1");
}

TEST(Registry, ElevatedRunUsesTheInvokingUsersHive) {
    VX_SKIP_UNLESS_ROOT();
    struct passwd* pw = getpwuid(65534);
    if (!pw) GTEST_SKIP() << "no user 65534";
    unsetenv("VELLUMTREX_REGISTRY_DIR");
    setenv("PKEXEC_UID", "65534", 1);
    EXPECT_EQ(userHivePath(), std::string(pw->pw_dir) + "/.config/vellumtrex/registry/user.db");
    unsetenv("PKEXEC_UID");
    EXPECT_EQ(userHivePath(), vxtest::Sandbox::current().configHome() + "/vellumtrex/registry/user.db");
}

TEST(Registry, GroupRunsBesideADamagedMachineHive) {
    const std::string junk(4096, 'J');
    vxtest::Sandbox::current().writeFile(vxtest::Sandbox::current().registryDir() + "/machine.db", junk);
    ASSERT_EQ(runInTransaction([]() -> Status { return setDword(create(HKEY_CURRENT_USER, "Software\\Only"), "x", 1); }),
              ERROR_SUCCESS);
    Status s = runInTransaction([]() -> Status {
        Key k;
        Status st = createKey(HKEY_CURRENT_USER, "Software\\Both", KEY_ALL_ACCESS, k);
        return st ? st : createKey(HKEY_LOCAL_MACHINE, "Software\\Both", KEY_ALL_ACCESS, k);
    });
    EXPECT_NE(s, ERROR_SUCCESS);
    EXPECT_TRUE(keyExists(Key::root(HKEY_CURRENT_USER), "Software\\Only"));
    EXPECT_FALSE(keyExists(Key::root(HKEY_CURRENT_USER), "Software\\Both"));
    EXPECT_EQ(vxtest::readFile(vxtest::Sandbox::current().registryDir() + "/machine.db"), junk);
}

// The hive is reached with no link on the way: a link at its name, or a folder on its path swapped
// for one, never lets a write land in another file (an elevated run works in the user's space).
TEST(Registry, AHiveBehindALinkIsNotWritten) {
    const auto& sb = vxtest::Sandbox::current();
    const std::string other = sb.writeFile("elsewhere/fremd.db", "");
    const std::string atName = sb.makeDir("linked-name");
    ASSERT_EQ(symlink(other.c_str(), (atName + "/user.db").c_str()), 0);
    const std::string real = sb.makeDir("real-folder");
    const std::string onTheWay = sb.tmpDir() + "/linked-folder";
    ASSERT_EQ(symlink(real.c_str(), onTheWay.c_str()), 0);
    for (const std::string& dir : {atName, onTheWay}) {
        setenv("VELLUMTREX_REGISTRY_DIR", dir.c_str(), 1);
        Key k;
        EXPECT_NE(createKey(HKEY_CURRENT_USER, "Software\\Linked", KEY_ALL_ACCESS, k), ERROR_SUCCESS) << dir;
    }
    EXPECT_EQ(vxtest::readFile(other), "");
    EXPECT_FALSE(std::filesystem::exists(real + "/user.db"));
}
