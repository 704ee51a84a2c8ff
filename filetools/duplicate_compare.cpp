#include "filetools/duplicate_compare.h"

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCollator>
#include <QFile>
#include <QLocale>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>

#include "filetools/size_text.h"

namespace vx::filetools {

void DuplicateProgress::SetCurrentPair(const QString& Text) {
    std::lock_guard lock(FLock);
    FCurrentPair = Text;
}

QString DuplicateProgress::CurrentPair() const {
    std::lock_guard lock(FLock);
    return FCurrentPair;
}

namespace {

bool cancelled(const std::atomic<bool>* cancel) {
    return cancel && cancel->load(std::memory_order_relaxed);
}

// A file opened for reading that is still the regular file of Size bytes the walk found (no final
// link followed; with an identity, the same device and inode).
int openChecked(const std::string& path, int64_t size, const DuplicateCandidate* identity = nullptr) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || int64_t(st.st_size) != size ||
        (identity && (st.st_dev != identity->Device || st.st_ino != identity->Inode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A file another program shortens while it is mapped makes the next read of the lost pages raise
// SIGBUS. The comparison catches it on its own thread and counts the pair as different; any other
// SIGBUS goes on to what was installed before.
thread_local sigjmp_buf* tlBusJump = nullptr;
struct sigaction gPreviousBus;

void onBus(int sig, siginfo_t* info, void* context) {
    if (tlBusJump) siglongjmp(*tlBusJump, 1);
    if (gPreviousBus.sa_flags & SA_SIGINFO) {
        if (gPreviousBus.sa_sigaction) return gPreviousBus.sa_sigaction(sig, info, context);
    } else if (gPreviousBus.sa_handler != SIG_DFL && gPreviousBus.sa_handler != SIG_IGN) {
        return gPreviousBus.sa_handler(sig);
    }
    // The default: the faulting access runs again and ends the program as it would have.
    ::signal(SIGBUS, SIG_DFL);
}

void installBusGuard() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = onBus;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &gPreviousBus);
    });
}

bool mappedEqual(const void* a, const void* b, size_t size) {
    sigjmp_buf jump;
    volatile bool equal = false;
    if (sigsetjmp(jump, 1) == 0) {
        tlBusJump = &jump;
        equal = std::memcmp(a, b, size) == 0;
    }
    tlBusJump = nullptr;
    return equal;
}

bool sameNameIgnoringAsciiCase(const std::string& a, const std::string& b) {
    const size_t sa = a.rfind('/'), sb = b.rfind('/');
    const char* na = a.c_str() + (sa == std::string::npos ? 0 : sa + 1);
    const char* nb = b.c_str() + (sb == std::string::npos ? 0 : sb + 1);
    for (; *na && *nb; ++na, ++nb) {
        char x = *na, y = *nb;
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return *na == *nb;
}

int64_t quickSum(int64_t size, const std::string& path, const DuplicateCandidate* identity) {
    if (size <= 0) return 0;
    const int fd = openChecked(path, size, identity);
    if (fd < 0) return 0;
    const size_t words = size_t(std::min<int64_t>(size / 4, 64));
    unsigned char buffer[256];
    const ssize_t got = words ? ::pread(fd, buffer, words * 4, 0) : 0;
    ::close(fd);
    if (got != ssize_t(words * 4)) return 0;
    uint64_t sum = 0;
    for (size_t w = 0; w < words; ++w) {
        const unsigned char* p = buffer + 4 * w;
        sum += uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    return int64_t(sum & 0x7FFFFFFF);
}

bool filesEqual(int64_t size, const std::string& pathA, const std::string& pathB,
                bool identicalName, const DuplicateCandidate* a, const DuplicateCandidate* b) {
    if (identicalName && !sameNameIgnoringAsciiCase(pathA, pathB)) return false;
    if (size == 0) return true;
    if (size < 0 || uint64_t(size) > SIZE_MAX) return false;
    const int fdA = openChecked(pathA, size, a);
    if (fdA < 0) return false;
    const int fdB = openChecked(pathB, size, b);
    if (fdB < 0) {
        ::close(fdA);
        return false;
    }
    void* viewA = ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, fdA, 0);
    void* viewB = viewA == MAP_FAILED ? MAP_FAILED
                                      : ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, fdB, 0);
    bool equal = false;
    if (viewA != MAP_FAILED && viewB != MAP_FAILED) {
        ::madvise(viewA, size_t(size), MADV_SEQUENTIAL);
        ::madvise(viewB, size_t(size), MADV_SEQUENTIAL);
        installBusGuard();
        equal = mappedEqual(viewA, viewB, size_t(size));
    }
    if (viewB != MAP_FAILED) ::munmap(viewB, size_t(size));
    if (viewA != MAP_FAILED) ::munmap(viewA, size_t(size));
    ::close(fdB);
    ::close(fdA);
    return equal;
}

QString shownPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

struct Entry {
    const DuplicateCandidate* candidate;
    int64_t sum;
    QString shown;
};

struct RunResult {
    std::vector<DuplicateGroup> groups;
    int64_t saved = 0;
};

