#pragma once
// Pieces the shell tests share: a stand-in helper program that records the list file it was
// started with, the install key that points the extension at it, and waiting for a file.
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/registry.h"
#include "tests/support/sandbox.h"

namespace vxshelltest {

namespace reg = vx::platform::registry;

// A "Clickwarden" in its own folder that copies its one argument's file to <folder>/got.list,
// writes the argument to got.arg and the file's mode to got.mode. Returns the folder.
inline std::string makeRecordingHelper(const std::string& name = "helper") {
    const auto& box = vxtest::Sandbox::current();
    const std::string folder = box.makeDir(name);
    const std::string script = box.writeFile(
        name + "/Clickwarden",
        "#!/bin/sh\n"
        "d=$(dirname \"$0\")\n"
        "cp \"$1\" \"$d/got.list.part\" && stat -c %a \"$1\" > \"$d/got.mode\" && "
        "printf '%s' \"$1\" > \"$d/got.arg\" && printf '%s' \"$#\" > \"$d/got.count\" && "
        "mv \"$d/got.list.part\" \"$d/got.list\"\n");
    chmod(script.c_str(), 0755);
    return folder;
}

inline void setMachineRootDir(const std::string& folder) {
    reg::Key key;
    ASSERT_EQ(reg::createKey(reg::HKEY_LOCAL_MACHINE, "Software\\Vellumtrex\\Quillmark",
                             reg::KEY_ALL_ACCESS, key),
              reg::ERROR_SUCCESS);
    ASSERT_EQ(reg::setString(key, "RootDir", folder), reg::ERROR_SUCCESS);
}

inline bool waitForFile(const std::string& path, int timeoutMs = 10000) {
    struct stat st {};
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (stat(path.c_str(), &st) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace vxshelltest
