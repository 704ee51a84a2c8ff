#include "filetools/drive_usage_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace vx::filetools {

namespace {

struct DirCloser {
    void operator()(DIR* d) const {
        if (d) ::closedir(d);
    }
};
using SharedDir = std::shared_ptr<DIR>;

struct Task {
    TFolderInfo* Node = nullptr;
    SharedDir Parent;  // held until every child of it has been opened
    std::string Name;
    ino_t Inode = 0;
    int Fd = -1;  // the root's, opened by Start
};

struct InodeKey {
    dev_t Dev;
    ino_t Ino;
    bool operator==(const InodeKey& o) const { return Dev == o.Dev && Ino == o.Ino; }
};
struct InodeHash {
    size_t operator()(const InodeKey& k) const { return std::hash<uint64_t>()(uint64_t(k.Ino) * 31 + uint64_t(k.Dev)); }
};

}  // namespace

struct TDriveUsageWalk::State {
    const std::atomic<bool>* Cancel = nullptr;
    dev_t RootDev = 0;
    std::unique_ptr<TFolderInfo> Root;

    std::mutex Lock;
    std::condition_variable Wake;
    std::vector<Task> Stack;
    size_t Pending = 0;

    std::mutex LinksLock;
    std::unordered_set<InodeKey, InodeHash> SeenLinks;

    std::vector<TTop100> Tops;
    std::atomic<TFolderInfo*> Current{nullptr};
    std::atomic<int64_t> FoldersFound{0};
    std::atomic<int64_t> FoldersDone{0};

    bool cancelled() const { return Cancel && Cancel->load(std::memory_order_relaxed); }

    // True for the first name of a file with several names: the others count no bytes.
    bool firstSight(dev_t Dev, ino_t Ino) {
        std::lock_guard<std::mutex> g(LinksLock);
        return SeenLinks.insert({Dev, Ino}).second;
    }

    void push(std::vector<Task>& Batch) {
        if (Batch.empty()) return;
        {
            std::lock_guard<std::mutex> g(Lock);
            Pending += Batch.size();
            for (Task& t : Batch) Stack.push_back(std::move(t));
        }
        Batch.clear();
        Wake.notify_all();
    }

    void run(size_t WorkerIndex) {
        std::vector<Task> batch;
        for (;;) {
            Task task;
            {
                std::unique_lock<std::mutex> g(Lock);
                Wake.wait(g, [&] { return !Stack.empty() || Pending == 0; });
                if (Stack.empty()) return;
                task = std::move(Stack.back());
                Stack.pop_back();
            }
            if (!cancelled()) readFolder(task, Tops[WorkerIndex], batch);
            task = Task();
            push(batch);
            FoldersDone.fetch_add(1, std::memory_order_relaxed);
            {
                std::lock_guard<std::mutex> g(Lock);
                if (--Pending == 0) Wake.notify_all();
            }
        }
    }

    void readFolder(const Task& T, TTop100& Top, std::vector<Task>& Children) {
        int fd = T.Fd;
        if (fd < 0) {
            fd = ::openat(dirfd(T.Parent.get()), T.Name.c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0) return;
            // The entry may have been swapped since it was looked at: only that folder is read.
            struct stat st {};
            if (::fstat(fd, &st) != 0 || st.st_dev != RootDev || st.st_ino != T.Inode) {
                ::close(fd);
                return;
            }
        }
        SharedDir dir(::fdopendir(fd), DirCloser());
        if (!dir) {
            ::close(fd);
            return;
        }
        TFolderInfo* node = T.Node;
        Current.store(node, std::memory_order_relaxed);
        const int dfd = dirfd(dir.get());
        // Names first, then the entries in inode order: on a cold cache that reads the inode
        // tables front to back instead of jumping about them.
        std::vector<std::pair<ino_t, std::string>> names;
        while (dirent* e = ::readdir(dir.get())) {
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            if (e->d_type != DT_DIR && e->d_type != DT_REG && e->d_type != DT_UNKNOWN) continue;
            names.emplace_back(e->d_ino, name);
            if ((names.size() & 1023) == 0 && cancelled()) return;
        }
        std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        TFolderInfo* files = nullptr;
        for (const auto& [ino, entryName] : names) {
            const char* name = entryName.c_str();
            struct stat st {};
            if (::fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) continue;
            // Another device: a mount (of a folder or a single file) is not part of this volume.
            if (st.st_dev != RootDev) continue;
            if (S_ISDIR(st.st_mode)) {
                TFolderInfo* child = node->AddChildFolder(QFile::decodeName(name));
                FoldersFound.fetch_add(1, std::memory_order_relaxed);
                Children.push_back({child, dir, entryName, st.st_ino, -1});
                if (cancelled()) break;
                continue;
            }
            if (!S_ISREG(st.st_mode)) continue;
            int64_t apparent = st.st_size;
            int64_t allocated = int64_t(st.st_blocks) * 512;
            const bool counted = st.st_nlink <= 1 || firstSight(st.st_dev, st.st_ino);
            if (!counted) apparent = allocated = 0;
            const QString fileName = QFile::decodeName(name);
            if (!files) files = node->EnsureFilesNode();
            files->ListFile({fileName, apparent, allocated});
            node->CountOwnFile(apparent, allocated);
            if (counted && Top.Wants(apparent)) Top.Add(apparent, node->FullName() + fileName);
        }
        // Sorted here, in parallel, before the children are read (they add nothing to this node).
        node->SortOwnChildrenByName();
    }
};

