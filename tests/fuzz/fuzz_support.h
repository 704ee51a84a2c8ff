#pragma once
// What the harnesses share: the bytes of one run as a file, for the readers that take a name.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace vxfuzz {

// A private folder below $TMPDIR (or /tmp), made once per process.
inline const std::string& scratchFolder() {
    static const std::string folder = [] {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vxfuzz-XXXXXX";
        return std::string(mkdtemp(pattern.data()) ? pattern.c_str() : "/nonexistent");
    }();
    return folder;
}

// Writes the input as `name` in the scratch folder and returns its path.
inline std::string asFile(const char* name, const uint8_t* data, size_t size) {
    const std::string path = scratchFolder() + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return path;
}

// The session's runtime folder of a reader that looks there (and a service that publishes there)
// becomes a private one in the scratch folder, so a run never touches the real session's.
inline const std::string& privateRuntimeFolder() {
    static const std::string folder = [] {
        const std::string run = scratchFolder() + "/run";
        ::mkdir(run.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        return run;
    }();
    return folder;
}

// The registry store of a reader that writes into it (an import, a restore point) becomes a private
// one in the scratch folder, so a run never touches the user's or the machine's store.
inline const std::string& privateRegistryFolder() {
    static const std::string folder = [] {
        const std::string registry = scratchFolder() + "/registry";
        ::mkdir(registry.c_str(), 0700);
        setenv("VELLUMTREX_REGISTRY_DIR", registry.c_str(), 1);
        return registry;
    }();
    return folder;
}

}  // namespace vxfuzz
