#pragma once
// Named IPC queues: a request of a given length goes to the queue's owner, one of the owner's
// worker threads runs its callback, and what the callback wrote into the answer buffer (exactly the
// size the sender asked for) comes back. Built on SOCK_SEQPACKET Unix sockets in the scope's
// folder; every request carries the kernel's account of its sender.
//
// The client side (sendIpcMessage) lives in its own object file and needs no threads, so the hook
// library can link it alone.
#include <cstdint>
#include <string>

#include "platform/ipc.h"

namespace vx::platform {

// Largest request or answer a queue carries.
constexpr uint32_t kIpcMaxMessage = 64 * 1024;

// Runs on a worker thread of the owner for every accepted request. The answer buffer holds
// answerLength zero bytes on entry; what the callback leaves there is the answer.
using IpcQueueCallback = void (*)(const char* name, const void* message, uint32_t messageLength,
                                  void* answer, uint32_t answerLength, const IpcPeer& sender,
                                  void* context);

struct IpcQueueOptions {
    unsigned maxThreads = 16;        // worker threads serving requests at once
    unsigned maxQueueLength = 4096;  // requests waiting for a worker; more are refused
    // Requests of any other length are refused before the callback sees them; 0 admits any length.
    uint32_t requestSize = 0;
    IpcScope scope = IpcScope::User;
    // A user queue serves the session's user only. A system queue (the service) admits every
    // user and leaves the check of each request against its sender to the callback.
    bool acceptAnyUser = false;
};

// Called by a callback that does not take its request (its owner has no room for it): the sender's
// send then fails at once, whatever the callback wrote into the answer.
void refuseIpcRequest();

// Creates the queue and starts serving it. False when the name is taken by a running owner (in
// this process or another), or the socket cannot be made.
bool createIpcQueue(const std::string& name, IpcQueueCallback callback, void* context,
                    const IpcQueueOptions& options = {});

// Stops serving: no new request is accepted, waiting requests fail at their senders, callbacks
// that run are waited for (unless called from one of them), with the message pump running
// meanwhile so that a callback waiting for this thread can end. False when no such queue is
// served by this process.
bool destroyIpcQueue(const std::string& name, IpcScope scope = IpcScope::User);

// Sends a request and waits for the answer. True when the request was delivered and the owner's
// callback returned within the time-out (milliseconds or kIpcInfinite); the answer then stands in
// the buffer. False at once when no queue of that name exists or its owner refused the request,
// and False on time-out. With handleMessages the installed message pump runs while waiting.
bool sendIpcMessage(const std::string& name, const void* request, uint32_t requestLength,
                    void* answer, uint32_t answerLength, uint32_t timeoutMs = kIpcInfinite,
                    bool handleMessages = false, IpcScope scope = IpcScope::User);

// Wire format, shared by both sides. A request is one packet: this header, then the request. An
// answer is one packet: one status byte (0 = answered), then exactly answerLength bytes; a refusal
// is the status byte kIpcRefused alone.
struct IpcRequestHeader {
    uint32_t magic;
    uint32_t requestLength;
    uint32_t answerLength;
};
constexpr uint32_t kIpcRequestMagic = 0x31515856;  // "VXQ1"
constexpr unsigned char kIpcRefused = 1;

}  // namespace vx::platform
