#pragma once
// The injector service as a real process in a folder of its own: its run folder (queues and
// wipezone.state), a preload list with lines of others, its spool, its boot id and a root-owned
// copy of the hook library. Clients send from this process, from children in sessions of their
// own, or as another user.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"

namespace vxtest::zones {

// A child whose standard output is read line by line.
class ChildProcess {
public:
    // Runs argv after `prepare` (in the child) with stdout (and stderr) into a pipe.
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               void (*prepare)(void*) = nullptr, void* context = nullptr);
    // Reads until the output holds `text` or timeoutMs passed.
    bool waitFor(const std::string& text, int timeoutMs = 20000);
    // Sends the signal and waits for the end; the exit code (-1 when killed).
    int stop(int signal);
    // Waits for the end; -1 on time-out or when killed.
    int wait(int timeoutMs = 30000);
    std::string output();
    pid_t pid() const { return pid_; }
    ~ChildProcess();

private:
    void drain(int timeoutMs);
    pid_t pid_ = -1;
    int out_ = -1;
    std::string text_;
};

// A process in a session of its own that switches the hook on and off when told.
class SessionClient {
public:
    SessionClient();
    ~SessionClient();
    // The answer of the service (0 or 1), or -100 when the request was not delivered.
    int send(bool enable);
    uint32_t session() const { return session_; }

private:
    pid_t pid_ = -1;
    uint32_t session_ = 0;
    int toChild_ = -1, fromChild_ = -1;
};

// Opens a new audit (login) session for this process, as pam does at a login, owned by `owner`;
// its children inherit it. False where the kernel refuses (no audit support, or the login uid is
// set and may not change).
bool newAuditSession(uid_t owner);
// This process in a session of `owner` (a new one unless it is in one already).
bool ensureAuditSession(uid_t owner);

// The answer of one injection request sent from this process (-100: not delivered).
int sendInjection(bool enable);
// The same with room for the reason of a refusal, which lands in *why.
int sendInjection(bool enable, std::string* why);
// The answer byte of a delete-at-restart request for `path` (-100: not delivered).
int sendDelayedDelete(const std::string& path);

class InjectorFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    bool startService();
    int stopService();
    std::string stateText();
    std::string listText();
    void setBootId(const std::string& id);

    std::string run_, list_, spool_, hook_, bootFile_;
    std::vector<std::unique_ptr<ScopedEnv>> env_;
    std::unique_ptr<ChildProcess> service_;
};

}  // namespace vxtest::zones
