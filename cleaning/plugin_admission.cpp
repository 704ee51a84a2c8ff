#include "cleaning/plugin_admission.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/descriptor_walk.h"

namespace vx::cleaning {

bool IsOwnPluginFile(const QString& PluginFolder, const QString& File) {
    if (PluginFolder.isEmpty()) return false;
    const QString folderPath =
        PluginFolder.endsWith(QLatin1Char('/')) ? PluginFolder : PluginFolder + QLatin1Char('/');
    if (!File.startsWith(folderPath)) return false;
    const QString name = File.mid(folderPath.size());
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return false;
    vx::platform::UniqueFd folder(
        ::open(QFile::encodeName(folderPath).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat folderState {};
    if (!folder.ok() || ::fstat(folder.get(), &folderState) != 0 || (folderState.st_mode & 022) != 0)
        return false;
    vx::platform::UniqueFd file(
        ::openat(folder.get(), QFile::encodeName(name).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!file.ok() || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 022) != 0)
        return false;
    return st.st_uid == 0 || st.st_uid == ::geteuid() || st.st_uid == folderState.st_uid;
}

}  // namespace vx::cleaning
