#include "wipe/file_shred.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <random>

#include "platform/descriptor_walk.h"
#include "platform/extents.h"
#include "platform/file_rename.h"
#include "platform/files.h"
#include "platform/streams.h"
#include "platform/unicode.h"
#include "platform/volumes.h"
#include "wipe/engine.h"
#include "wipe/jobs.h"
#include "wipe/volume_facts.h"

namespace vx::wipe {

const char16_t kRandomNameAlphabet[40] = u"0123456789ÜÖÄABCDEFGHIJKLMNOPQRSTUVWXYZ";

namespace {

constexpr size_t kAlphabetSize = 39;
constexpr size_t kExtentBatch = 8192;
constexpr uint64_t kMaxResidentSize = 4096;  // an NTFS file record is at most this large

uint64_t roundUp(uint64_t value, uint64_t unit) { return (value + unit - 1) / unit * unit; }

uint32_t alignmentOf(const CShredderInfo& info) {
    const uint32_t sector = info.SectorSize ? info.SectorSize : 512;
    return info.AllocationUnit > sector ? info.AllocationUnit : sector;
}

uint32_t percentOf(uint64_t done, uint64_t total) {
    return total == 0 ? 0 : static_cast<uint32_t>(std::min<uint64_t>(done * 100 / total, 100));
}

// Writes the ranges of the current handle with the method, pass by pass: every pass covers all
// ranges and is synced to the medium before the next begins (a drive's write cache would merge
// passes to the same blocks, and the method would have done one pass while it claims several).
// The last pass is left to the caller's sync. `done` grows by the ranges' length, reported in
// proportion as the passes go. 0, 220 (a write or sync failed; the system message went to
// standard output) or 600 (stopped).
int32_t overwriteRanges(CVXShredder& engine, platform::WipeTarget& target,
                        const std::vector<platform::DataRange>& ranges, int32_t method, uint64_t& done,
                        uint64_t total) {
    CShredderInfo& info = engine.Info();
    uint64_t length = 0;
    for (const auto& r : ranges) length += r.length;
    const uint64_t passes = engine.PassesOf(method);
    const uint64_t base = done;
    for (uint64_t pass = 0; pass < passes; ++pass) {
        uint64_t inPass = 0;
        for (const auto& range : ranges) {
            if (!target.seek(static_cast<int64_t>(range.offset), SEEK_SET)) {
                ReportSystemError(target.lastError());
                return SHRED_VOLUME_WRITE;
            }
            for (uint64_t written = 0; written < range.length;) {
                const uint32_t block =
                    static_cast<uint32_t>(std::min<uint64_t>(range.length - written, BlockSizeFor(method)));
                const int32_t result = engine.WritePass(block, method, pass);
                if (result == SHRED_WRITE_FAILED) {
                    ReportSystemError(target.lastError());
                    return SHRED_VOLUME_WRITE;
                }
                if (result == SHRED_VERIFY_MISMATCH)
                    engine.ReportError("Verify Fehler: " + info.Path, 0, SHRED_VERIFY_MISMATCH);
                written += block;
                inPass += block;
                // Whole-number share of the passes written so far; the last block of the last
                // pass reaches the ranges' full length.
                done = base + static_cast<uint64_t>((static_cast<long double>(pass) * length + inPass) / passes);
                engine.ReportProgress(info.Path, total, done, percentOf(done, total));
                if (StopRequested()) return SHRED_STOPPED;
            }
        }
        if (pass + 1 < passes && !target.flush()) {
            ReportSystemError(target.lastError());
            return SHRED_VOLUME_WRITE;
        }
    }
    done = base + length;
    return 0;
}

// The file a shred opened: what its name must still lead to when it is renamed and deleted.
struct FileIdentity {
    uint64_t device = 0, inode = 0;
};

// The identity of an opened file, which must be a plain file: a device or pipe put in place of
// the name must not receive the patterns. False when it is not.
bool openedPlainFile(int fd, FileIdentity& id) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return true;
}

bool nameLeadsTo(int dirFd, const std::string& name, const FileIdentity& id) {
    return platform::entryIs(dirFd, name, static_cast<dev_t>(id.device), static_cast<ino_t>(id.inode));
}

// Moves a file back to its former name, never over a file that took that name meanwhile.
void moveBack(CVXShredder& engine, int dirFd, const std::string& randomName, const std::string& name) {
    if (randomName != name && platform::renameEntryNoReplace(dirFd, randomName, dirFd, name) != 0)
        engine.ReportError("Move File Fehler", 1, 0);
}

// Makes everything the folder's volume holds in its journal durable, through the checked sync.
int commitFolder(int dirFd) {
    platform::UniqueFd folder(platform::openEntry(dirFd, ".", O_RDONLY | O_DIRECTORY));
    if (!folder.ok()) return errno;
    return platform::syncAll(folder.get()) == 0 ? 0 : (errno != 0 ? errno : EIO);
}

// Deletes the file under a random name; moves it back when the delete fails. 0, 240 or 600.
// Everything happens in the folder held since the file was first examined; with `expected`, only
// that file is renamed and deleted: another file that took the name while the overwrite ran was
// never overwritten and stays.
// With `commitBeforeDelete` the overwrite was left unsynced: one journal commit after the random
// name puts the patterns, the empty length and the new name on the medium together, and only then
// does the name go. Otherwise the data was synced already, and the removal is synced afterwards.
int32_t renameAndDelete(CVXShredder& engine, int dirFd, const std::string& name, const std::string& shown,
                        const FileIdentity* expected, bool commitBeforeDelete = false) {
    auto replaced = [&] {
        engine.ReportError("Die Datei wurde während des Überschreibens durch eine andere ersetzt, "
                           "die erhalten bleibt: " + shown,
                           1, SHRED_DELETE_FAILED);
        return SHRED_DELETE_FAILED;
    };
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        ReportSystemError(errno, SHRED_DELETE_FAILED);
        engine.ReportError("Fehler beim Löschen", 1, SHRED_DELETE_FAILED);
        return SHRED_DELETE_FAILED;
    }
    FileIdentity now{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    if (expected && (now.device != expected->device || now.inode != expected->inode)) return replaced();
    std::string randomName;
    RandomRenameAt(dirFd, name, randomName);
    if (!nameLeadsTo(dirFd, randomName, now)) {
        moveBack(engine, dirFd, randomName, name);
        return replaced();
    }
    if (StopRequested()) return SHRED_STOPPED;
    if (commitBeforeDelete) {
        if (const int synced = commitFolder(dirFd); synced != 0) {
            // The patterns may not be on the medium: the file keeps its name and its blocks.
            ReportSystemError(synced, SHRED_DELETE_FAILED);
            moveBack(engine, dirFd, randomName, name);
            engine.ReportError("Fehler beim Löschen", 1, SHRED_DELETE_FAILED);
            return SHRED_DELETE_FAILED;
        }
    }
    const int removed = platform::removeEntryIf(dirFd, randomName, static_cast<dev_t>(now.device),
                                                static_cast<ino_t>(now.inode));
    if (removed == 0) {
        if (const int synced = commitBeforeDelete ? 0 : commitFolder(dirFd); synced != 0) {
            // The data is overwritten, but the delete may not have reached the medium.
            ReportSystemError(synced, SHRED_DELETE_FAILED);
            engine.ReportError("Fehler beim Löschen", 1, SHRED_DELETE_FAILED);
            return SHRED_DELETE_FAILED;
        }
        if (st.st_nlink > 1) {
            engine.ReportError("Die Datei hatte " + std::to_string(st.st_nlink - 1) +
                                   " weitere Namen, die bestehen bleiben (die Daten sind überschrieben): " + shown,
                               0, 0);
        }
        return 0;
    }
    ReportSystemError(removed, SHRED_DELETE_FAILED);
    if (removed != ESTALE) moveBack(engine, dirFd, randomName, name);
    engine.ReportError("Fehler beim Löschen", 1, SHRED_DELETE_FAILED);
    return SHRED_DELETE_FAILED;
}

// Whether another handle holds the file open; asked before anything about the file changes.
bool heldByOthers(int heldFd) {
    platform::File probe;
    if (!probe.reopen(heldFd, std::string(), O_RDONLY | O_NONBLOCK)) return false;  // the open decides
    return platform::otherHandlesOpen(probe.fd()) == platform::OpenByOthers::Yes;
}

// A file the shred holds from its first examination to its delete: the folder reached with no
// link followed anywhere in the path, and the file itself.
struct HeldFile {
    platform::HeldEntry entry;
    platform::UniqueFd object;  // O_PATH, a final link not followed
};

// False with the reason reported: a link on the way, or the file cannot be reached.
bool holdFile(CVXShredder* engine, const std::string& path, HeldFile& held) {
    if (platform::holdEntry(path, held.entry))
        held.object.reset(platform::openEntry(held.entry.folder.get(), held.entry.name, O_PATH));
    if (!held.object.ok()) {
        const int error = errno;
        if (engine && error == ELOOP)
            engine->ReportError("Der Pfad führt über eine Verknüpfung und wird nicht bearbeitet: " + path, 1,
                                SHRED_FAILED);
        // What does not exist is answered by the result alone.
        if (error == ENOENT)
            WriteSystemError(error);
        else
            ReportSystemError(error);
        return false;
    }
    return true;
}

// The ranges of the main stream to overwrite, rounded out to the alignment.
std::vector<platform::DataRange> mainStreamRanges(int fd, uint64_t size, uint32_t alignment,
                                                  bool sparse) {
    std::vector<platform::DataRange> ranges;
    const uint64_t rounded = roundUp(size, alignment);
    if (sparse && platform::readDataRanges(fd, ranges)) {
        for (auto& r : ranges) {
            uint64_t begin = r.offset / alignment * alignment;
            uint64_t end = std::min(roundUp(r.offset + r.length, alignment), rounded);
            r = {begin, end - begin};
        }
        return ranges;
    }
    ranges.push_back({0, rounded});
    return ranges;
}

}  // namespace

