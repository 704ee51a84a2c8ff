#include "filetools/top100.h"

namespace vx::filetools {

void TTop100::Add(int64_t Size, const QString& Path) {
    if (limit_ == 0) return;
    set_.insert({Size, Path});
    if (set_.size() > limit_) set_.erase(set_.begin());
}

void TTop100::Merge(const TTop100& Other) {
    for (const Entry& e : Other.set_)
        if (Wants(e.Size)) Add(e.Size, e.Path);
}

QStringList TTop100::Paths() const {
    QStringList out;
    for (const Entry& e : set_) out << e.Path;
    return out;
}

QList<int64_t> TTop100::Sizes() const {
    QList<int64_t> out;
    for (const Entry& e : set_) out << e.Size;
    return out;
}

}  // namespace vx::filetools
