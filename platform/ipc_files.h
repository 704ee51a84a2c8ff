#pragma once
// Making, opening and removing the files of named objects (sockets, lock and state files) inside
// the scope's folder without ever acting on a path that someone else could have swapped. The
// session folder belongs to the user, and an elevated program (root) makes objects there too: a
// link or a hard link planted at an object's name must never make root change, write or give
// away anything outside that folder. So every step works relative to the folder held open, never
// follows a link, and changes mode and owner on the object itself before it appears under its name.
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/ipc.h"

namespace vx::platform {

// The scope's folder, held open for as long as objects in it are used.
class IpcFolder {
public:
    IpcFolder() = default;
    explicit IpcFolder(IpcScope scope);
    ~IpcFolder();
    IpcFolder(IpcFolder&& other) noexcept;
    IpcFolder& operator=(IpcFolder&& other) noexcept;
    IpcFolder(const IpcFolder&) = delete;
    IpcFolder& operator=(const IpcFolder&) = delete;

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    IpcScope scope() const { return scope_; }
    const std::string& path() const { return path_; }
    // The file name of an object in this folder; empty when it cannot have one.
    std::string leaf(std::string_view kind, std::string_view name) const;
    // Its full path, for the side that connects to it (empty when it cannot have one).
    std::string pathOf(const std::string& leaf) const;

private:
    int fd_ = -1;
    IpcScope scope_ = IpcScope::User;
    std::string path_;
};

// Opens the regular file `leaf` of the folder for reading and writing; with `create` it is made
// (0600, and in the session folder of an elevated process given to its user) when missing. A link
// at the name is never followed: with `create` it is removed and the file made in its place,
// otherwise the file counts as missing. A file with further names (a hard link to a file
// elsewhere), a file of a stranger, or anything that is not a regular file is refused. -1 when
// there is no such usable file.
int openIpcFile(const IpcFolder& folder, const std::string& leaf, bool create);

// The socket file an owner placed; removeIpcSocket removes that very file only.
struct IpcSocketFile {
    std::string leaf;
    dev_t dev = 0;
    ino_t ino = 0;
};

// Makes a socket of `type` (SOCK_SEQPACKET, SOCK_DGRAM, with SOCK_CLOEXEC etc.), bound under the
// name `leaf` with exactly `mode` and, in the session folder of an elevated process, owned by its
// user. It is bound inside a private folder of its own, given its mode and owner there, and then
// renamed into place: a stale socket or a link at the name is replaced without being followed,
// anything else there (a folder) makes it fail. The caller must own the name (its owner lock).
// With passCredentials, SO_PASSCRED is on before the socket has a name, so no datagram arrives
// without its sender. A connecting socket already listens when its name appears, so a client
// that finds the name is never refused. Returns the socket, -1 on failure.
int bindIpcSocket(const IpcFolder& folder, const std::string& leaf, int type, mode_t mode,
                  IpcSocketFile* placed, bool passCredentials = false);

// Removes the socket placed by bindIpcSocket, when the name still holds it.
void removeIpcSocket(const IpcFolder& folder, const IpcSocketFile& placed);

}  // namespace vx::platform
