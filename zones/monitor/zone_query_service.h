#pragma once
// The decision service of the zone monitor, without a window: it owns the zone queue, answers
// every query of the hook library (1 = overwrite first, -1 = leave the call alone), and hands every
// query, notice and decision through its delete and info queues to an output sink (the monitor's
// log, or a host's standard output), counting the approved overwrites. The reload channel makes it
// read the zones and white lists again on the host's thread.
#include <sys/types.h>

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "zones/zone_query_record.h"

namespace vx::zones {

class ZoneQueryService {
public:
    // The files the main program writes, in the monitor's data folder.
    struct Files {
        QString FZoneFileName;    // VXWipezone.ini
        QString FIgnoreFileName;  // SecureFileWL.lst
        QString FIgnoreAppName;   // SecureAppWL.lst
        static Files InFolder(const QString& DataFolder);
    };
    // Receives every record that leaves the info queue, on the info thread.
    using OutputSink = std::function<void(const ZoneQueryRecord&)>;

    // Records waiting in the info queue beyond which queries answered -1 and watch notices are
    // dropped (counted); approved overwrites and deleted notices always go on.
    static constexpr size_t kInfoQueueLimit = 4096;

    ZoneQueryService(Files files, OutputSink sink);
    ~ZoneQueryService();
    ZoneQueryService(const ZoneQueryService&) = delete;
    ZoneQueryService& operator=(const ZoneQueryService&) = delete;

    // Loads both white lists and the zones; false when the zone file does not exist.
    bool LoadLists();
    // The reload channel "VXS_WZ_CHANEL"; its result is kept in FTaskQueueChanelInitialized.
    bool CreateReloadChannel();
    // The zone queue "VellumtrexWipezoneIPC8" (16 workers, 4096 waiting, 1064-byte requests).
    bool CreateQueryQueue();
    // The delete and info threads; one record per pass, passes `deletePollMs` and `infoPollMs`
    // apart.
    void StartThreads(unsigned deletePollMs = 10, unsigned infoPollMs = 100);
    // Closing: every later query is answered -1 unasked and unlogged, the threads stop, waiting
    // records are released, the queues and the reload channel go. Also run by the destructor.
    void Close();

    // The zone queue's callback. `sender` is the asking process (its own descriptor of a file it
    // shortens does not count as another handle).
    void OnZoneQuery(const void* Message, uint32_t Length, void* Answer, uint32_t AnswerLength,
                     pid_t sender);
    // Reads the zone file and the white lists again (a missing zone file keeps the zones, a
    // missing white list empties it). Runs on the host's thread.
    void WMReloadZones();

    QStringList Zones() const;
    QStringList IgnoreFileList() const;
    QStringList IgnoreAppList() const;
    int32_t DeletedFilesTotal() const { return FDeletedFilesTotal.load(); }
    int64_t DeletedBytes() const { return FDeletedBytes.load(); }
    uint64_t DroppedInfoRecords() const { return droppedInfo_.load(); }
    bool FTaskQueueChanelInitialized() const { return reloadChannel_; }

private:
    // The zones for the hook's own first look (zone_masks_file.h); removed when they cannot be
    // published whole, so that the hook asks.
    void PublishZones();
    void RemovePublishedZones();
    int32_t Evaluate(ZoneQueryRecord& record, pid_t sender, bool& logged);
    void PushInfo(std::unique_ptr<ZoneQueryRecord> record);
    void DeleteThreadExecute(unsigned pollMs);
    void InfoThreadExecute(unsigned pollMs);
    bool Sleep(unsigned ms);  // false once the threads are to stop

    const Files files_;
    const OutputSink sink_;

    mutable std::mutex ZoneListsLock;
    QStringList zones_;              // lbIncludedFolders
    QStringList FIgnoreFileList;
    QStringList FIgnoreAppList;

    std::mutex decisionLock_;  // one evaluation at a time
    std::atomic<bool> closing_{false};

    std::mutex deleteQueueLock_;
    std::deque<std::unique_ptr<ZoneQueryRecord>> FDeleteQueue;
    std::mutex infoQueueLock_;
    std::deque<std::unique_ptr<ZoneQueryRecord>> FInfoQueue;
    std::atomic<uint64_t> droppedInfo_{0};

    std::atomic<int32_t> FDeletedFilesTotal{0};
    std::atomic<int64_t> FDeletedBytes{0};

    std::mutex stopLock_;
    std::condition_variable stopSignal_;
    bool stopThreads_ = false;
    std::thread DeleteThread;
    std::thread InfoThread;

    bool queryQueue_ = false;
    bool reloadChannel_ = false;
};

}  // namespace vx::zones
