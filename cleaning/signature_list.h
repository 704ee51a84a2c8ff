#pragma once
// The signature list: known program fingerprints read from a plug-in-style file into a string
// map that keeps its entries in the order they were added (traversal = insertion order). The map
// owns its node records.
#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace vx::cleaning {

struct TNodeInfo {
    QString AName;
    QString Info;
    uint32_t IdentificationType = 0;
    uint32_t PID = 0;
    int No = 0;
};

class TStringHashTrie {
public:
    int Count() const { return int(entries_.size()); }
    // Adds Key with Data (the map takes it). A key already present keeps its first data; the new
    // record is freed and false is returned.
    bool Add(const QString& Key, std::unique_ptr<TNodeInfo> Data);
    // The data of Key; null when absent.
    TNodeInfo* Find(const QString& Key) const;
    // Visits the entries in insertion order.
    template <typename Fn>
    void Traverse(Fn&& visit) const {
        for (const auto& entry : entries_) visit(entry.key, entry.data.get());
    }

private:
    struct Entry {
        QString key;
        std::unique_ptr<TNodeInfo> data;
    };
    std::vector<Entry> entries_;
    QHash<QString, size_t> index_;
};

// Deletes an existing map first, then creates an empty one; true when it was created.
bool CreateTree(TStringHashTrie*& ioTree);
// Frees the map with all its records and sets the pointer to null; true (also for null).
bool DeleteTree(TStringHashTrie*& ioTree);

}  // namespace vx::cleaning
