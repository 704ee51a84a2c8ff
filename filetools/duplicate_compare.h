#pragma once
// The duplicate finder's comparison (phase 2). Within a size, each file is read once for a hash
// of its first 4 KiB, larger files still alike after that once more for a hash of the whole, and
// every file of a set of equal hashes is compared byte for byte with the set's first file; so the
// cost grows with the number of files, not with the pairs among them. The reads are spread over
// several threads; the result is the same as one thread's: groups ordered by size (largest
// first) and, within a size, by the candidate order (quick checksum, then path).
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "filetools/duplicate_collect.h"

namespace vx::filetools {

// One file of a result group. The first item of a group is the file the others were compared with.
struct DuplicateItem {
    QString Path;
    std::string NativePath;
    int64_t Size = 0;
    int SizeClass = 0;  // the bar of "Platzbedarf": on the first item only, else 0
    bool Selected = false;
};

struct DuplicateGroup {
    int64_t Size = 0;
    QString Caption;  // size in long units, a blank, the first file's name
    std::vector<DuplicateItem> Items;
};

struct DuplicateOptions {
    bool IdenticalName = true;  // equal only when the names match too (letters A-Z in any case)
    int Threads = 0;            // 0: one per processor, at most 8
    // After each run of equal sizes, in size order, on the calling thread.
    std::function<void(int64_t Size)> OnRunDone;
};

// What the page shows while phase 2 runs; written by the workers, read by the main thread.
struct DuplicateProgress {
    std::atomic<int64_t> Handled{0};
    std::atomic<int64_t> Total{0};
    void SetCurrentPair(const QString& Text);
    QString CurrentPair() const;

  private:
    mutable std::mutex FLock;
    QString FCurrentPair;
};

struct DuplicateResult {
    std::vector<DuplicateGroup> Groups;
    int64_t BytesToSave = 0;  // every group's size times its items less one
    bool Cancelled = false;
};

// Sum of the first min(Size / 4, 64) little-endian 32-bit words, modulo 2^31; 0 for Size 0 (the
// file is not opened) and when the file cannot be read.
int64_t GetQuickSum(int64_t Size, const std::string& FileName);

// Whether both files hold Size equal bytes (and, with IdenticalName, equal names). Size 0 is
// equal unopened; a file that cannot be opened or read, or is no longer Size bytes long, is
// equal to nothing.
bool FilesAreEqual(int64_t Size, const std::string& PathA, const std::string& PathB,
                   bool IdenticalName);

// Phase 2 over the candidates of phase 1. Two names of one file (hard links) are never a pair.
// Once Cancel is set no further file is read and the groups of the sizes finished so far are
// returned.
DuplicateResult CompareDuplicateCandidates(std::vector<DuplicateCandidate> Candidates,
                                           const DuplicateOptions& Options,
                                           const std::atomic<bool>* Cancel = nullptr,
                                           DuplicateProgress* Progress = nullptr);

}  // namespace vx::filetools