bool DeleteCommitFlushesData(const platform::Volume& volume) {
    // jbd2 and the xfs log write their commit record behind a cache flush. ext4 with journalled
    // data keeps the overwrite in the journal instead, where the delete's revoke may cancel it.
    if (volume.fsName == "xfs") return true;
    if (volume.fsName != "ext3" && volume.fsName != "ext4") return false;
    const std::string& options = volume.fsOptions;
    return options.find("data=journal") == std::string::npos &&
           options.find("nobarrier") == std::string::npos && options.find("barrier=0") == std::string::npos;
}

OverwriteRoute ChooseOverwriteRoute(const platform::FileAttributes& attributes,
                                    const platform::Volume& volume) {
    const bool transformed = attributes.compressed || attributes.encrypted;
    if (platform::isCopyOnWrite(volume) || transformed)
        return platform::extentsAreDeviceOffsets(volume) ? OverwriteRoute::Extents
                                                         : OverwriteRoute::Impossible;
    return attributes.sparse ? OverwriteRoute::ThroughFileRanges : OverwriteRoute::ThroughFile;
}

std::string MakeRandomName(size_t d, size_t e, uint32_t stamp) {
    static thread_local std::mt19937 generator(std::random_device{}());
    std::u16string name;
    const size_t count = e > 0 ? d + e + 1 : d;
    for (size_t i = 0; i < count; ++i)
        name += kRandomNameAlphabet[(generator() & 0xFF) % kAlphabetSize];
    if (stamp != 0 && d >= 8) {
        static const char16_t hex[] = u"0123456789ABCDEF";
        for (size_t i = 0; i < 8; ++i) name[d - 8 + i] = hex[(stamp >> (28 - 4 * i)) & 0xF];
    }
    if (e > 0) name[d] = u'.';
    return platform::utf16ToUtf8(name);
}