// One run of equal sizes: the candidate order is the quick checksum, then the path (case-blind
// in the user's locale); each remaining first candidate is compared with the later ones of equal
// checksum from the last to the second.
RunResult compareRun(const std::vector<const DuplicateCandidate*>& run, const DuplicateOptions& options,
                     const std::atomic<bool>* cancel, DuplicateProgress* progress,
                     QCollator& collator) {
    RunResult result;
    const int64_t size = run.front()->Size;
    std::vector<Entry> entries;
    entries.reserve(run.size());
    for (const DuplicateCandidate* c : run) {
        if (cancelled(cancel)) return result;
        entries.push_back({c, quickSum(size, c->Path, c), shownPath(c->Path)});
    }
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& x, const Entry& y) {
        if (x.sum != y.sum) return x.sum < y.sum;
        const int order = collator.compare(x.shown, y.shown);
        return order != 0 ? order < 0 : x.shown < y.shown;
    });
    // Two names of one file: removing one frees nothing, so only the first name takes part.
    std::vector<bool> alive(entries.size(), true);
    for (size_t i = 0; i < entries.size(); ++i)
        for (size_t j = 0; j < i && alive[i]; ++j)
            if (alive[j] && entries[j].candidate->Device == entries[i].candidate->Device &&
                entries[j].candidate->Inode == entries[i].candidate->Inode)
                alive[i] = false;

    const QString sizeText = FormatSizeText(size, true);
    const int sizeClass = SizeClassOf(size);
    for (size_t first = 0; first < entries.size(); ++first) {
        if (!alive[first]) continue;
        const Entry& a = entries[first];
        DuplicateGroup* group = nullptr;
        for (size_t j = entries.size() - 1; j > first; --j) {
            if (!alive[j] || entries[j].sum != a.sum) continue;
            if (cancelled(cancel)) return result;
            const Entry& b = entries[j];
            if (progress)
                progress->SetCurrentPair(
                    QStringLiteral("Phase 2: Vergleiche Dateien %1 - %2").arg(a.shown, b.shown));
            if (!filesEqual(size, a.candidate->Path, b.candidate->Path, options.IdenticalName,
                            a.candidate, b.candidate))
                continue;
            if (!group) {
                result.groups.push_back({});
                group = &result.groups.back();
                group->Size = size;
                const qsizetype slash = a.shown.lastIndexOf(QLatin1Char('/'));
                group->Caption = sizeText + QLatin1Char(' ') + a.shown.mid(slash + 1);
                group->Items.push_back({a.shown, a.candidate->Path, size, sizeClass, false});
            }
            group->Items.push_back({b.shown, b.candidate->Path, size, 0, false});
            result.saved += size;
            alive[j] = false;
        }
    }
    return result;
}

}  // namespace

int64_t GetQuickSum(int64_t Size, const std::string& FileName) {
    return quickSum(Size, FileName, nullptr);
}

bool FilesAreEqual(int64_t Size, const std::string& PathA, const std::string& PathB,
                   bool IdenticalName) {
    return filesEqual(Size, PathA, PathB, IdenticalName, nullptr, nullptr);
}

DuplicateResult CompareDuplicateCandidates(std::vector<DuplicateCandidate> Candidates,
                                           const DuplicateOptions& Options,
                                           const std::atomic<bool>* Cancel,
                                           DuplicateProgress* Progress) {
    DuplicateResult result;
    std::stable_sort(Candidates.begin(), Candidates.end(),
                     [](const DuplicateCandidate& x, const DuplicateCandidate& y) {
                         return x.Size > y.Size;
                     });
    std::vector<std::vector<const DuplicateCandidate*>> runs;
    int64_t single = 0;
    for (size_t i = 0; i < Candidates.size();) {
        size_t end = i + 1;
        while (end < Candidates.size() && Candidates[end].Size == Candidates[i].Size) ++end;
        if (end - i > 1) {
            runs.emplace_back();
            for (size_t k = i; k < end; ++k) runs.back().push_back(&Candidates[k]);
        } else {
            ++single;
        }
        i = end;
    }
    if (Progress) {
        Progress->Total = int64_t(Candidates.size());
        Progress->Handled = single;
    }

    std::vector<RunResult> results(runs.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        QCollator collator{QLocale()};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        for (;;) {
            if (cancelled(Cancel)) return;
            const size_t r = next.fetch_add(1);
            if (r >= runs.size()) return;
            results[r] = compareRun(runs[r], Options, Cancel, Progress, collator);
            if (Progress) Progress->Handled += int64_t(runs[r].size());
            if (Options.OnRunDone) Options.OnRunDone(runs[r].front()->Size);
        }
    };
    int threads = Options.Threads > 0
                      ? Options.Threads
                      : int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    threads = int(std::min<size_t>(size_t(threads), std::max<size_t>(runs.size(), 1)));
    if (threads <= 1) {
        work();
    } else {
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) pool.emplace_back(work);
        for (std::thread& t : pool) t.join();
    }
    for (RunResult& r : results) {
        result.BytesToSave += r.saved;
        for (DuplicateGroup& g : r.groups) result.Groups.push_back(std::move(g));
    }
    result.Cancelled = cancelled(Cancel);
    return result;
}

}  // namespace vx::filetools
