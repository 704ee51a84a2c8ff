#pragma once
// What the hook tests share: a user for the watched programs (nobody when the tests run as root,
// since the hook stays out of root's processes), that user's runtime folder, a switched-on
// session in a state folder of our own, and the processes around the hook: the probe program
// (with or without the library), a recording monitor and the real service host.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "zones/zone_query_record.h"

namespace vxtest::zones {

struct ProbeResult {
    bool ran = false;
    long rc = -2;
    int err = 0;
};

class ZoneHookFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A folder owned by the watched user that it can reach.
    std::string userDir(const std::string& name);
    // A file of the watched user with `content`.
    std::string userFile(const std::string& path, const std::string& content);
    // Writes the state file; with `listOwnSession` this session is switched on.
    void writeState(bool listOwnSession, const std::string& exclude = "VXWipezone*");

    // Runs the probe (or another program file) as the watched user; with the library preloaded
    // unless `withHook` is false.
    ProbeResult probe(const std::vector<std::string>& args, bool withHook = true,
                      const std::string& program = {}, const std::string& cwd = {});

    // A monitor that records every record it receives and answers `answer` after `delayMs`.
    void startRecorder(int answer, unsigned delayMs = 0);
    void stopRecorder();
    // The records received so far.
    std::vector<vx::zones::ZoneQueryRecord> received();
    std::vector<vx::zones::ZoneQueryRecord> queries();  // kind 1 only

    // The service host with the zone file of `zones` in its data folder; false when it did not
    // come up.
    bool startHost(const std::vector<std::string>& zones);
    void stopHost();
    std::string hostOutput();

    // Without XDG_RUNTIME_DIR (su, cron, ssh without logind): the watched programs and the
    // recorder find the queue by the home folder (runtime_) alone.
    bool withRuntimeDir_ = true;
    // The recorder's socket as the watched user's programs find it.
    std::string queueSocket() const;

    uid_t user_ = 0;
    std::string runtime_, state_, hookLibrary_, probeProgram_;
    pid_t recorder_ = -1;
    int recordPipe_ = -1;
    pid_t host_ = -1;
    int hostPipe_ = -1;
    std::string hostOut_;
};

std::string zoneText(const char16_t (&field)[vx::zones::kZoneTextUnits]);
// Reads a whole file, or through a descriptor from its start.
std::string contentOf(int fd);

}  // namespace vxtest::zones
