#pragma once
// The folders dropped onto the shredder list go after its run only where the run emptied them:
// each folder tree is removed from the bottom up, folder by folder, as long as a folder is empty.
// A file left in it (one that could not be shredded, one that was never listed), a link, or
// another volume mounted inside keeps that folder and every folder above it. Nothing is deleted
// that was not shredded first, and no link is followed.
#include <QString>
#include <QStringList>

namespace vx::filetools {

// The folders that stay (as given); a folder that is no longer there does not stay.
QStringList RemoveEmptiedFolders(const QStringList& Folders);

}  // namespace vx::filetools
