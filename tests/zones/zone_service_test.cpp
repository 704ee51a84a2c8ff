// The decision service in-process: its answers, what reaches the log and in which kind, the
// reload channel, the info queue's limit and closing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/ipc_queue.h"
#include "tests/support/sandbox.h"
#include "zones/monitor/zone_query_service.h"

using namespace vx::zones;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

ZoneQueryRecord makeRecord(int32_t kind, const std::string& file, const std::string& program,
                           int64_t size = 1, uint32_t flags = 0) {
    ZoneQueryRecord r{};
    r.RecordType = kind;
    r.Flags = flags;
    r.FileSize = size;
    putZoneText(r.FileName, file.data(), file.size(), false);
    putZoneText(r.ProgramName, program.data(), program.size(), false);
    return r;
}

class ZoneService : public ::testing::Test {
protected:
    void SetUp() override {
        const auto& box = vxtest::Sandbox::current();
        zone_ = box.makeDir("zone");
        data_ = box.makeDir("data");
        writeZones({zone_ + "/*.*"});
        writeLines(data_ + "/SecureFileWL.lst", "*.tmp\n");
        writeLines(data_ + "/SecureAppWL.lst", "Editor\n");
        service_ = std::make_unique<ZoneQueryService>(
            ZoneQueryService::Files::InFolder(q(data_)), [this](const ZoneQueryRecord& r) {
                std::lock_guard lock(mutex_);
                log_.push_back(r);
            });
        ASSERT_TRUE(service_->LoadLists());
    }
    void TearDown() override { service_.reset(); }