bool RandomRenameAt(int dirFd, const std::string& name, std::string& newName) {
    newName = name;
    const size_t d = platform::utf8ToUtf16(name).size() + 1;
    for (int attempt = 0; attempt < 4; ++attempt) {
        // A name takes at most NAME_MAX bytes, and each umlaut of the alphabet takes two: a long
        // name gets a shorter random one rather than keeping its own.
        std::string candidate = MakeRandomName(d, 3, 15);
        for (size_t shorter = d; candidate.size() > NAME_MAX && shorter > 1;)
            candidate = MakeRandomName(--shorter, 3, 15);
        // Never replace another file that happens to carry the random name.
        const int error = platform::renameEntryNoReplace(dirFd, name, dirFd, candidate);
        if (error == 0) {
            newName = candidate;
            return true;
        }
        if (error != EEXIST) break;
    }
    return false;
}

bool RandomRename(const std::string& path, std::string& newPath) {
    newPath = path;
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const size_t slash = trimmed.find_last_of('/');
    if (slash == std::string::npos) return false;
    platform::HeldEntry entry;
    if (!platform::holdEntry(trimmed, entry)) return true;
    std::string renamed;
    if (RandomRenameAt(entry.folder.get(), entry.name, renamed))
        newPath = trimmed.substr(0, slash + 1) + renamed;
    return true;
}

