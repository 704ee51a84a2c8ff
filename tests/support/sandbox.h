#pragma once
// The sandbox every test runs in: a fresh HOME, XDG folders, runtime folder (0700), temp folder and
// registry folder, made before each test and removed after it. Installed by the test mains, so a
// test never touches the real user's files or another test's.
#include <gtest/gtest.h>

#include <string>

namespace vxtest {

class Sandbox {
public:
    // The sandbox of the running test; empty paths outside a test.
    static const Sandbox& current();

    const std::string& root() const { return root_; }
    const std::string& home() const { return home_; }
    const std::string& configHome() const { return configHome_; }
    const std::string& dataHome() const { return dataHome_; }
    const std::string& cacheHome() const { return cacheHome_; }
    const std::string& runtimeDir() const { return runtimeDir_; }
    const std::string& tmpDir() const { return tmpDir_; }
    const std::string& registryDir() const { return registryDir_; }

    // A fresh folder below the sandbox's temp folder.
    std::string makeDir(const std::string& name) const;
    // Writes a file (folders are created); returns its path.
    std::string writeFile(const std::string& relPath, const std::string& content) const;

    void create();   // makes the folders and points the environment at them
    void destroy();  // unmounts anything left mounted inside, removes the tree, restores the environment

private:
    std::string root_, home_, configHome_, dataHome_, cacheHome_, runtimeDir_, tmpDir_,
        registryDir_;
};

// Installs the per-test sandbox listener; called by the test mains.
void installSandbox();

// Whether this process may mount loop images (root and a working loop mount), with the reason.
bool canMount(std::string* why = nullptr);
bool isRoot();

// Reads a whole file; empty on failure.
std::string readFile(const std::string& path);

}  // namespace vxtest

#define VX_SKIP_UNLESS_ROOT()                                                          \
    do {                                                                               \
        if (!::vxtest::isRoot()) GTEST_SKIP() << "needs root (effective uid 0)";       \
    } while (0)

#define VX_SKIP_UNLESS_MOUNT()                                                         \
    do {                                                                               \
        std::string vxWhy_;                                                            \
        if (!::vxtest::canMount(&vxWhy_)) GTEST_SKIP() << "mounting not permitted: " << vxWhy_; \
    } while (0)
