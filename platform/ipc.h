#pragma once
// Named objects shared between the suite's processes: where they live, who may use them, and the
// message pump that a waiting sender keeps running. The named queues, mailslots, mutexes, events
// and program endpoints (ipc_*.h) build on this. No Qt, no exceptions out: the hook library links
// the client side.
#include <sys/types.h>
#include <sys/un.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace vx::platform {

// Objects of the user's session live in $XDG_RUNTIME_DIR/vellumtrex/ (0700), without that variable
// in /run/user/<uid>/vellumtrex/ where logind made the folder, else in ~/.vellumtrex-run/ (never
// in a folder all users share); objects of the root service in /run/vellumtrex/
// (VELLUMTREX_SYSTEM_RUN_DIR overrides it).
enum class IpcScope { User, System };

// The user-scope folder's name in the home folder, for sessions without a runtime folder.
inline constexpr char kHomeRunFolder[] = ".vellumtrex-run";

constexpr uint32_t kIpcInfinite = 0xFFFFFFFFu;

// The kernel's account of the other end of a connection or datagram.
struct IpcPeer {
    uid_t uid = static_cast<uid_t>(-1);
    gid_t gid = static_cast<gid_t>(-1);
    pid_t pid = 0;
};

// The folder of the scope, created when missing. Empty when it cannot be made or is not safe (not
// a folder, a link, owned by another user, or open to others).
std::string ipcDirectory(IpcScope scope);
// The same folder opened (O_DIRECTORY, never through a link) after the same checks; -1 when
// unusable. Objects are made, opened and removed relative to it (ipc_files.h).
int openIpcDirectory(IpcScope scope, std::string* path = nullptr);

// Path of a named object of one kind ("queue", "mutex", ...) in the scope's folder. Names are kept
// as given where they are plain; other bytes are escaped, and overlong names end in a digest, so
// every name maps to its own path that fits a socket address. Empty when the folder is unusable.
std::string ipcObjectPath(IpcScope scope, std::string_view kind, std::string_view name);
// The object's file name inside the folder dir (what ipcObjectPath puts after dir + "/").
std::string ipcObjectLeaf(const std::string& dir, std::string_view kind, std::string_view name);

// The socket address of an object path; false when the path is empty or does not fit.
bool ipcSocketAddress(const std::string& path, sockaddr_un& addr);

// The user this process works for: the real user, or the user who started an elevated process
// (PKEXEC_UID, SUDO_UID or VELLUMTREX_INVOKING_UID, read only when running as root).
uid_t invokingUserId();

// Whether a peer of a user-scope object may use it: this session's user (the process's own
// effective user or the user it works for) or root, which can reach everything anyway (an elevated
// main program serves and sends in the user's folder). Every other user is refused.
bool isTrustedPeer(uid_t uid);

// Gives a file that an elevated process created in the user's space back to that user.
void giveToInvokingUser(const std::string& path);
// The same for an object this process holds open (no path that could be swapped meanwhile); true
// when it now belongs to that user.
bool giveFdToInvokingUser(int fd);

// The pump a sender runs while it waits with "handle messages": a Qt program installs
// QCoreApplication::processEvents (base/ipc_qt.h). Without one, waiting just waits.
using MessagePump = void (*)();
void setMessagePump(MessagePump pump);
MessagePump messagePump();
// Runs the installed pump once (nothing when none is installed).
void pumpMessages();

// Milliseconds of a steady clock, for time-outs.
uint64_t ipcNowMs();

}  // namespace vx::platform