bool SetFixedFileTime(int fd) { return platform::setFileTimes(fd, platform::fixedShredTime()); }

bool EnumerateStreams(const std::string& path, std::vector<AlternateDataStream>& streams) {
    std::vector<platform::NamedStream> named;
    if (!platform::listNamedStreams(path, named)) return false;
    for (const auto& s : named) streams.push_back({path, s.name, s.size, false});
    return true;
}

bool EnumerateStreamsOf(int heldFd, const std::string& path, std::vector<AlternateDataStream>& streams) {
    std::vector<platform::NamedStream> named;
    if (!platform::listNamedStreamsOf(heldFd, named)) return false;
    for (const auto& s : named) {
        AlternateDataStream stream{path, s.name, s.size, false};
        stream.Held = heldFd;
        streams.push_back(stream);
    }
    return true;
}

int32_t OverwriteStreams(CVXShredder& engine, int32_t method,
                         std::vector<AlternateDataStream>& streams) {
    CShredderInfo& info = engine.Info();
    const uint32_t alignment = alignmentOf(info);
    for (AlternateDataStream& stream : streams) {
        uint64_t size = 0;
        std::vector<platform::DataRange> ranges;
        platform::File file;
        platform::NamedStreamTarget named;
        platform::WipeTarget* target = nullptr;
        if (stream.Main) {
            // Without sharing: a file another program holds open stays untouched.
            const bool reached =
                stream.Held >= 0
                    ? file.reopenUnshared(stream.Held, stream.Path, O_RDWR, platform::WriteMode::Unbuffered)
                    : file.openNoFollow(stream.Path, O_RDWR, platform::WriteMode::Unbuffered) &&
                          platform::otherHandlesOpen(file.fd()) != platform::OpenByOthers::Yes;
            if (!reached) {
                ReportSystemError(file.isOpen() ? ETXTBSY : file.lastError());
                return SHRED_STREAM_OPEN;
            }
            FileIdentity opened;
            if (!openedPlainFile(file.fd(), opened)) {
                ReportSystemError(EINVAL);
                return SHRED_STREAM_OPEN;
            }
            stream.Device = opened.device;
            stream.Inode = opened.inode;
            const int64_t length = file.size();
            if (length < 0) {
                ReportSystemError(errno);
                return SHRED_STREAM_OPEN;
            }
            size = static_cast<uint64_t>(length);
            platform::FileAttributes attributes;
            const bool sparse = platform::readFileAttributesOf(file.fd(), std::string(), attributes) &&
                                attributes.sparse;
            if (size > 0) ranges = mainStreamRanges(file.fd(), size, alignment, sparse);
            // NTFS keeps small contents inside the file record; growing them to the allocation
            // unit moves them out and leaves the old bytes in the record. Overwrite them where
            // they lie first.
            if (size < kMaxResidentSize && size % alignment != 0 && IsNtfsVolume(stream.Path))
                ranges.insert(ranges.begin(), {0, size});
            target = &file;
        } else {
            if (!(stream.Held >= 0 ? named.openOf(stream.Held, stream.Path, stream.StreamName)
                                   : named.open(stream.Path, stream.StreamName))) {
                ReportSystemError(named.lastError());
                return SHRED_STREAM_OPEN;
            }
            size = stream.Size;
            // A named stream has no slack that could be reached: its own length is written.
            if (size > 0) ranges.push_back({0, size});
            target = &named;
        }
        info.CurrentHandle = target;
        struct ClearHandle {
            CShredderInfo& info;
            ~ClearHandle() { info.CurrentHandle = nullptr; }
        } clearHandle{info};

        bool stopped = false;
        if (size > 0) {
            uint64_t total = 0;
            for (const auto& r : ranges) total += r.length;
            info.Total = total;
            engine.ReportProgress(info.Path, total, 0, 0);
            uint64_t done = 0;
            const int32_t result = overwriteRanges(engine, *target, ranges, method, done, total);
            if (result == SHRED_VOLUME_WRITE) return SHRED_VOLUME_WRITE;
            stopped = result == SHRED_STOPPED;
        }
        if (!stopped) {
            if (stream.Main) {
                // The patterns reach the medium before the file gives its blocks back: once they
                // are free, nothing would write them any more. Where the delete's own commit
                // flushes first, that commit does it.
                if (size > 0 && !stream.SyncedByDelete && !file.flush()) {
                    ReportSystemError(file.lastError());
                    return SHRED_VOLUME_WRITE;
                }
                if (!file.seek(0, SEEK_SET) || !file.truncate(0)) {
                    ReportSystemError(file.lastError());
                    return SHRED_VOLUME_WRITE;
                }
                // The empty length and the stamp go to the medium with the delete.
                SetFixedFileTime(file.fd());
            } else if (!named.remove()) {
                ReportSystemError(named.lastError());
                return SHRED_VOLUME_WRITE;
            }
        }
    }
    return StopRequested() ? SHRED_STOPPED : 0;
}

