#include "tasks/task_files.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/in_out_error.h"
#include "base/paths.h"
#include "platform/descriptor_walk.h"
#include "platform/file_save.h"
#include "platform/files.h"

namespace vx::tasks {

using vx::base::EInOutError;
using vx::base::TShredderTask;

namespace {

std::string native(const QString& name) { return QFile::encodeName(name).toStdString(); }

[[noreturn]] void raise(const QString& name, const char* what, int error) {
    throw EInOutError(native(name) + ": " + what + ": " + vx::platform::errorText(error));
}

// Reads up to size bytes; fewer only at the end of the file.
size_t readFully(int fd, void* into, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, static_cast<char*>(into) + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return size_t(-1);
        if (n == 0) break;
        got += size_t(n);
    }
    return got;
}

void save(const QString& name, const void* data, size_t size) {
    const int error = vx::platform::saveFile(native(name), data, size);
    if (error != 0) raise(name, "lässt sich nicht schreiben", error);
}

}  // namespace

QString TaskListFileName() {
    return vx::base::GetUserDataFolder(QString(), QStringLiteral("VXQuillmark")) +
           QStringLiteral("Schedule8.dat");
}

void LoadTaskList(const QString& FileName, std::vector<TShredderTask>& Tasks) {
    vx::platform::UniqueFd fd(::open(native(FileName).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.ok()) {
        if (errno == ENOENT) return;
        raise(FileName, "lässt sich nicht öffnen", errno);
    }
    TShredderTask record;
    for (;;) {
        const size_t got = readFully(fd.get(), &record, sizeof record);
        if (got == size_t(-1)) raise(FileName, "lässt sich nicht lesen", errno);
        if (got == 0) return;
        if (got < sizeof record) raise(FileName, "endet vorzeitig", EIO);
        Tasks.push_back(record);
    }
}

void SaveTaskList(const QString& FileName, const std::vector<TShredderTask>& Tasks) {
    save(FileName, Tasks.data(), Tasks.size() * sizeof(TShredderTask));
}

TShredderTask ReadTaskFile(const QString& FileName) {
    vx::platform::UniqueFd fd(::open(native(FileName).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.ok()) raise(FileName, "lässt sich nicht öffnen", errno);
    TShredderTask record;
    const size_t got = readFully(fd.get(), &record, sizeof record);
    if (got == size_t(-1)) raise(FileName, "lässt sich nicht lesen", errno);
    if (got < sizeof record) raise(FileName, "endet vorzeitig", EIO);
    return record;
}

void WriteTaskFile(const QString& FileName, const TShredderTask& Task) {
    save(FileName, &Task, sizeof Task);
}

}  // namespace vx::tasks
