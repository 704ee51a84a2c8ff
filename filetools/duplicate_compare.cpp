#include "filetools/duplicate_compare.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QFile>
#include <QLocale>
#include <algorithm>
#include <condition_variable>
#include <numeric>
#include <optional>
#include <thread>

#include "filetools/duplicate_read.h"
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

using dupread::kHeadBytes;

bool cancelled(const std::atomic<bool>* cancel) {
    return cancel && cancel->load(std::memory_order_relaxed);
}

// What one thread keeps between jobs: a collator is not to be shared between threads.
struct Worker {
    QCollator& collator() {
        if (!coll) {
            coll.emplace(QLocale());
            coll->setCaseSensitivity(Qt::CaseInsensitive);
        }
        return *coll;
    }
    std::optional<QCollator> coll;
};

// A fixed set of threads that work through one list of jobs at a time, the calling thread
// among them. Jobs are taken one by one, so a few large files do not hold up the rest.
class Pool {
  public:
    using Job = std::function<void(size_t, Worker&)>;

    Pool(int threads, const std::atomic<bool>* cancel) : cancel_(cancel) {
        for (int t = 1; t < threads; ++t) threads_.emplace_back([this] { serve(); });
    }
    ~Pool() {
        {
            std::lock_guard lock(lock_);
            quit_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    void forEach(size_t count, const Job& job) {
        if (count <= 1 || threads_.empty()) {
            for (size_t i = 0; i < count && !cancelled(cancel_); ++i) job(i, own_);
            return;
        }
        {
            std::lock_guard lock(lock_);
            job_ = &job;
            count_ = count;
            next_.store(0);
            pending_ = threads_.size();
            ++generation_;
        }
        wake_.notify_all();
        drain(own_);
        std::unique_lock lock(lock_);
        done_.wait(lock, [&] { return pending_ == 0; });
        job_ = nullptr;
    }

  private:
    void drain(Worker& worker) {
        for (;;) {
            if (cancelled(cancel_)) return;
            const size_t i = next_.fetch_add(1, std::memory_order_relaxed);
            if (i >= count_) return;
            (*job_)(i, worker);
        }
    }

    void serve() {
        Worker worker;
        uint64_t seen = 0;
        std::unique_lock lock(lock_);
        for (;;) {
            wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
            if (quit_) return;
            seen = generation_;
            lock.unlock();
            drain(worker);
            lock.lock();
            if (--pending_ == 0) done_.notify_one();
        }
    }

    const std::atomic<bool>* cancel_;
    std::vector<std::thread> threads_;
    Worker own_;
    std::mutex lock_;
    std::condition_variable wake_, done_;
    const Job* job_ = nullptr;
    size_t count_ = 0;
    std::atomic<size_t> next_{0};
    size_t pending_ = 0;
    uint64_t generation_ = 0;
    bool quit_ = false;
};

struct Entry {
    explicit Entry(const DuplicateCandidate* candidate) : c(candidate) {}
    const DuplicateCandidate* c;
    bool ok = true;      // still taking part: readable, and the first name of its file
    bool equal = false;  // the same bytes as the first of its class
    int64_t quickSum = 0;
    uint64_t head = 0;
    uint64_t whole = 0;
    uint32_t set = 0;  // the confirmed set it leads
    QString shown;     // made when first needed
};

using Class = std::vector<uint32_t>;  // entries (indices) that may still be equal

// One size. Its entries are adjacent; every class holds two or more of them.
struct Run {
    size_t begin = 0, end = 0;
    int64_t size = 0;
    std::vector<Class> classes;
    std::vector<Class> equalSets;  // confirmed, each in candidate order
    std::vector<DuplicateGroup> groups;
    int64_t saved = 0;
};

const QString& shownOf(Entry& e) {
    if (e.shown.isNull()) e.shown = QFile::decodeName(QByteArray::fromStdString(e.c->Path));
    return e.shown;
}

// Candidate order: the quick checksum, then the path case-blind in the user's locale (then its
// exact text, so that the order is total). Sort keys once for longer lists.
void sortInCandidateOrder(Class& list, std::vector<Entry>& entries, QCollator& collator) {
    if (list.size() < 2) return;
    for (uint32_t i : list) shownOf(entries[i]);
    auto tie = [&](uint32_t a, uint32_t b, int order) {
        if (order != 0) return order < 0;
        if (entries[a].shown != entries[b].shown) return entries[a].shown < entries[b].shown;
        return entries[a].c->Path < entries[b].c->Path;
    };
    if (list.size() <= 16) {
        std::sort(list.begin(), list.end(), [&](uint32_t a, uint32_t b) {
            if (entries[a].quickSum != entries[b].quickSum)
                return entries[a].quickSum < entries[b].quickSum;
            return tie(a, b, collator.compare(entries[a].shown, entries[b].shown));
        });
        return;
    }
    std::vector<QCollatorSortKey> keys;
    keys.reserve(list.size());
    for (uint32_t i : list) keys.push_back(collator.sortKey(entries[i].shown));
    std::vector<uint32_t> at(list.size());
    std::iota(at.begin(), at.end(), 0u);
    std::sort(at.begin(), at.end(), [&](uint32_t x, uint32_t y) {
        const uint32_t a = list[x], b = list[y];
        if (entries[a].quickSum != entries[b].quickSum) return entries[a].quickSum < entries[b].quickSum;
        return tie(a, b, keys[x].compare(keys[y]));
    });
    Class sorted;
    sorted.reserve(list.size());
    for (uint32_t x : at) sorted.push_back(list[x]);
    list = std::move(sorted);
}

// Splits every class (those Which selects) into the entries of equal Key, leaving out entries no
// longer taking part and classes of one.
template <class Key, class Which>
void splitClasses(Run& run, std::vector<Entry>& entries, Key key, Which which) {
    std::vector<Class> out;
    for (Class& cls : run.classes) {
        std::erase_if(cls, [&](uint32_t i) { return !entries[i].ok; });
        if (cls.size() < 2) continue;
        if (!which(cls)) {
            out.push_back(std::move(cls));
            continue;
        }
        std::stable_sort(cls.begin(), cls.end(), [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
        for (size_t i = 0; i < cls.size();) {
            size_t j = i + 1;
            while (j < cls.size() && key(cls[j]) == key(cls[i])) ++j;
            if (j - i > 1) out.emplace_back(cls.begin() + ptrdiff_t(i), cls.begin() + ptrdiff_t(j));
            i = j;
        }
    }
    run.classes = std::move(out);
}

// Before anything is read: only the first name of a file takes part (removing another name frees
// nothing), and with the identity box only files of one name can be equal.
void prepareRun(Run& run, std::vector<Entry>& entries, bool identicalName, QCollator& collator) {
    Class all(run.end - run.begin);
    std::iota(all.begin(), all.end(), uint32_t(run.begin));
    auto fileOf = [&](uint32_t i) { return std::pair(entries[i].c->Device, entries[i].c->Inode); };
    std::sort(all.begin(), all.end(), [&](uint32_t a, uint32_t b) { return fileOf(a) < fileOf(b); });
    for (size_t i = 0; i < all.size();) {
        size_t j = i + 1;
        while (j < all.size() && fileOf(all[j]) == fileOf(all[i])) ++j;
        if (j - i > 1) {
            Class names(all.begin() + ptrdiff_t(i), all.begin() + ptrdiff_t(j));
            sortInCandidateOrder(names, entries, collator);
            for (size_t k = 1; k < names.size(); ++k) entries[names[k]].ok = false;
        }
        i = j;
    }
    run.classes.push_back(std::move(all));
    if (identicalName) {
        std::vector<std::string> folded(run.end - run.begin);
        for (size_t i = run.begin; i < run.end; ++i)
            folded[i - run.begin] = dupread::FoldedName(entries[i].c->Path);
        splitClasses(
            run, entries, [&](uint32_t i) -> const std::string& { return folded[i - run.begin]; },
            [](const Class&) { return true; });
    } else {
        splitClasses(run, entries, [](uint32_t) { return 0; }, [](const Class&) { return false; });
    }
}

// Every entry of the runs' classes that Which selects, for one list of jobs.
template <class Which>
std::vector<uint32_t> membersOf(const std::vector<Run>& runs, Which which) {
    std::vector<uint32_t> list;
    for (const Run& run : runs)
        for (const Class& cls : run.classes)
            if (which(run, cls)) list.insert(list.end(), cls.begin(), cls.end());
    return list;
}

// The classes' members compared with their first, round by round: the ones equal to it are a
// set; the rest, still in candidate order, are compared among themselves in the next round (only
// where a hash matched by chance or a file changed or vanished).
void confirmClasses(std::vector<Run>& runs, std::vector<Entry>& entries, Pool& pool,
                    const std::atomic<bool>* cancel, DuplicateProgress* progress) {
    struct Pair {
        uint32_t first, other;
        int64_t size;
    };
    for (;;) {
        std::vector<Pair> pairs;
        for (Run& run : runs)
            for (const Class& cls : run.classes)
                for (size_t k = 1; k < cls.size(); ++k)
                    pairs.push_back({cls[0], cls[k], run.size});
        if (pairs.empty() || cancelled(cancel)) return;
        pool.forEach(pairs.size(), [&](size_t i, Worker&) {
            const Pair& p = pairs[i];
            const DuplicateCandidate& a = *entries[p.first].c;
            const DuplicateCandidate& b = *entries[p.other].c;
            if (progress)
                progress->SetCurrentPair(QStringLiteral("Phase 2: Vergleiche Dateien %1 - %2")
                                             .arg(entries[p.first].shown, entries[p.other].shown));
            entries[p.other].equal =
                p.size == 0 || dupread::SameBytes(p.size, a.Path, a.Device, a.Inode, b.Path,
                                                  b.Device, b.Inode);
        });
        if (cancelled(cancel)) return;
        for (Run& run : runs) {
            std::vector<Class> rest;
            for (Class& cls : run.classes) {
                Class same{cls[0]}, other;
                for (size_t k = 1; k < cls.size(); ++k)
                    (entries[cls[k]].equal ? same : other).push_back(cls[k]);
                if (same.size() > 1) run.equalSets.push_back(std::move(same));
                if (other.size() > 1) rest.push_back(std::move(other));
            }
            run.classes = std::move(rest);
        }
    }
}

// The run's groups ordered by their first files in candidate order; in a group the first file,
// then the others from the last to the second.
void makeGroups(Run& run, std::vector<Entry>& entries, QCollator& collator) {
    Class firsts;
    for (size_t s = 0; s < run.equalSets.size(); ++s) {
        firsts.push_back(run.equalSets[s][0]);
        entries[run.equalSets[s][0]].set = uint32_t(s);
    }
    sortInCandidateOrder(firsts, entries, collator);
    const QString sizeText = FormatSizeText(run.size, true);
    const int sizeClass = SizeClassOf(run.size);
    for (uint32_t first : firsts) {
        const Class& set = run.equalSets[entries[first].set];
        DuplicateGroup group;
        group.Size = run.size;
        const QString& shown = entries[first].shown;
        group.Caption = sizeText + QLatin1Char(' ') + shown.mid(shown.lastIndexOf(QLatin1Char('/')) + 1);
        group.Items.push_back({shown, entries[first].c->Path, run.size, sizeClass, false});
        for (size_t k = set.size() - 1; k > 0; --k)
            group.Items.push_back({entries[set[k]].shown, entries[set[k]].c->Path, run.size, 0, false});
        run.saved += run.size * int64_t(set.size() - 1);
        run.groups.push_back(std::move(group));
    }
}

// All runs of one batch, step by step, each step's files spread over the pool: the first bytes of
// the files that share their size (and name, with the identity box), the whole hash of larger
// files still alike after that (pairs go straight to the comparison), then each file compared with
// the first of its class byte for byte. No file is compared with more than one other.
void compareBatch(std::vector<Run>& runs, std::vector<Entry>& entries, const DuplicateOptions& options,
                  Pool& pool, const std::atomic<bool>* cancel, DuplicateProgress* progress) {
    pool.forEach(runs.size(), [&](size_t r, Worker& w) {
        prepareRun(runs[r], entries, options.IdenticalName, w.collator());
    });
    const std::vector<uint32_t> heads = membersOf(runs, [](const Run& run, const Class&) { return run.size > 0; });
    pool.forEach(heads.size(), [&](size_t i, Worker&) {
        Entry& e = entries[heads[i]];
        const dupread::Head head = dupread::ReadHead(e.c->Path, e.c->Size, e.c->Device, e.c->Inode);
        e.ok = head.Ok;
        e.quickSum = head.QuickSum;
        e.head = head.Hash;
    });
    if (cancelled(cancel)) return;
    const auto larger = [](const Run& run, const Class& cls) {
        return run.size > kHeadBytes && cls.size() > 2;
    };
    pool.forEach(runs.size(), [&](size_t r, Worker&) {
        if (runs[r].size == 0) return;
        splitClasses(runs[r], entries, [&](uint32_t i) { return entries[i].head; },
                     [](const Class&) { return true; });
    });
    const std::vector<uint32_t> wholes = membersOf(runs, larger);
    pool.forEach(wholes.size(), [&](size_t i, Worker&) {
        Entry& e = entries[wholes[i]];
        e.ok = dupread::HashWhole(e.c->Path, e.c->Size, e.c->Device, e.c->Inode, e.whole);
    });
    if (cancelled(cancel)) return;
    pool.forEach(runs.size(), [&](size_t r, Worker& w) {
        Run& run = runs[r];
        splitClasses(run, entries, [&](uint32_t i) { return entries[i].whole; },
                     [&](const Class& cls) { return larger(run, cls); });
        for (Class& cls : run.classes) sortInCandidateOrder(cls, entries, w.collator());
    });
    if (cancelled(cancel)) return;
    confirmClasses(runs, entries, pool, cancel, progress);
    if (cancelled(cancel)) return;
    pool.forEach(runs.size(), [&](size_t r, Worker& w) { makeGroups(runs[r], entries, w.collator()); });
}

// Enough files per batch that the steps keep every thread busy, few enough that progress and
// "Abbruch" are seen between batches.
constexpr size_t kBatchFiles = 8192;

}  // namespace

int64_t GetQuickSum(int64_t Size, const std::string& FileName) {
    if (Size <= 0) return 0;
    const dupread::Head head = dupread::ReadHead(FileName, Size, 0, 0);
    return head.Ok ? head.QuickSum : 0;
}

bool FilesAreEqual(int64_t Size, const std::string& PathA, const std::string& PathB,
                   bool IdenticalName) {
    if (IdenticalName && !dupread::SameNameIgnoringAsciiCase(PathA, PathB)) return false;
    if (Size == 0) return true;
    return dupread::SameBytes(Size, PathA, 0, 0, PathB, 0, 0);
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
    // Runs of one size, largest first; a size held by one file only is done at once.
    std::vector<std::pair<size_t, size_t>> sizes;
    int64_t single = 0;
    for (size_t i = 0; i < Candidates.size();) {
        size_t end = i + 1;
        while (end < Candidates.size() && Candidates[end].Size == Candidates[i].Size) ++end;
        if (end - i > 1) sizes.emplace_back(i, end);
        else ++single;
        i = end;
    }
    if (Progress) {
        Progress->Total = int64_t(Candidates.size());
        Progress->Handled = single;
    }
    const int threads = Options.Threads > 0
                            ? Options.Threads
                            : int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    Pool pool(threads, Cancel);
    for (size_t next = 0; next < sizes.size() && !cancelled(Cancel);) {
        std::vector<Run> runs;
        std::vector<Entry> entries;
        while (next < sizes.size() && (entries.empty() || entries.size() < kBatchFiles)) {
            Run run;
            run.begin = entries.size();
            for (size_t i = sizes[next].first; i < sizes[next].second; ++i)
                entries.emplace_back(&Candidates[i]);
            run.end = entries.size();
            run.size = Candidates[sizes[next].first].Size;
            runs.push_back(std::move(run));
            ++next;
        }
        compareBatch(runs, entries, Options, pool, Cancel, Progress);
        // Handed on run by run, largest first: once "Abbruch" is seen, no further run counts.
        for (Run& run : runs) {
            if (cancelled(Cancel)) break;
            result.BytesToSave += run.saved;
            for (DuplicateGroup& g : run.groups) result.Groups.push_back(std::move(g));
            if (Progress) Progress->Handled += int64_t(run.end - run.begin);
            if (Options.OnRunDone) Options.OnRunDone(run.size);
        }
    }
    result.Cancelled = cancelled(Cancel);
    return result;
}

}  // namespace vx::filetools
