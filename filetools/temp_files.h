#pragma once
// The files of the temporary folder that the directories page lists for shredding. In a folder
// that others may write to as well (the shared /tmp: sticky and writable by everyone) only the
// running user's own regular files are listed, and only the user's own folders are entered: a
// process running as root would otherwise put every other user's temporary files up for
// shredding. A private temporary folder lists every file below it.
#include <QString>
#include <QStringList>

#include <functional>

namespace vx::filetools {

// Folder: with or without a trailing "/". OnFolder runs for every folder entered.
QStringList ListTemporaryFiles(const QString& Folder,
                               const std::function<void(const QString&)>& OnFolder = {});

}  // namespace vx::filetools
