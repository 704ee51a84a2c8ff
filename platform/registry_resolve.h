#pragma once
// Inside of the registry (platform/registry.h): how a key's logical path becomes the physical
// keys that back it in the hives, and the operation that holds them while it reads or writes.
// Only registry*.cpp include this.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "platform/registry_store.h"

namespace vx::platform::registry {

struct Key::State {
    RootKey root = 0;
    std::vector<std::string> comps;  // logical path below the root
    std::string path;
    uint32_t access = 0;
    bool view32 = false;
    bool isRoot = false;
    // Where each layer's path was found last: the number of its components that existed and the
    // id of the deepest of them. The next operation checks that this key still exists (one
    // lookup) instead of following the whole path again; ids are never reused within one
    // generation of a hive, and rows never move. Guarded by store::lock().
    struct Found {
        const store::Hive* hive = nullptr;
        const char* tree = nullptr;
        uint64_t generation = 0;
        size_t reached = 0;
        int64_t id = 0;
    };
    mutable std::vector<Found> found;
};

struct Access {
    static Key make(std::shared_ptr<const Key::State> s) { return Key(std::move(s)); }
    static const Key::State* state(const Key& k) { return k.state_.get(); }
};

namespace detail {

using store::Hive;

// Levels of keys below a root (and below a hive's top in the store), as the registry allows.
inline constexpr size_t kMaxKeyDepth = 512;

// One physical key that backs a logical key.
struct Layer {
    Hive* hive = nullptr;
    const char* tree = nullptr;
    std::vector<std::string> comps;
    int64_t id = 0;  // filled by locate()
    // Filled by locate(): how many components exist, and the id of the deepest of them.
    size_t reached = 0;
    int64_t reachedId = 0;
    // Where locate() may start: comps[0, hint.reached) are known as hint.id (when still there).
    Key::State::Found hint;
};

struct Resolved {
    std::vector<Layer> layers;  // user before machine for the merged classes
    bool usersRoot = false;     // HKEY_USERS itself: a list of hives, no values
    bool merged = false;
};

Status resolve(RootKey root, const std::vector<std::string>& comps, bool view32, Resolved& out);
bool machineWriteAllowed();
Status checkValueName(std::string_view name);

// Set while this thread runs a group of runInTransaction().
extern thread_local bool t_inGroup;

// One operation: holds the process lock and a transaction on every hive it touches.
class Operation {
public:
    explicit Operation(bool write) : guard_(store::lock()), write_(write) {}
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    Status use(Hive& h);
    // Finds every layer's key id (0 when the layer has no such key), from its hint when that
    // still holds.
    Status locate(Resolved& r);
    Status finish(Status result);

private:
    std::lock_guard<std::recursive_mutex> guard_;
    bool write_;
    std::vector<Hive*> begun_;
};

// ---- The layers of a resolved key -------------------------------------------------------------

bool exists(const Resolved& r);
Layer* writeTarget(Resolved& r);
Status checkWrite(const Layer& l);

// ---- Keys -------------------------------------------------------------------------------------

const Key::State* stateOf(const Key& k);
std::shared_ptr<Key::State> rootState(RootKey root, uint32_t viewFlags);
bool viewOf(const Key::State& parent, uint32_t flags);
void hintFromParent(const Key::State& p, Resolved& child);
Status openedKey(Operation& op, const Key& key, uint32_t needed, Resolved& r);
Status childPath(const Key& parent, std::string_view subKey, std::vector<std::string>& comps);
Key makeKey(const Key::State& parent, std::vector<std::string> comps, uint32_t access, bool view32,
            const Resolved& found);
bool wantsWrite(uint32_t access);

// ---- Merged contents --------------------------------------------------------------------------

Status mergedChildren(Operation& op, const Resolved& r, std::vector<std::string>& names);
Status mergedValues(Operation& op, const Resolved& r, bool withData,
                    std::vector<store::PhysicalValue>& out);
Status findValueMerged(Operation& op, const Resolved& r, std::string_view name, bool withData,
                       store::PhysicalValue& v, bool& found);

}  // namespace detail
}  // namespace vx::platform::registry
