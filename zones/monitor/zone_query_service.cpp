#include "zones/monitor/zone_query_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include <chrono>
#include <cstring>
#include <thread>

#include "base/ipc_qt.h"
#include "platform/descriptor_walk.h"
#include "platform/file_save.h"
#include "platform/files.h"
#include "platform/ipc.h"
#include "platform/ipc_queue.h"
#include "zones/monitor/zone_rules.h"
#include "zones/zone_masks_file.h"

namespace vx::zones {
namespace {

QString fieldText(const char16_t (&field)[kZoneTextUnits]) {
    return QString::fromUtf16(field, static_cast<qsizetype>(zoneTextLength(field)));
}

void onQuery(const char*, const void* message, uint32_t length, void* answer, uint32_t answerLength,
             const platform::IpcPeer& sender, void* context) {
    static_cast<ZoneQueryService*>(context)->OnZoneQuery(message, length, answer, answerLength,
                                                         sender.pid);
}

// Any message starts a reload; the answer stays untouched. The host's thread reads the files, as
// the monitor's window does; the sender waits until it is done.
void onReload(const char*, const void*, uint32_t, void*, uint32_t, const platform::IpcPeer&,
              void* context) {
    auto* service = static_cast<ZoneQueryService*>(context);
    base::RunInMainThread([service] { service->WMReloadZones(); });
}

// Whether the file may be overwritten now: no descriptor but (for a truncating caller) the
// caller's own holds it. A lease break would signal us, so the probe is the platform's, which
// takes care of that. Anything that cannot be told counts as held.
bool NoOtherHandle(const QString& path, bool callerHolds, pid_t sender) {
    platform::UniqueFd fd(open(QFile::encodeName(path).constData(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!fd.ok() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (!callerHolds || sender <= 0) return platform::otherHandlesOpen(fd.get()) == platform::OpenByOthers::No;
    // A caller that shortens the file through its own descriptor defeats every lease, and other
    // users' descriptor tables cannot be read: a holder we see keeps the file as it is, one we
    // cannot see loses the cut part with the call anyway, overwritten or not.
    return platform::otherHandlesOpenBesides(fd.get(), sender) != platform::OpenByOthers::Yes;
}

QString asciiLowerTrimmed(const QString& text) {
    QString out = text.trimmed();
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + ('a' - 'A'));
    return out;
}

std::string masksFilePath() {
    const std::string dir = platform::ipcDirectory(platform::IpcScope::User);
    return dir.empty() ? std::string() : dir + "/" + kZoneMasksFileName;
}

}  // namespace

ZoneQueryService::Files ZoneQueryService::Files::InFolder(const QString& DataFolder) {
    QString dir = DataFolder;
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return {dir + QStringLiteral("VXWipezone.ini"), dir + QStringLiteral("SecureFileWL.lst"),
            dir + QStringLiteral("SecureAppWL.lst")};
}

ZoneQueryService::ZoneQueryService(Files files, OutputSink sink)
    : files_(std::move(files)), sink_(std::move(sink)) {}

ZoneQueryService::~ZoneQueryService() { Close(); }

bool ZoneQueryService::LoadLists() {
    const QStringList ignoreFiles = LoadWhiteList(files_.FIgnoreFileName);
    const QStringList ignoreApps = LoadWhiteList(files_.FIgnoreAppName);
    QStringList zones;
    const bool loaded = LoadZones(files_.FZoneFileName, zones);
    {
        std::lock_guard lock(ZoneListsLock);
        FIgnoreFileList = ignoreFiles;
        FIgnoreAppList = ignoreApps;
        if (loaded) zones_ = zones;
    }
    if (queryQueue_) {
        PublishZones();
        // The hook's processes may still trust their last look at the old file for a moment.
        std::this_thread::sleep_for(std::chrono::milliseconds(kZoneMasksSettleMs));
    }
    return loaded;
}

void ZoneQueryService::PublishZones() {
    const std::string path = masksFilePath();
    if (path.empty()) return;
    static std::atomic<uint64_t> published{0};
    const uint64_t generation =
        static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) +
        published.fetch_add(1);
    std::string text = "generation=" + std::to_string(generation) + "\n";
    for (const QString& zone : Zones()) {
        const QByteArray line = asciiLowerTrimmed(zone).toUtf8();
        // A zone the hook could not read back as one line is left to the monitor: the hook then
        // asks about every delete.
        if (line.contains('\n') || line.contains('\r')) return RemovePublishedZones();
        if (!line.isEmpty()) text += "zone=" + line.toStdString() + "\n";
    }
    text += "end\n";
    if (text.size() > kMaxZoneMasksBytes) return RemovePublishedZones();
    platform::SaveOptions options;
    options.newFileMode = 0600;
    if (platform::saveFile(path, text.data(), text.size(), options) != 0) RemovePublishedZones();
}

void ZoneQueryService::RemovePublishedZones() {
    const std::string path = masksFilePath();
    platform::HeldEntry entry;
    if (!path.empty() && platform::holdEntry(path, entry))
        unlinkat(entry.folder.get(), entry.name.c_str(), 0);
}

void ZoneQueryService::WMReloadZones() { LoadLists(); }

bool ZoneQueryService::CreateReloadChannel() {
    platform::IpcQueueOptions options;
    options.maxThreads = 16;
    options.maxQueueLength = 4096;
    reloadChannel_ = platform::createIpcQueue(kZoneReloadChannelName, onReload, this, options);
    return reloadChannel_;
}

bool ZoneQueryService::CreateQueryQueue() {
    platform::IpcQueueOptions options;
    options.maxThreads = 16;
    options.maxQueueLength = 4096;
    options.requestSize = sizeof(ZoneQueryRecord);
    queryQueue_ = platform::createIpcQueue(kZoneQueueName, onQuery, this, options);
    // The owner of the queue tells the hook which zones it answers for.
    if (queryQueue_) PublishZones();
    return queryQueue_;
}

void ZoneQueryService::StartThreads(unsigned deletePollMs, unsigned infoPollMs) {
    if (DeleteThread.joinable()) return;
    {
        std::lock_guard lock(stopLock_);
        stopThreads_ = false;
    }
    DeleteThread = std::thread([this, deletePollMs] { DeleteThreadExecute(deletePollMs); });
    InfoThread = std::thread([this, infoPollMs] { InfoThreadExecute(infoPollMs); });
}

void ZoneQueryService::Close() {
    closing_.store(true);
    { std::lock_guard wait(decisionLock_); }  // an evaluation under way ends first
    if (queryQueue_) {
        RemovePublishedZones();
        platform::destroyIpcQueue(kZoneQueueName);
    }
    queryQueue_ = false;
    {
        std::lock_guard lock(stopLock_);
        stopThreads_ = true;
    }
    stopSignal_.notify_all();
    if (DeleteThread.joinable()) DeleteThread.join();
    if (InfoThread.joinable()) InfoThread.join();
    {
        std::lock_guard lock(deleteQueueLock_);
        FDeleteQueue.clear();
    }
    {
        std::lock_guard lock(infoQueueLock_);
        FInfoQueue.clear();
    }
    if (reloadChannel_) platform::destroyIpcQueue(kZoneReloadChannelName);
    reloadChannel_ = false;
}

QStringList ZoneQueryService::Zones() const {
    std::lock_guard lock(ZoneListsLock);
    return zones_;
}
QStringList ZoneQueryService::IgnoreFileList() const {
    std::lock_guard lock(ZoneListsLock);
    return FIgnoreFileList;
}
QStringList ZoneQueryService::IgnoreAppList() const {
    std::lock_guard lock(ZoneListsLock);
    return FIgnoreAppList;
}

void ZoneQueryService::OnZoneQuery(const void* Message, uint32_t Length, void* Answer,
                                   uint32_t AnswerLength, pid_t sender) {
    if (!Message) return;
    int32_t answer = kZoneAnswerLeave;
    auto put = [&] {
        if (Answer && AnswerLength >= sizeof answer) std::memcpy(Answer, &answer, sizeof answer);
    };
    put();
    if (Length != sizeof(ZoneQueryRecord) || closing_.load()) return;
    // Queries that meet wait for each other: each is evaluated and logged.
    std::lock_guard decision(decisionLock_);
    if (closing_.load()) return;
    try {
        auto record = std::make_unique<ZoneQueryRecord>();
        std::memcpy(record.get(), Message, sizeof(ZoneQueryRecord));
        switch (record->RecordType) {
        case zrkQuery: {
            bool logged = true;
            answer = Evaluate(*record, sender, logged);
            put();
            if (logged) PushInfo(std::move(record));
            break;
        }
        case zrkDeletedNotice: {
            std::lock_guard lock(deleteQueueLock_);
            FDeleteQueue.push_back(std::move(record));
            break;
        }
        case zrkWatchNotice:
            record->RecordType = zrkMonitoringApp;
            PushInfo(std::move(record));
            break;
        default:
            break;
        }
    } catch (...) {
        answer = kZoneAnswerLeave;
        put();
    }
}

int32_t ZoneQueryService::Evaluate(ZoneQueryRecord& record, pid_t sender, bool& logged) {
    const QString asked = fieldText(record.FileName);
    const QString program = fieldText(record.ProgramName);
    QString path = asked;
    // "." and ".." steps are followed as the system follows them, never read as written.
    if (HasIndirectSteps(path)) path = ExpandShortPath(path);
    bool inZone = false, fileListed = false, programListed = false;
    {
        std::lock_guard lock(ZoneListsLock);
        inZone = IsPathInZone(zones_, path);
        if (!inZone && !path.isEmpty()) {
            const QString resolved = ExpandShortPath(path);
            if (!resolved.isEmpty()) {
                path = resolved;
                inZone = IsPathInZone(zones_, path);
            }
        }
        if (inZone) {
            fileListed = IsFileWhitelisted(FIgnoreFileList, path);
            if (!fileListed) programListed = IsProgramWhitelisted(FIgnoreAppList, program);
        }
    }
    if (!inZone) {
        record.RecordType = zrkOutOfZone;
        return kZoneAnswerLeave;
    }
    if (fileListed || programListed) {
        record.RecordType = fileListed ? zrkFileWhitelisted : zrkAppWhitelisted;
        return kZoneAnswerLeave;
    }
    // A zone file another handle holds is left alone, and not logged: nothing was decided.
    if (!NoOtherHandle(asked, (record.Flags & zcfCallerHoldsFile) != 0, sender)) {
        logged = false;
        return kZoneAnswerLeave;
    }
    record.RecordType = zrkInZone;
    return kZoneAnswerOverwrite;
}

void ZoneQueryService::PushInfo(std::unique_ptr<ZoneQueryRecord> record) {
    const int32_t kind = record->RecordType;
    const bool keep = kind == zrkInZone || kind == zrkPhysicalDeletion;
    std::lock_guard lock(infoQueueLock_);
    if (!keep && FInfoQueue.size() >= kInfoQueueLimit) {
        droppedInfo_.fetch_add(1);
        return;
    }
    FInfoQueue.push_back(std::move(record));
}

bool ZoneQueryService::Sleep(unsigned ms) {
    std::unique_lock lock(stopLock_);
    return !stopSignal_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopThreads_; });
}

