#include "platform/mount_state.h"

#include <libmount/libmount.h>

namespace vx::platform {

bool fileSystemReadOnly(const std::string& mountPoint, bool& readOnly) {
    std::string target = mountPoint;
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    libmnt_table* table = mnt_new_table_from_file("/proc/self/mountinfo");
    if (!table) return false;
    bool found = false;
    // The last mount at a path is the one its files are reached through.
    if (libmnt_fs* fs = mnt_table_find_target(table, target.c_str(), MNT_ITER_BACKWARD)) {
        const char* options = mnt_fs_get_fs_options(fs);  // the superblock's own options
        char* value = nullptr;
        size_t size = 0;
        readOnly = options && mnt_optstr_get_option(options, "ro", &value, &size) == 0;
        found = options != nullptr;
    }
    mnt_unref_table(table);
    return found;
}

}  // namespace vx::platform