int32_t OverwriteRenameDelete(CVXShredder& engine, int32_t method,
                              std::vector<AlternateDataStream>& streams) {
    HeldFile held;
    if (!holdFile(&engine, engine.Info().Path, held)) return SHRED_DELETE_FAILED;
    return OverwriteRenameDeleteAt(engine, method, streams, held.entry.folder.get(), held.entry.name);
}

int32_t OverwriteRenameDeleteAt(CVXShredder& engine, int32_t method, std::vector<AlternateDataStream>& streams,
                                int dirFd, const std::string& name) {
    const int32_t result = OverwriteStreams(engine, method, streams);
    if (result != 0) return result;
    for (const AlternateDataStream& stream : streams) {
        if (!stream.Main) continue;
        const FileIdentity opened{stream.Device, stream.Inode};
        return renameAndDelete(engine, dirFd, name, engine.Info().Path, &opened, stream.SyncedByDelete);
    }
    return renameAndDelete(engine, dirFd, name, engine.Info().Path, nullptr);
}

bool WipeFileExtents(CVXShredder& engine, int fileFd, int deviceFd, uint64_t deviceOffset,
                     int32_t method, bool& anyExtent, bool& complete, std::string& failure) {
    anyExtent = false;
    complete = false;
    CShredderInfo& info = engine.Info();
    platform::File device;
    device.adopt(deviceFd, platform::WriteMode::Unbuffered);
    struct GiveBack {
        platform::File& device;
        ~GiveBack() { device.release(); }
    } giveBack{device};

    uint64_t done = 0;
    uint64_t from = 0;
    std::vector<platform::Extent> batch;
    for (;;) {
        int error = 0;
        platform::ExtentStatus status = platform::readExtents(fileFd, from, kExtentBatch, batch, &error);
        if (status != platform::ExtentStatus::Ok) {
            if (status == platform::ExtentStatus::Failed) ReportSystemError(error);
            return false;
        }
        if (batch.empty()) {
            complete = true;
            return true;
        }
        // Every extent of the batch is judged before any is written, and the batch goes pass
        // by pass like a file's ranges: one sync of the device per pass, not per extent.
        std::vector<platform::DataRange> ranges;
        for (const platform::Extent& extent : batch) {
            if (extent.shared) {
                failure = "ein Teil der Daten wird mit einer anderen Datei geteilt";
                return true;
            }
            if (extent.inlineData || extent.unknownLocation || extent.unaligned || extent.encoded) {
                failure = "die Lage eines Teils der Daten auf dem Datenträger ist nicht bekannt";
                return true;
            }
            ranges.push_back({deviceOffset + extent.physical, extent.length});
        }
        anyExtent = true;
        info.CurrentHandle = &device;
        const int32_t result = overwriteRanges(engine, device, ranges, method, done, info.Total);
        info.CurrentHandle = nullptr;
        if (result == SHRED_VOLUME_WRITE) {
            failure = device.lastError() == EBUSY ? "das System erlaubt kein Schreiben auf den eingehängten Datenträger"
                                                  : "das Schreiben auf den Datenträger ist fehlgeschlagen";
            return true;
        }
        if (result == SHRED_STOPPED) return true;
        const platform::Extent& last = batch.back();
        if (last.last) {
            complete = true;
            device.flush();
            return true;
        }
        from = last.logical + last.length;
        if (StopRequested()) return true;
    }
}