TDriveUsageWalk::TDriveUsageWalk(int Threads)
    : threads_(Threads > 0 ? Threads : std::max(4, int(std::thread::hardware_concurrency()))) {}

TDriveUsageWalk::~TDriveUsageWalk() { Wait(); }

bool TDriveUsageWalk::Start(const QString& Root, const std::atomic<bool>* Cancel) {
    Wait();
    finished_ = false;
    QString path = Root;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    if (path.isEmpty()) return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    state_ = std::make_unique<State>();
    state_->Cancel = Cancel;
    state_->RootDev = st.st_dev;
    state_->Root = std::make_unique<TFolderInfo>(path == QLatin1String("/") ? path : path + QLatin1Char('/'));
    state_->Tops.resize(size_t(threads_));
    state_->FoldersFound = 1;
    state_->Stack.push_back({state_->Root.get(), nullptr, std::string(), st.st_ino, fd});
    state_->Pending = 1;
    for (int i = 0; i < threads_; ++i) workers_.emplace_back([s = state_.get(), i] { s->run(size_t(i)); });
    finisher_ = std::thread([this] {
        for (std::thread& w : workers_) w.join();
        workers_.clear();
        State& s = *state_;
        if (!s.cancelled()) {
            s.Root->SumUpTree();
            for (size_t i = 1; i < s.Tops.size(); ++i) s.Tops[0].Merge(s.Tops[i]);
            s.Tops.resize(1);
        }
        finished_.store(true, std::memory_order_release);
    });
    return true;
}

void TDriveUsageWalk::Wait() {
    if (finisher_.joinable()) finisher_.join();
}

QString TDriveUsageWalk::CurrentFolder() const {
    const TFolderInfo* node = state_ ? state_->Current.load(std::memory_order_relaxed) : nullptr;
    return node ? node->FullName() : QString();
}

int TDriveUsageWalk::Percent() const {
    if (!state_) return 0;
    const int64_t found = state_->FoldersFound.load(std::memory_order_relaxed);
    const int64_t done = state_->FoldersDone.load(std::memory_order_relaxed);
    return found > 0 ? int(std::min<int64_t>(100, done * 100 / found)) : 0;
}

TDriveUsageResult TDriveUsageWalk::TakeResult() {
    Wait();
    TDriveUsageResult result;
    if (!state_) return result;
    result.Cancelled = state_->cancelled();
    if (!result.Cancelled) {
        result.Root = std::move(state_->Root);
        result.Top100 = std::move(state_->Tops[0]);
    }
    state_.reset();
    return result;
}

TDriveUsageResult AnalyseFolderTree(const QString& Root, const std::atomic<bool>* Cancel, int Threads) {
    TDriveUsageWalk walk(Threads);
    if (!walk.Start(Root, Cancel)) return TDriveUsageResult();
    walk.Wait();
    return walk.TakeResult();
}

}  // namespace vx::filetools