    void writeZones(const std::vector<std::string>& zones) {
        std::string text;
        for (size_t i = 0; i < zones.size(); ++i)
            text += "[" + std::to_string(i) + "]\nZone=" + zones[i] + "\n";
        writeLines(data_ + "/VXWipezone.ini", text);
    }
    static void writeLines(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::trunc) << text;
    }
    std::string file(const std::string& name) {
        const std::string path = zone_ + "/" + name;
        std::ofstream(path) << "data";
        return path;
    }
    int32_t ask(const ZoneQueryRecord& r, pid_t sender = 0) {
        int32_t answer = 0;
        service_->OnZoneQuery(&r, sizeof r, &answer, sizeof answer, sender);
        return answer;
    }
    // Waits until the log holds n records (the threads run with no pause).
    std::vector<ZoneQueryRecord> logOf(size_t n) {
        for (int i = 0; i < 1000; ++i) {
            {
                std::lock_guard lock(mutex_);
                if (log_.size() >= n) return log_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::lock_guard lock(mutex_);
        return log_;
    }
    std::vector<int32_t> kinds(const std::vector<ZoneQueryRecord>& log) {
        std::vector<int32_t> k;
        for (const auto& r : log) k.push_back(r.RecordType);
        return k;
    }

    std::string zone_, data_;
    std::unique_ptr<ZoneQueryService> service_;
    std::mutex mutex_;
    std::vector<ZoneQueryRecord> log_;
};

TEST_F(ZoneService, AnswersAndLogsEachDecisionWithItsKind) {
    const std::string txt = file("a.txt"), tmp = file("a.tmp");
    EXPECT_EQ(ask(makeRecord(zrkQuery, tmp, "/usr/bin/Editor")), -1);  // file listed: 8, not 9
    EXPECT_EQ(ask(makeRecord(zrkQuery, txt, "/usr/bin/Editor")), -1);  // program listed: 9
    EXPECT_EQ(ask(makeRecord(zrkQuery, txt, "/usr/bin/rm", 4)), 1);    // in the zone: 5
    EXPECT_EQ(ask(makeRecord(zrkQuery, "/usr/bin/env", "/usr/bin/rm")), -1);  // out: 4
    EXPECT_EQ(ask(makeRecord(zrkWatchNotice, "Überwache folgende Anwendung:", "/usr/bin/rm")), -1);
    service_->StartThreads(0, 0);
    const auto log = logOf(5);
    EXPECT_EQ(kinds(log), (std::vector<int32_t>{8, 9, 5, 4, 7}));
    EXPECT_EQ(service_->DeletedFilesTotal(), 1);
    EXPECT_EQ(service_->DeletedBytes(), 4);
}

TEST_F(ZoneService, LeavesAZoneFileHeldElsewhereAloneWithoutALogEntry) {
    const std::string held = file("held.txt");
    const int fd = open(held.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ask(makeRecord(zrkQuery, held, "/usr/bin/rm")), -1);
    // A truncating caller's own descriptor is no other handle: here we are that caller.
    EXPECT_EQ(ask(makeRecord(zrkQuery, held, "/usr/bin/rm", 1, zcfCallerHoldsFile), getpid()), 1);
    close(fd);
    service_->StartThreads(0, 0);
    EXPECT_EQ(kinds(logOf(1)), std::vector<int32_t>{5});
}

TEST_F(ZoneService, DeletedNoticesCarryTheWaitingCountAndAreNeverDropped) {
    for (int i = 0; i < 3; ++i) ask(makeRecord(zrkDeletedNotice, file("d" + std::to_string(i)), "/bin/rm"));
    // A full info queue drops answers of -1 and watch notices, counting them, never approvals.
    const auto out = makeRecord(zrkQuery, "/usr/bin/env", "/bin/rm");
    for (size_t i = 0; i < ZoneQueryService::kInfoQueueLimit + 2; ++i) ask(out);
    EXPECT_EQ(service_->DroppedInfoRecords(), 2u);
    EXPECT_EQ(ask(makeRecord(zrkQuery, file("late.txt"), "/bin/rm")), 1);
    service_->StartThreads(0, 0);
    const auto log = logOf(ZoneQueryService::kInfoQueueLimit + 4);
    ASSERT_EQ(log.size(), ZoneQueryService::kInfoQueueLimit + 4);
    std::vector<int64_t> deleted;
    int approved = 0;
    for (const auto& r : log) {
        if (r.RecordType == zrkPhysicalDeletion) deleted.push_back(r.FileSize);
        if (r.RecordType == zrkInZone) ++approved;
    }
    EXPECT_EQ(deleted, (std::vector<int64_t>{3, 2, 1}));
    EXPECT_EQ(approved, 1);
}

TEST_F(ZoneService, QueriesThatMeetAreBothEvaluatedAndLogged) {
    ASSERT_TRUE(service_->CreateQueryQueue());
    const auto a = makeRecord(zrkQuery, file("one.txt"), "/bin/rm");
    const auto b = makeRecord(zrkQuery, file("two.txt"), "/bin/rm");
    int32_t answers[2] = {0, 0};
    std::thread t1([&] { vx::platform::sendIpcMessage(kZoneQueueName, &a, sizeof a, &answers[0], 4, 5000); });
    std::thread t2([&] { vx::platform::sendIpcMessage(kZoneQueueName, &b, sizeof b, &answers[1], 4, 5000); });
    t1.join();
    t2.join();
    EXPECT_EQ(answers[0], 1);
    EXPECT_EQ(answers[1], 1);
    service_->StartThreads(0, 0);
    EXPECT_EQ(kinds(logOf(2)), (std::vector<int32_t>{5, 5}));
    // A request of another size never reaches the decision.
    char small[16] = {};
    int32_t answer = 0;
    EXPECT_FALSE(vx::platform::sendIpcMessage(kZoneQueueName, small, sizeof small, &answer, 4, 2000));
}

TEST_F(ZoneService, ReloadKeepsZonesWithoutAZoneFileAndEmptiesMissingWhiteLists) {
    ASSERT_TRUE(service_->CreateReloadChannel());
    const char one = 1;
    auto reload = [&] {
        ASSERT_TRUE(vx::platform::sendIpcMessage(kZoneReloadChannelName, &one, 1, nullptr, 0));
    };
    ASSERT_EQ(unlink((data_ + "/VXWipezone.ini").c_str()), 0);
    ASSERT_EQ(unlink((data_ + "/SecureFileWL.lst").c_str()), 0);
    reload();
    EXPECT_EQ(service_->Zones(), QStringList{q(zone_ + "/*.*")});
    EXPECT_TRUE(service_->IgnoreFileList().isEmpty());
    EXPECT_EQ(service_->IgnoreAppList(), QStringList{"Editor"});
    writeZones({"/elsewhere/*.*", "*.doc"});
    reload();
    EXPECT_EQ(service_->Zones(), (QStringList{"/elsewhere/*.*", "*.doc"}));
    EXPECT_EQ(ask(makeRecord(zrkQuery, file("now.txt"), "/bin/rm")), -1);
}

TEST_F(ZoneService, AnswersLeaveUnaskedOnceClosing) {
    service_->StartThreads(0, 0);
    service_->Close();
    EXPECT_EQ(ask(makeRecord(zrkQuery, file("c.txt"), "/bin/rm")), -1);
    EXPECT_EQ(ask(makeRecord(zrkWatchNotice, "x", "/bin/rm")), -1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::lock_guard lock(mutex_);
    EXPECT_TRUE(log_.empty());
}

}  // namespace
