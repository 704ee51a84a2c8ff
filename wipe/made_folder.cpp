#include "wipe/made_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::wipe {

Descriptor OpenMadeFolder(int atFd, const std::string& name, dev_t device) {
    Descriptor folder(::openat(atFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat made {};
    if (!folder.ok() || ::fstat(folder.get(), &made) != 0 || made.st_dev != device ||
        made.st_uid != geteuid())
        return Descriptor();
    return folder;
}

}  // namespace vx::wipe
