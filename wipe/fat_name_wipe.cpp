#include "wipe/fat_name_wipe.h"

#include <cstring>
#include <unordered_set>

#include "wipe/engine.h"
#include "wipe/fat_structures.h"
#include "wipe/fat_volume.h"
#include "wipe/jobs.h"
#include "wipe/le_bytes.h"

namespace vx::wipe {
namespace {

using namespace fat;

// The short name of an entry as text. The path only names the folder in messages (a folder is
// never opened by it here), so bytes of the OEM code page beyond ASCII become "?".
std::string shortName(const uint8_t* entry) {
    auto field = [](const uint8_t* p, size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i) s += p[i] < 0x80 && p[i] >= 0x20 ? static_cast<char>(p[i]) : '?';
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    std::string name = field(entry + kDirName, 8);
    if (entry[kDirName] == kDirKanjiE5 && !name.empty()) name[0] = '?';
    const std::string extension = field(entry + kDirExtension, 3);
    return extension.empty() ? name : name + "." + extension;
}

// The path of a sub-folder. It only names the folder (no folder is opened by its path here), and
// a crafted tree thousands of folders deep would otherwise give every pending folder a path as
// long as the tree is deep (memory growing with the square of the depth): past the bound, a
// folder keeps its parent's path.
std::string childPath(const std::string& path, const uint8_t* entry) {
    std::string child = path + shortName(entry) + "\\";
    return child.size() <= kLongestFolderPath ? child : path;
}

bool isDotEntry(const uint8_t* entry) {
    static const uint8_t dot[11] = {'.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    static const uint8_t dotDot[11] = {'.', '.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    return std::memcmp(entry, dot, 11) == 0 || std::memcmp(entry, dotDot, 11) == 0;
}

uint32_t firstClusterOf(const uint8_t* entry, bool fat32) {
    uint32_t cluster = le16(entry + kDirFirstClusterLow);
    if (fat32) cluster |= static_cast<uint32_t>(le16(entry + kDirFirstClusterHigh)) << 16;
    return cluster;
}

// Lock, lock, write, unlock, unlock: the write happens inside the volume lock.
bool lockedWrite(FatVolume& volume, uint32_t first, uint32_t count, const uint8_t* data) {
    volume.Lock();
    volume.Lock();
    const bool ok = volume.IsLocked() && volume.WriteSectors(first, count, data);
    volume.Unlock();
    volume.Unlock();
    return ok;
}

// Whether `cluster` (read into `first`, one cluster) begins a folder of its own: its first entry is
// "." naming the cluster itself and its second "..". Anything else (a file's data that a damaged
// entry points at, a data area placed wrongly by a damaged boot sector) is never rewritten.
bool beginsFolder(const uint8_t* first, size_t size, uint32_t cluster, bool fat32) {
    if (size < 2 * kDirEntrySize) return false;
    const uint8_t* dot = first;
    const uint8_t* dotDot = first + kDirEntrySize;
    return isDotEntry(dot) && dot[1] == ' ' && (dot[kDirAttributes] & kAttrDirectory) &&
           firstClusterOf(dot, fat32) == cluster && isDotEntry(dotDot) && dotDot[1] == '.' &&
           (dotDot[kDirAttributes] & kAttrDirectory);
}

bool clusterBeginsFolder(FatVolume& volume, uint32_t cluster, std::vector<uint8_t>& scratch) {
    if (!volume.IsDataCluster(cluster)) return false;
    scratch.resize(volume.ClusterBytes);
    return volume.ReadSectors(static_cast<uint32_t>(volume.ClusterSector(cluster)), volume.SectorsPerCluster,
                              scratch.data()) &&
           beginsFolder(scratch.data(), scratch.size(), cluster, volume.Type == FatType::Fat32);
}

// Reads a folder's chain into `buffer`. The first cluster is checked before the rest is read: a
// folder entry that points into a file must neither be rewritten nor have the whole file read into
// memory. False when a read fails or the chain does not begin a folder (the FAT32 root has no
// dot entries: `root`).
bool readFolderChain(FatVolume& volume, const std::vector<uint32_t>& chain, bool root,
                     std::vector<uint8_t>& buffer) {
    buffer.assign(volume.ClusterBytes, 0);
    auto readCluster = [&](size_t i) {
        return volume.ReadSectors(static_cast<uint32_t>(volume.ClusterSector(chain[i])), volume.SectorsPerCluster,
                                  buffer.data() + i * volume.ClusterBytes);
    };
    if (!readCluster(0)) return false;
    if (!root && !beginsFolder(buffer.data(), buffer.size(), chain[0], volume.Type == FatType::Fat32))
        return false;
    buffer.resize(chain.size() * volume.ClusterBytes);
    for (size_t i = 1; i < chain.size(); ++i)
        if (!readCluster(i)) return false;
    return true;
}

// The folder tree read once, before anything is written. Every chain that a live entry starts,
// files as well as folders, is claimed cluster by cluster in one bitmap: a cluster claimed twice
// belongs to two chains (a folder sharing a file's clusters, two files or two folders sharing
// theirs) or to a chain that runs back into itself. Writing a folder that shares a cluster with a
// file would clear the file's data as if it were directory entries. Every cluster is claimed at
// most once and every folder read at most once, so a crafted FAT or tree costs at most one step
// per cluster and one pending folder per folder chain.
// 0 consistent; 704 chains cross or loop; -1 a chain is broken or a folder unreadable; 600 stopped.
int32_t checkFolderTree(FatVolume& volume) {
    const bool fat32 = volume.Type == FatType::Fat32;
    const uint32_t end = kFirstDataCluster + volume.ClusterCount;
    // Clusters that are some cluster's successor: a chain may not start there (it would start in
    // the middle of another chain or inside a loop), even when what leads there is lost.
    std::vector<bool> continued(end, false);
    for (uint32_t c = kFirstDataCluster; c < end; ++c) {
        const uint32_t next = volume.NextCluster(c);
        if (!volume.IsDataCluster(next)) continue;
        if (continued[next]) return kFatInconsistent;  // two chains run into one
        continued[next] = true;
    }

    std::vector<bool> claimed(end, false);
    // Claims the chain from `first`; collects its clusters into `clusters` when given.
    auto claimChain = [&](uint32_t first, std::vector<uint32_t>* clusters) -> int32_t {
        if (!volume.IsDataCluster(first)) return -1;
        if (continued[first]) return kFatInconsistent;
        uint32_t cluster = first;
        while (cluster <= volume.Limits().firstReserved) {
            if (!volume.IsDataCluster(cluster)) return -1;  // a link to cluster 0 or 1: broken
            if (claimed[cluster]) return kFatInconsistent;
            claimed[cluster] = true;
            if (clusters) clusters->push_back(cluster);
            cluster = volume.NextCluster(cluster);
        }
        return cluster <= volume.Limits().badCluster ? -1 : 0;  // reserved values or a bad cluster
    };

    // Folders claimed and still to read, each with its chain.
    std::vector<std::vector<uint32_t>> pending;
    std::vector<uint8_t> buffer;
    auto checkEntries = [&]() -> int32_t {
        bool ended = false;
        for (size_t at = 0; at + kDirEntrySize <= buffer.size(); at += kDirEntrySize) {
            const uint8_t* entry = buffer.data() + at;
            if (entry[0] == kDirEndMarker) ended = true;
            if (entry[0] == kDirEndMarker || entry[0] == kDirDeleted || isLongNameEntry(entry) ||
                isDotEntry(entry) || (entry[kDirAttributes] & kAttrVolumeLabel))
                continue;
            const uint32_t first = firstClusterOf(entry, fat32);
            const bool folder = entry[kDirAttributes] & kAttrDirectory;
            if (!folder && first == 0) continue;  // an empty file owns no cluster
            // A folder behind the end entry is live for the kernel but is not visited: its own
            // chain is claimed all the same, so that nothing the walk writes is part of it.
            std::vector<uint32_t> chain;
            if (const int32_t r = claimChain(first, folder ? &chain : nullptr); r != 0) return r;
            if (folder && !ended) pending.push_back(std::move(chain));
        }
        return 0;
    };

    bool root = fat32;
    if (fat32) {
        std::vector<uint32_t> chain;
        if (const int32_t r = claimChain(volume.RootStart, &chain); r != 0) return r;
        pending.push_back(std::move(chain));
    } else {
        buffer.assign(static_cast<size_t>(volume.RootSectors) * volume.BytesPerSector, 0);
        if (!volume.ReadSectors(volume.RootStart, volume.RootSectors, buffer.data())) return -1;
        if (const int32_t r = checkEntries(); r != 0) return r;
    }
    while (!pending.empty()) {
        if (StopRequested()) return SHRED_STOPPED;
        const std::vector<uint32_t> chain = std::move(pending.back());
        pending.pop_back();
        if (!readFolderChain(volume, chain, root, buffer)) return -1;
        root = false;
        if (const int32_t r = checkEntries(); r != 0) return r;
    }
    return 0;
}

// The first cluster of a deleted folder still holds the entries of what was deleted with it, but
// nothing leads there any more: the FAT freed its chain. When that cluster is free and still
// begins with the folder's own "." entry, its deleted entries are cleared as well (only the first
// cluster is known; the rest of a longer folder is left to the free-space wipe). Writing a free
// cluster changes nothing that the file system uses.
bool clearDeletedFolders(FatVolume& volume, std::vector<uint32_t> pending,
                         std::unordered_set<uint32_t>& visited) {
    std::vector<uint8_t> cluster(volume.ClusterBytes);
    std::vector<FatFolder> ignored;
    const bool fat32 = volume.Type == FatType::Fat32;
    while (!pending.empty()) {
        const uint32_t c = pending.back();
        pending.pop_back();
        if (!volume.IsDataCluster(c) || volume.NextCluster(c) != 0 || !visited.insert(c).second)
            continue;
        const uint32_t sector = static_cast<uint32_t>(volume.ClusterSector(c));
        if (!volume.ReadSectors(sector, volume.SectorsPerCluster, cluster.data())) return false;
        const uint8_t* dot = cluster.data();
        if (dot[0] != '.' || dot[1] != ' ' || !(dot[kDirAttributes] & kAttrDirectory) ||
            firstClusterOf(dot, fat32) != c)
            continue;
        if (ClearDirectoryBuffer(cluster.data(), cluster.size(), "", ignored, fat32, &pending) ==
                SHRED_FAT_NOT_WRITTEN &&
            !lockedWrite(volume, sector, volume.SectorsPerCluster, cluster.data()))
            return false;
    }
    return true;
}

// Clears one directory read into `buffer` and writes it back by `write` when it held deleted
// entries. 0, 705 (not written: no lock) or -1.
template <typename Write>
int32_t clearFolder(FatVolume& volume, std::vector<uint8_t>& buffer, const std::string& path,
                    std::unordered_set<uint32_t>& visited, int& skipped, Write write) {
    std::vector<uint32_t> deletedFolders;
    const size_t firstChild = volume.FolderStack.size();
    const int32_t cleared = ClearDirectoryBuffer(buffer.data(), buffer.size(), path, volume.FolderStack,
                                                 volume.Type == FatType::Fat32, &deletedFolders);
    if (cleared != SHRED_FAT_NOT_WRITTEN) return cleared;
    if (!volume.IsLocked()) {
        ++skipped;  // no exclusive folder handle exists here to fall back on
        return cleared;
    }
    // Before this folder is written, each of its sub-folders must be found where its entry says:
    // otherwise the volume's layout is not what the boot sector tells (or the entries are
    // damaged), and this buffer may not be the folder either.
    std::vector<uint8_t> scratch;
    for (size_t i = firstChild; i < volume.FolderStack.size(); ++i)
        if (!clusterBeginsFolder(volume, volume.FolderStack[i].FirstCluster, scratch)) return -1;
    if (!write()) return -1;
    return clearDeletedFolders(volume, std::move(deletedFolders), visited) ? 0 : -1;
}

// The folder walk over a volume whose boot sector and FAT were read.
int32_t walkFolders(FatVolume& volume) {
    int32_t result = 0;
    int skipped = 0;
    volume.FolderStack.clear();
    std::vector<uint8_t> buffer;
    // A directory that appears twice (a corrupt tree pointing back up) would be walked forever.
    std::unordered_set<uint32_t> visited;

    if (volume.Type != FatType::Fat32) {
        buffer.assign(static_cast<size_t>(volume.RootSectors) * volume.BytesPerSector, 0);
        // An unreadable root would leave every name in place: that is no success.
        if (!volume.ReadSectors(volume.RootStart, volume.RootSectors, buffer.data())) return -1;
        // The root is written under the same protection as every other folder.
        result = clearFolder(volume, buffer, "\\", visited, skipped, [&] {
            return lockedWrite(volume, volume.RootStart, volume.RootSectors, buffer.data());
        });
    } else {
        volume.FolderStack.push_back({volume.RootStart, "\\"});
    }

    while (!volume.FolderStack.empty() && (result == 0 || result == SHRED_FAT_NOT_WRITTEN)) {
        if (StopRequested()) return SHRED_STOPPED;
        const FatFolder folder = volume.FolderStack.back();
        volume.FolderStack.pop_back();
        if (folder.FirstCluster > volume.Limits().firstReserved) return -1;
        if (!visited.insert(folder.FirstCluster).second) return -1;
        if (!volume.IsLocked()) volume.OpenFolder(folder.Path);

        const std::vector<uint32_t> chain = volume.Chain(folder.FirstCluster);
        if (chain.empty()) return -1;
        const bool root = volume.Type == FatType::Fat32 && folder.Path == "\\" &&
                          folder.FirstCluster == volume.RootStart;
        if (!readFolderChain(volume, chain, root, buffer)) return -1;
        result = clearFolder(volume, buffer, folder.Path, visited, skipped, [&] {
            for (size_t i = 0; i < chain.size(); ++i)
                if (!lockedWrite(volume, static_cast<uint32_t>(volume.ClusterSector(chain[i])),
                                 volume.SectorsPerCluster, buffer.data() + i * volume.ClusterBytes))
                    return false;
            return true;
        });
        volume.CloseFolder();
    }
    // One folder left unwritten is 705 wherever it came in the walk: a later clean folder must not
    // turn it into success.
    if (skipped >= 2) return -1;
    return skipped == 1 && result == 0 ? SHRED_FAT_NOT_WRITTEN : result;
}

}  // namespace

int32_t ClearDirectoryBuffer(uint8_t* data, size_t size, const std::string& path,
                             std::vector<FatFolder>& stack, bool fat32,
                             std::vector<uint32_t>* deletedFolders) {
    int32_t result = 0;
    bool ended = false;
    for (size_t at = 0; at + kDirEntrySize <= size; at += kDirEntrySize) {
        uint8_t* entry = data + at;
        if (entry[0] == kDirEndMarker) {
            // The end of the directory. Behind it only free entries are cleared: the kernel's
            // driver and the file system checker read on past a 0x00 entry, so a live entry
            // there is a live file for them and stays as it is (and is not followed).
            ended = true;
            std::memset(entry + 1, 0, kDirEntrySize - 1);
            continue;
        }
        if (entry[0] == kDirDeleted) {
            if (deletedFolders && !isLongNameEntry(entry) && (entry[kDirAttributes] & kAttrDirectory))
                deletedFolders->push_back(firstClusterOf(entry, fat32));
            std::memset(entry + 1, 0, kDirEntrySize - 1);
            result = SHRED_FAT_NOT_WRITTEN;
            continue;
        }
        if (ended) continue;
        if (isLongNameEntry(entry) || !(entry[kDirAttributes] & kAttrDirectory) || isDotEntry(entry))
            continue;
        // Volume labels never carry the folder bit together with real contents; a label with it
        // set is corrupt and is not followed either.
        if (entry[kDirAttributes] & kAttrVolumeLabel) continue;
        stack.push_back({firstClusterOf(entry, fat32), childPath(path, entry)});
    }
    return result;
}

int32_t FatAttempt(FatVolume& volume) {
    volume.Lock();  // a failure leaves the depth at 0; the walk then writes nothing
    if (!volume.ReadBootSector()) return -1;
    if (!volume.ReadFat()) return -1;
    if (!volume.FatIsConsistent()) return kFatInconsistent;
    if (const int32_t tree = checkFolderTree(volume); tree != 0) return tree;
    return walkFolders(volume);
}

int32_t WipeFatFileNames(CVXShredder& engine, const std::string& path) {
    engine.ReportProgress("Dateiname Versuch: 1", 0, 0, 0);
    int32_t result = -1;
    {
        FatVolume volume;
        if (volume.Open(path) == 0) result = FatAttempt(volume);
        volume.Close();  // releases the lock and gives a remounted volume back
        if (volume.RemountBackFailed())
            engine.ReportError("Das Laufwerk " + path +
                                   " konnte nicht wieder beschreibbar eingehängt werden und bleibt "
                                   "schreibgeschützt.",
                               0, result);
    }
    engine.ReportProgress("Dateinamen", 0, 0, 100);
    return result;
}

}  // namespace vx::wipe