int32_t ShredInPlace(CVXShredder& engine, const std::string& path, int32_t method,
                     const platform::Volume& volume, OverwriteRoute route) {
    HeldFile held;
    if (!holdFile(&engine, path, held)) return SHRED_FAILED;
    return ShredInPlaceAt(engine, held.entry.folder.get(), held.entry.name, held.object.get(), path, method, volume,
                          route);
}

int32_t ShredInPlaceAt(CVXShredder& engine, int dirFd, const std::string& name, int heldFd,
                       const std::string& path, int32_t method, const platform::Volume& volume,
                       OverwriteRoute route) {
    CShredderInfo& info = engine.Info();
    const std::string why = "Die Daten von " + path + " konnten nicht überschrieben werden: ";
    if (route == OverwriteRoute::Impossible) {
        engine.ReportError(why + "das Dateisystem (" + volume.fsName +
                               ") schreibt geänderte Daten an neue Stellen",
                           1, SHRED_FAILED);
        return SHRED_FAILED;  // the file stays as it is
    }

    platform::File file;
    if (!file.reopenUnshared(heldFd, path, O_RDONLY)) {
        ReportSystemError(file.lastError());
        return SHRED_FAILED;
    }
    FileIdentity identity;
    if (!openedPlainFile(file.fd(), identity)) {
        ReportSystemError(EINVAL);
        return SHRED_FAILED;
    }
    const int64_t size = file.size();
    info.Total = size > 0 ? roundUp(static_cast<uint64_t>(size), alignmentOf(info)) : 0;

    // Deletes the file whose data could not be reached, and says so: the caller must not take
    // this for a shred.
    auto deleteWithoutOverwrite = [&](const std::string& reason) {
        file.close();
        engine.ReportError(why + reason, 1, SHRED_FAILED);
        if (renameAndDelete(engine, dirFd, name, path, &identity) == 0)
            engine.ReportError("Die Datei wurde ohne Überschreiben gelöscht: " + path, 1, SHRED_FAILED);
        return SHRED_FAILED;
    };

    platform::File device;
    uint64_t deviceOffset = 0;
    const int32_t opened = geteuid() == 0 ? OpenRawVolume(path, device, nullptr, &deviceOffset) : -1;
    if (opened != 0) {
        return deleteWithoutOverwrite(geteuid() == 0
                                          ? "der Datenträger " + volume.device + " lässt sich nicht öffnen"
                                          : "für das Schreiben auf den Datenträger sind Administratorrechte nötig");
    }

    bool anyExtent = false, complete = false;
    std::string failure;
    const bool listed = WipeFileExtents(engine, file.fd(), device.fd(), deviceOffset, method, anyExtent,
                                        complete, failure);
    if (listed && failure.empty() && !device.flush()) {
        ReportSystemError(device.lastError());
        failure = "das Schreiben auf den Datenträger ist fehlgeschlagen";
    }
    device.close();
    if (!listed) return deleteWithoutOverwrite("die Lage der Daten auf dem Datenträger ist nicht lesbar");
    if (!failure.empty()) {
        engine.ReportError(why + failure, 1, SHRED_FAILED);
        return SHRED_FAILED;  // partly overwritten at most: the file stays
    }
    if (StopRequested()) return SHRED_STOPPED;
    if (!anyExtent && size > 0) {
        engine.ReportError(why + "es wurden keine belegten Bereiche gefunden", 1, SHRED_FAILED);
        return SHRED_FAILED;
    }
    file.close();
    const int32_t deleted = renameAndDelete(engine, dirFd, name, path, &identity);
    if (deleted == 0 && !complete) {
        info.ExtentWalkIncomplete = 1;
        SetPostPassRequest(1);
    }
    return deleted == 0 ? 0 : (deleted == SHRED_STOPPED ? SHRED_STOPPED : SHRED_FAILED);
}

