#pragma once
// The largest files seen during a walk: at most Limit entries, so every file costs one look at
// the smallest kept entry and, when it is larger, one insertion and at most one eviction. Among
// files of equal size the one whose path sorts first (without regard to case) leaves first.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <set>

namespace vx::filetools {

class TTop100 {
public:
    explicit TTop100(size_t Limit = 100) : limit_(Limit) {}

    // Whether a file of Size could still enter (cheap test before building its path).
    bool Wants(int64_t Size) const { return set_.size() < limit_ || Size >= set_.begin()->Size; }
    void Add(int64_t Size, const QString& Path);
    void Merge(const TTop100& Other);
    void Clear() { set_.clear(); }
    size_t Count() const { return set_.size(); }

    // Full paths, smallest file first (the order the grid is filled in).
    QStringList Paths() const;
    // Sizes in the same order.
    QList<int64_t> Sizes() const;

private:
    struct Entry {
        int64_t Size;
        QString Path;
        bool operator<(const Entry& o) const {
            if (Size != o.Size) return Size < o.Size;
            const int c = QString::compare(Path, o.Path, Qt::CaseInsensitive);
            return c != 0 ? c < 0 : Path < o.Path;
        }
    };
    size_t limit_;
    std::set<Entry> set_;
};

}  // namespace vx::filetools