void ZoneQueryService::DeleteThreadExecute(unsigned pollMs) {
    do {
        try {
            std::unique_lock deleteLock(deleteQueueLock_, std::try_to_lock);
            if (deleteLock.owns_lock() && !FDeleteQueue.empty()) {
                const auto waiting = static_cast<int64_t>(FDeleteQueue.size());
                std::unique_ptr<ZoneQueryRecord> record = std::move(FDeleteQueue.front());
                FDeleteQueue.pop_front();
                record->RecordType = zrkPhysicalDeletion;
                record->FileSize = waiting;
                // Lock order: delete queue, then info queue. A deleted notice is never dropped
                // because the info queue was busy for a moment.
                PushInfo(std::move(record));
            }
        } catch (...) {
        }
    } while (Sleep(pollMs));
}

void ZoneQueryService::InfoThreadExecute(unsigned pollMs) {
    do {
        try {
            std::unique_ptr<ZoneQueryRecord> record;
            {
                std::unique_lock infoLock(infoQueueLock_, std::try_to_lock);
                if (infoLock.owns_lock() && !FInfoQueue.empty()) {
                    record = std::move(FInfoQueue.front());
                    FInfoQueue.pop_front();
                }
            }
            if (record) {
                if (record->RecordType == zrkInZone) {
                    FDeletedFilesTotal.fetch_add(1);
                    FDeletedBytes.fetch_add(record->FileSize);
                }
                if (sink_) sink_(*record);
            }
        } catch (...) {
        }
    } while (Sleep(pollMs));
}

}  // namespace vx::zones