int32_t ShredFile(CVXShredder& engine, const std::string& path, int32_t method) {
    HeldFile held;
    if (!holdFile(&engine, path, held)) return SHRED_FAILED;
    platform::FileAttributes attributes;
    if (!platform::readFileAttributesOf(held.object.get(), held.entry.name, attributes)) return SHRED_FAILED;
    if (attributes.symlink || (!attributes.regular && !attributes.directory)) {
        // A link, device or pipe holds no data of its own here; writing through it would destroy
        // something the caller did not name.
        engine.ReportError("Keine gewöhnliche Datei: " + path, 1, SHRED_FAILED);
        return SHRED_FAILED;
    }
    if (platform::onKernelFileSystem(held.object.get())) {
        // proc, sysfs and their kin: a write there changes the running system.
        engine.ReportError("Keine Datei eines Datenträgers, sondern eine Schnittstelle des Systems: " + path, 1,
                           SHRED_FAILED);
        return SHRED_FAILED;
    }
    if (attributes.regular && heldByOthers(held.object.get())) {
        // In use: the shred fails, and the file keeps even its attributes.
        ReportSystemError(ETXTBSY);
        return SHRED_FAILED;
    }
    platform::setAttributesNormalOf(held.object.get());

    CShredderInfo& info = engine.Info();
    info.Path = path;  // the name the progress reports
    platform::Volume volume;
    if (VolumeFactsOf(path, attributes.device, volume)) {
        if (volume.sectorSize) info.SectorSize = volume.sectorSize;
        info.AllocationUnit = volume.clusterSize;
    }

    const int dirFd = held.entry.folder.get();
    std::vector<AlternateDataStream> streams;
    if (attributes.regular) {
        EnumerateStreamsOf(held.object.get(), path, streams);
        const OverwriteRoute route = ChooseOverwriteRoute(attributes, volume);
        if (route == OverwriteRoute::Extents) {
            // The named streams are not in the file's extents: they go through the file first.
            if (OverwriteStreams(engine, method, streams) != 0) return SHRED_FAILED;
            return ShredInPlaceAt(engine, dirFd, held.entry.name, held.object.get(), path, method, volume, route) == 0
                       ? 0
                       : SHRED_FAILED;
        }
        if (route == OverwriteRoute::Impossible)
            return ShredInPlaceAt(engine, dirFd, held.entry.name, held.object.get(), path, method, volume, route) == 0
                       ? 0
                       : SHRED_FAILED;
    }
    AlternateDataStream mainStream{path, std::string(), 0, true};
    mainStream.Held = held.object.get();
    mainStream.SyncedByDelete = DeleteCommitFlushesData(volume);
    streams.push_back(mainStream);
    return OverwriteRenameDeleteAt(engine, method, streams, dirFd, held.entry.name) == 0 ? 0 : SHRED_FAILED;
}

VX_REGISTER_JOB(JobKind::FileShred, ShredFile);

}  // namespace vx::wipe
