#include "platform/ipc_mailslot.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/ipc_files.h"
#include "platform/ipc_mutex.h"

namespace vx::platform {
namespace {

std::string slotName(const std::string& name) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool sameText(std::string a, std::string b) {
    return slotName(a) == slotName(b);
}

}  // namespace

std::string computerName() {
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0) return "localhost";
    return buf;
}

std::unique_ptr<MailslotReceiver> MailslotReceiver::open(const std::string& name) {
    std::string lower = slotName(name);
    IpcFolder folder(IpcScope::User);
    auto owner = NamedMutex::tryAcquireObject(folder, "mailslot-owner", lower);
    if (!owner) return nullptr;
    std::unique_ptr<MailslotReceiver> r(new MailslotReceiver);
    r->owner_ = std::move(owner);
    const std::string leaf = folder.leaf("mailslot", lower);
    sockaddr_un addr;
    if (!ipcSocketAddress(folder.pathOf(leaf), addr)) return nullptr;
    // a socket left by an owner that died is replaced
    r->fd_ = bindIpcSocket(folder, leaf, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0600,
                           &r->socketFile_, true);
    if (r->fd_ < 0) return nullptr;
    r->folder_ = std::make_unique<IpcFolder>(std::move(folder));
    return r;
}

MailslotReceiver::~MailslotReceiver() {
    if (fd_ >= 0) close(fd_);
    if (folder_) removeIpcSocket(*folder_, socketFile_);
}

bool MailslotReceiver::read(MailslotMessage& out) {
    for (;;) {
        // The size of the next datagram, asked of that datagram itself: a size asked of the
        // socket before it arrived would cut it.
        ssize_t size = recv(fd_, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
        if (size < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        out.data.assign(static_cast<size_t>(size) + 1, 0);
        iovec iov{out.data.data(), out.data.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        ssize_t n = recvmsg(fd_, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        out.data.resize(static_cast<size_t>(n));
        out.sender = IpcPeer{};
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
                ucred cred;
                std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
                out.sender = {cred.uid, cred.gid, cred.pid};
            }
        }
        return true;
    }
}

bool MailslotReceiver::wait(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN);
}

bool sendMailslot(const std::string& recipient, const std::string& name, const void* data,
                  size_t size) {
    if (recipient != "." && recipient != "*" && !sameText(recipient, computerName()) &&
        !sameText(recipient, "localhost"))
        return false;  // no mailslots across machines here
    sockaddr_un addr;
    if (!ipcSocketAddress(ipcObjectPath(IpcScope::User, "mailslot", slotName(name)), addr)) return false;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ssize_t n = sendto(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT,
                       reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    close(fd);
    return n == static_cast<ssize_t>(size);
}

}  // namespace vx::platform
