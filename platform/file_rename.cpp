#include "platform/file_rename.h"

#include <cerrno>

#include "platform/descriptor_walk.h"

namespace vx::platform {

int renameNoReplace(const std::string& from, const std::string& to) {
    HeldEntry source, target;
    if (!holdEntry(from, source)) return errno;
    if (!holdEntry(to, target)) return errno;
    return renameEntryNoReplace(source.folder.get(), source.name, target.folder.get(), target.name);
}

}  // namespace vx::platform
