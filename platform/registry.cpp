// The registry's model (roots, views, merged classes, rights) on the hive files of
// registry_store.cpp.
#include "platform/registry.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_set>

#include "platform/registry_store.h"
#include "platform/system_info.h"
#include "platform/unicode.h"

namespace vx::platform::registry {

using store::Hive;
using store::HiveId;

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
        const Hive* hive = nullptr;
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

namespace {

constexpr size_t kMaxKeyNameUnits = 255;
// Levels of keys below a root (and below a hive's top in the store), as the registry allows.
constexpr size_t kMaxKeyDepth = 512;
constexpr size_t kMaxValueNameUnits = 16383;
constexpr bool kDefaultView32 = sizeof(void*) == 4;

const char* const kUserTree = "HKEY_CURRENT_USER";
const char* const kMachineTree = "HKEY_LOCAL_MACHINE";
const char* const kDefaultUserTree = ".DEFAULT";
const char* const kWow = "Wow6432Node";

bool same(std::string_view a, std::string_view b) {
    return store::foldName(a) == store::foldName(b);
}

bool isRedirectedClassKey(std::string_view name) {
    for (const char* k : {"CLSID", "DirectShow", "Interface", "Media Type", "MediaFoundation"})
        if (same(name, k)) return true;
    return false;
}

// Below a Classes key, the 32-bit view keeps some class keys in Wow6432Node.
void redirectClasses(std::vector<std::string>& comps, size_t classesEnd) {
    if (comps.size() > classesEnd && isRedirectedClassKey(comps[classesEnd]))
        comps.insert(comps.begin() + static_cast<std::ptrdiff_t>(classesEnd), kWow);
}

bool isSoftwareClasses(const std::vector<std::string>& c) {
    return c.size() >= 2 && same(c[0], "Software") && same(c[1], "Classes");
}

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

Layer layerOf(Hive* hive, const char* tree, std::vector<std::string> comps) {
    Layer layer;
    layer.hive = hive;
    layer.tree = tree;
    layer.comps = std::move(comps);
    return layer;
}

struct Resolved {
    std::vector<Layer> layers;  // user before machine for the merged classes
    bool usersRoot = false;     // HKEY_USERS itself: a list of hives, no values
    bool merged = false;
};

std::string uidText() { return std::to_string(store::invokingUid()); }

Status resolve(RootKey root, const std::vector<std::string>& comps, bool view32, Resolved& out) {
    out = {};
    auto userLayer = [&](std::vector<std::string> c, const char* tree = kUserTree) {
        if (view32 && isSoftwareClasses(c)) redirectClasses(c, 2);
        out.layers.push_back(layerOf(&store::userHive(), tree, std::move(c)));
    };
    switch (root) {
        case HKEY_CURRENT_USER:
            userLayer(comps);
            return ERROR_SUCCESS;
        case HKEY_LOCAL_MACHINE: {
            std::vector<std::string> c = comps;
            if (view32 && !c.empty() && same(c[0], "Software")) {
                if (c.size() >= 2 && same(c[1], "Classes"))
                    redirectClasses(c, 2);
                else if (c.size() < 2 || !same(c[1], kWow))
                    c.insert(c.begin() + 1, kWow);
            }
            out.layers.push_back(layerOf(&store::machineHive(), kMachineTree, std::move(c)));
            return ERROR_SUCCESS;
        }
        case HKEY_CURRENT_CONFIG: {
            std::vector<std::string> c = {"SYSTEM", "CurrentControlSet", "Hardware Profiles",
                                          "Current"};
            c.insert(c.end(), comps.begin(), comps.end());
            out.layers.push_back(layerOf(&store::machineHive(), kMachineTree, std::move(c)));
            return ERROR_SUCCESS;
        }
        case HKEY_CLASSES_ROOT: {
            std::vector<std::string> c = comps;
            if (view32) redirectClasses(c, 0);
            std::vector<std::string> full = {"Software", "Classes"};
            full.insert(full.end(), c.begin(), c.end());
            out.layers.push_back(layerOf(&store::userHive(), kUserTree, full));
            out.layers.push_back(layerOf(&store::machineHive(), kMachineTree, std::move(full)));
            out.merged = true;
            return ERROR_SUCCESS;
        }
        case HKEY_USERS: {
            if (comps.empty()) {
                out.usersRoot = true;
                return ERROR_SUCCESS;
            }
            std::vector<std::string> rest(comps.begin() + 1, comps.end());
            const std::string uid = uidText();
            if (same(comps[0], kDefaultUserTree)) {
                if (view32 && isSoftwareClasses(rest)) redirectClasses(rest, 2);
                out.layers.push_back(layerOf(&store::machineHive(), kDefaultUserTree, std::move(rest)));
            } else if (comps[0] == uid) {
                userLayer(rest);
            } else if (same(comps[0], uid + "_Classes")) {
                std::vector<std::string> c = {"Software", "Classes"};
                c.insert(c.end(), rest.begin(), rest.end());
                userLayer(c);
            }
            return ERROR_SUCCESS;  // other users' hives are not loaded: nothing found
        }
        case HKEY_PERFORMANCE_DATA:
        case HKEY_DYN_DATA:
            return ERROR_NOT_SUPPORTED;
        default:
            return ERROR_INVALID_HANDLE;
    }
}

bool machineWriteAllowed() { return isAdministrator(); }

Status splitPath(std::string_view path, std::vector<std::string>& comps) {
    size_t b = 0, e = path.size();
    while (b < e && path[b] == '\\') ++b;
    while (e > b && path[e - 1] == '\\') --e;
    if (b == e) return ERROR_SUCCESS;
    size_t pos = b;
    while (pos <= e) {
        size_t next = path.find('\\', pos);
        if (next == std::string_view::npos || next > e) next = e;
        std::string_view part = path.substr(pos, next - pos);
        if (part.empty()) return ERROR_BAD_PATHNAME;
        if (utf8ToUtf16(part).size() > kMaxKeyNameUnits) return ERROR_INVALID_PARAMETER;
        comps.emplace_back(part);
        pos = next + 1;
    }
    return ERROR_SUCCESS;
}

Status checkValueName(std::string_view name) {
    return utf8ToUtf16(name).size() > kMaxValueNameUnits ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
}

std::string joinPath(const std::vector<std::string>& comps) {
    std::string out;
    for (const auto& c : comps) {
        if (!out.empty()) out += '\\';
        out += c;
    }
    return out;
}

// Set while this thread runs a group of runInTransaction().
thread_local bool t_inGroup = false;

// One operation: holds the process lock and a transaction on every hive it touches.
class Operation {
public:
    explicit Operation(bool write) : guard_(store::lock()), write_(write) {}
    ~Operation() {
        for (Hive* h : begun_) h->end(false);
    }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    Status use(Hive& h) {
        if (std::find(begun_.begin(), begun_.end(), &h) != begun_.end()) return ERROR_SUCCESS;
        // Inside a group every hive joined it at the start; one that did not stays out of reach,
        // or its changes would escape the group's all-or-nothing.
        if (t_inGroup && !h.inTransaction()) return ERROR_CANTOPEN;
        Status s = h.ensureOpen();
        if (s != ERROR_SUCCESS) return s;
        s = h.begin(write_);
        if (s == ERROR_SUCCESS) begun_.push_back(&h);
        return s;
    }
    // Finds every layer's key id (0 when the layer has no such key), from its hint when that
    // still holds.
    Status locate(Resolved& r) {
        size_t unreachable = 0;
        for (Layer& l : r.layers) {
            Status s = use(*l.hive);
            if (s != ERROR_SUCCESS && r.merged && ++unreachable < r.layers.size()) {
                // A hive that cannot be opened hides only its own part of a merged view.
                l.id = l.reachedId = 0;
                l.reached = 0;
                continue;
            }
            size_t from = 0;
            int64_t fromId = 0;
            if (s == ERROR_SUCCESS && l.hint.id != 0 && l.hint.hive == l.hive &&
                l.hint.generation == l.hive->generation() && l.hint.reached <= l.comps.size()) {
                bool still = false;
                s = l.hive->keyExists(l.hint.id, still);
                if (still) from = l.hint.reached, fromId = l.hint.id;
            }
            if (s == ERROR_SUCCESS) s = l.hive->findFrom(l.tree, l.comps, from, fromId, l.reached, l.reachedId);
            if (s != ERROR_SUCCESS) return s;
            l.id = l.reached == l.comps.size() ? l.reachedId : 0;
        }
        return ERROR_SUCCESS;
    }
    Status finish(Status result) {
        Status s = result;
        for (Hive* h : begun_) {
            Status e = h->end(result == ERROR_SUCCESS);
            if (s == ERROR_SUCCESS) s = e;
        }
        begun_.clear();
        return s;
    }

private:
    std::lock_guard<std::recursive_mutex> guard_;
    bool write_;
    std::vector<Hive*> begun_;
};

bool exists(const Resolved& r) {
    if (r.usersRoot) return true;
    for (const Layer& l : r.layers)
        if (l.id != 0) return true;
    return false;
}

// The layer that writes go to: the first that has the key (user before machine).
Layer* writeTarget(Resolved& r) {
    for (Layer& l : r.layers)
        if (l.id != 0) return &l;
    return nullptr;
}

Status checkWrite(const Layer& l) {
    if (l.hive->id() == HiveId::Machine && !machineWriteAllowed()) return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

const Key::State* stateOf(const Key& k) { return Access::state(k); }

std::shared_ptr<Key::State> rootState(RootKey root, uint32_t viewFlags) {
    auto s = std::make_shared<Key::State>();
    s->root = root;
    s->isRoot = true;
    s->access = KEY_ALL_ACCESS | (viewFlags & (KEY_WOW64_32KEY | KEY_WOW64_64KEY));
    s->view32 = (viewFlags & KEY_WOW64_32KEY) ? true : (viewFlags & KEY_WOW64_64KEY) ? false : kDefaultView32;
    return s;
}

bool viewOf(const Key::State& parent, uint32_t flags) {
    if (flags & KEY_WOW64_32KEY) return true;
    if (flags & KEY_WOW64_64KEY) return false;
    return parent.view32;
}

// Where a key's layers were found, for its next operation.
void remember(const Key::State& s, const Resolved& r) {
    s.found.clear();
    for (const Layer& l : r.layers)
        s.found.push_back({l.hive, l.tree, l.hive->generation(), l.reached, l.reachedId});
}

// The key's own last finding for the same layers.
void hintFromOwn(const Key::State& s, Resolved& r) {
    for (size_t i = 0; i < r.layers.size() && i < s.found.size(); ++i)
        if (s.found[i].hive == r.layers[i].hive && s.found[i].tree == r.layers[i].tree)
            r.layers[i].hint = s.found[i];
}

// A parent's finding for the layers of a key below it: usable where the parent's layer path
// begins the child's (a view can put Wow6432Node between them).
void hintFromParent(const Key::State& p, Resolved& child) {
    if (p.found.empty()) return;
    Resolved pr;
    if (resolve(p.root, p.comps, p.view32, pr) != ERROR_SUCCESS) return;
    for (Layer& l : child.layers) {
        for (size_t j = 0; j < pr.layers.size() && j < p.found.size(); ++j) {
            const Key::State::Found& f = p.found[j];
            const Layer& pl = pr.layers[j];
            if (f.id == 0 || f.hive != l.hive || f.tree != l.tree || pl.hive != l.hive || pl.tree != l.tree ||
                f.reached > pl.comps.size() || f.reached > l.comps.size())
                continue;
            if (!std::equal(pl.comps.begin(), pl.comps.begin() + static_cast<std::ptrdiff_t>(f.reached),
                            l.comps.begin()))
                continue;
            l.hint = f;
            break;
        }
    }
}

// Resolves an open key inside an operation; ERROR_KEY_DELETED when it is gone.
Status openedKey(Operation& op, const Key& key, uint32_t needed, Resolved& r) {
    const Key::State* s = stateOf(key);
    if (!s) return ERROR_INVALID_HANDLE;
    if ((s->access & needed) != needed) return ERROR_ACCESS_DENIED;
    Status st = resolve(s->root, s->comps, s->view32, r);
    if (st == ERROR_SUCCESS) {
        hintFromOwn(*s, r);
        st = op.locate(r);
        if (st == ERROR_SUCCESS) remember(*s, r);
    }
    if (st == ERROR_SUCCESS && !exists(r)) {
        // A root whose tree was never written is simply empty.
        st = s->isRoot ? ERROR_SUCCESS : ERROR_KEY_DELETED;
    }
    return st;
}

Status childPath(const Key& parent, std::string_view subKey, std::vector<std::string>& comps) {
    const Key::State* p = stateOf(parent);
    if (!p) return ERROR_INVALID_HANDLE;
    comps = p->comps;
    std::vector<std::string> more;
    Status s = splitPath(subKey, more);
    comps.insert(comps.end(), more.begin(), more.end());
    return s;
}

Key makeKey(const Key::State& parent, std::vector<std::string> comps, uint32_t access, bool view32,
            const Resolved& found) {
    auto s = std::make_shared<Key::State>();
    remember(*s, found);
    s->root = parent.root;
    s->comps = std::move(comps);
    s->path = joinPath(s->comps);
    s->view32 = view32;
    s->access = (access & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY)) |
                (view32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY);
    if (s->access & MAXIMUM_ALLOWED) s->access |= KEY_ALL_ACCESS;
    s->isRoot = s->comps.empty();
    return Access::make(s);
}

bool wantsWrite(uint32_t access) {
    return (access & kModifyingRights) != 0 || (access & MAXIMUM_ALLOWED) != 0;
}

// Merged subkeys: sorted by upper-case name, the first layer's spelling winning.
Status mergedChildren(Operation& op, const Resolved& r, std::vector<std::string>& names) {
    names.clear();
    if (r.usersRoot) {
        const std::string uid = uidText();
        names = {kDefaultUserTree, uid, uid + "_Classes"};
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return store::foldName(a) < store::foldName(b);
        });
        return ERROR_SUCCESS;
    }
    std::vector<std::pair<std::string, std::string>> all;  // fold, name
    std::unordered_set<std::string> seen;  // names within one layer are unique already
    for (const Layer& l : r.layers) {
        if (l.id == 0) continue;
        Status s = op.use(*l.hive);
        std::vector<store::PhysicalKey> kids;
        if (s == ERROR_SUCCESS) s = l.hive->children(l.id, kids);
        if (s != ERROR_SUCCESS) return s;
        for (auto& k : kids) {
            if (r.layers.size() > 1 && !seen.insert(k.fold).second) continue;
            all.emplace_back(std::move(k.fold), std::move(k.name));
        }
    }
    if (r.layers.size() > 1)
        std::stable_sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& e : all) names.push_back(std::move(e.second));
    return ERROR_SUCCESS;
}

// Merged values: the first layer's values in their order, then those of later layers it lacks.
Status mergedValues(Operation& op, const Resolved& r, bool withData,
                    std::vector<store::PhysicalValue>& out) {
    out.clear();
    std::unordered_set<std::string> seen;  // names within one layer are unique already
    for (const Layer& l : r.layers) {
        if (l.id == 0) continue;
        std::vector<store::PhysicalValue> vals;
        Status s = op.use(*l.hive);
        if (s == ERROR_SUCCESS) s = l.hive->values(l.id, withData, vals);
        if (s != ERROR_SUCCESS) return s;
        for (auto& v : vals) {
            if (r.layers.size() > 1 && !seen.insert(v.fold).second) continue;
            out.push_back(std::move(v));
        }
    }
    return ERROR_SUCCESS;
}

Status findValueMerged(Operation& op, const Resolved& r, std::string_view name, bool withData,
                       store::PhysicalValue& v, bool& found) {
    found = false;
    for (const Layer& l : r.layers) {
        if (l.id == 0) continue;
        Status s = op.use(*l.hive);
        if (s == ERROR_SUCCESS) s = l.hive->findValue(l.id, name, withData, v, found);
        if (s != ERROR_SUCCESS || found) return s;
    }
    return ERROR_SUCCESS;
}

}  // namespace

// ---- Key --------------------------------------------------------------------------------------

Key Key::root(RootKey root, uint32_t viewFlags) { return Key(rootState(root, viewFlags)); }

RootKey Key::rootKey() const { return state_ ? state_->root : 0; }

const std::string& Key::path() const {
    static const std::string empty;
    return state_ ? state_->path : empty;
}

uint32_t Key::access() const { return state_ ? state_->access : 0; }

// ---- Opening, creating, deleting keys ---------------------------------------------------------

namespace {

// A key below parent, located inside an operation.
struct Child {
    const Key::State* parent = nullptr;
    std::vector<std::string> comps;
    bool view32 = false;
    Resolved r;
};

Status locateChild(Operation& op, const Key& parent, std::string_view subKey, uint32_t access, Child& c) {
    c.parent = stateOf(parent);
    if (!c.parent) return ERROR_INVALID_HANDLE;
    Status s = childPath(parent, subKey, c.comps);
    if (s != ERROR_SUCCESS) return s;
    c.view32 = viewOf(*c.parent, access);
    s = resolve(c.parent->root, c.comps, c.view32, c.r);
    if (s != ERROR_SUCCESS) return s;
    hintFromParent(*c.parent, c.r);
    return op.locate(c.r);
}

Status opened(Operation& op, Status s, uint32_t access, Child& c, Key& result) {
    s = op.finish(s);
    if (s == ERROR_SUCCESS) {
        if (access & MAXIMUM_ALLOWED) access = (access & ~MAXIMUM_ALLOWED) | KEY_ALL_ACCESS;
        result = makeKey(*c.parent, std::move(c.comps), access, c.view32, c.r);
    }
    return s;
}

}  // namespace

Status openKey(const Key& parent, std::string_view subKey, uint32_t access, Key& result) {
    result.close();
    Operation op(false);
    Child c;
    Status s = locateChild(op, parent, subKey, access, c);
    Resolved& r = c.r;
    if (s == ERROR_SUCCESS && !exists(r) && !c.comps.empty()) s = ERROR_FILE_NOT_FOUND;
    if (s == ERROR_SUCCESS && wantsWrite(access)) {
        if (r.usersRoot) {
            // HKEY_USERS lists hives; it takes no values or keys of its own.
            if (!(access & MAXIMUM_ALLOWED)) s = ERROR_ACCESS_DENIED;
        } else if (Layer* t = writeTarget(r)) {
            if (access & MAXIMUM_ALLOWED) {
                if (checkWrite(*t) != ERROR_SUCCESS) access = KEY_READ;
            } else {
                s = checkWrite(*t);
            }
        } else if (!r.layers.empty()) {
            s = checkWrite(r.layers.front());  // a root whose tree is still empty
        }
    }
    return opened(op, s, access, c, result);
}

Status openKey(RootKey root, std::string_view subKey, uint32_t access, Key& result) {
    return openKey(Key::root(root, access), subKey, access, result);
}

Status createKey(const Key& parent, std::string_view subKey, uint32_t access, Key& result,
                 bool* created) {
    result.close();
    if (created) *created = false;
    Operation op(true);
    Child c;
    Status s = locateChild(op, parent, subKey, access, c);
    Resolved& r = c.r;
    const Key::State* p = c.parent;
    bool made = false;
    if (s == ERROR_SUCCESS) {
        if (exists(r)) {
            if (wantsWrite(access) && !(access & MAXIMUM_ALLOWED)) {
                if (r.usersRoot)
                    s = ERROR_ACCESS_DENIED;
                else if (Layer* t = writeTarget(r))
                    s = checkWrite(*t);
            }
        } else if (r.usersRoot || r.layers.empty()) {
            s = ERROR_ACCESS_DENIED;  // new hives cannot be made below HKEY_USERS
        } else if (!p->isRoot && !(p->access & KEY_CREATE_SUB_KEY)) {
            s = ERROR_ACCESS_DENIED;
        } else {
            Layer& target = r.layers.front();  // merged classes: new keys go to the user's
            // Deeper than the registry nests keys, by the caller's path or where it lies in a hive.
            const bool tooDeep = c.comps.size() > kMaxKeyDepth || target.comps.size() > kMaxKeyDepth;
            s = tooDeep ? ERROR_INVALID_PARAMETER : checkWrite(target);
            if (s == ERROR_SUCCESS) s = op.use(*target.hive);
            if (s == ERROR_SUCCESS)
                s = target.hive->createPath(target.tree, target.comps, target.id, made, target.reached,
                                            target.reachedId);
            if (s == ERROR_SUCCESS) {
                target.reached = target.comps.size();
                target.reachedId = target.id;
            }
        }
    }
    if (created && s == ERROR_SUCCESS) *created = made;
    return opened(op, s, access, c, result);
}

Status createKey(RootKey root, std::string_view subKey, uint32_t access, Key& result, bool* created) {
    return createKey(Key::root(root, access), subKey, access, result, created);
}

namespace {

Status deleteKeyImpl(const Key& parent, std::string_view subKey, uint32_t viewFlags, bool tree) {
    const Key::State* p = stateOf(parent);
    if (!p) return ERROR_INVALID_HANDLE;
    std::vector<std::string> comps;
    Status s = childPath(parent, subKey, comps);
    if (s != ERROR_SUCCESS) return s;
    const bool contentsOnly = tree && subKey.find_first_not_of('\\') == std::string_view::npos;
    if (comps.empty() && !contentsOnly) return ERROR_ACCESS_DENIED;  // a root is never deleted
    if (contentsOnly && (p->access & (DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE)) !=
                            (DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE) && !p->isRoot)
        return ERROR_ACCESS_DENIED;
    const bool view32 = viewOf(*p, viewFlags);
    Operation op(true);
    Resolved r;
    s = resolve(p->root, comps, view32, r);
    if (s == ERROR_SUCCESS) s = op.locate(r);
    if (s == ERROR_SUCCESS) {
        Layer* t = writeTarget(r);
        if (r.usersRoot || (!t && comps.empty()))
            s = r.usersRoot ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
        else if (!t)
            s = ERROR_FILE_NOT_FOUND;
        else if (!contentsOnly && (t->comps.empty() || (p->root == HKEY_USERS && comps.size() == 1)))
            s = ERROR_ACCESS_DENIED;  // a hive is never deleted
        else if ((s = checkWrite(*t)) == ERROR_SUCCESS && (s = op.use(*t->hive)) == ERROR_SUCCESS) {
            if (!tree) {
                int64_t kids = 0;
                s = t->hive->childCount(t->id, kids);
                if (s == ERROR_SUCCESS && kids > 0) s = ERROR_ACCESS_DENIED;
            }
            if (s == ERROR_SUCCESS) s = t->hive->deleteSubtree(t->id, contentsOnly);
            if (s == ERROR_SUCCESS && !contentsOnly) {
                // The parent's last write time moves with its list of subkeys.
                std::vector<std::string> up(t->comps.begin(), t->comps.end() - 1);
                int64_t parentId = 0;
                s = t->hive->findPath(t->tree, up, parentId);
                if (s == ERROR_SUCCESS && parentId) s = t->hive->touch(parentId, store::nowFileTime());
            } else if (s == ERROR_SUCCESS) {
                s = t->hive->touch(t->id, store::nowFileTime());
            }
        }
    }
    return op.finish(s);
}

}  // namespace

Status deleteKey(const Key& parent, std::string_view subKey, uint32_t viewFlags) {
    return deleteKeyImpl(parent, subKey, viewFlags, false);
}

Status deleteTree(const Key& parent, std::string_view subKey) {
    return deleteKeyImpl(parent, subKey, 0, true);
}

// ---- Values -----------------------------------------------------------------------------------

Status setValue(const Key& key, std::string_view name, uint32_t type, const void* data, size_t size) {
    Status s = checkValueName(name);
    if (s != ERROR_SUCCESS) return s;
    if (size > 0 && !data) return ERROR_INVALID_PARAMETER;
    Operation op(true);
    Resolved r;
    s = openedKey(op, key, KEY_SET_VALUE, r);
    if (s == ERROR_SUCCESS) {
        if (r.usersRoot) {
            s = ERROR_ACCESS_DENIED;
        } else {
            Layer* t = writeTarget(r);
            bool made = false;
            if (!t) {  // a root whose tree does not exist yet
                t = &r.layers.front();
                s = checkWrite(*t);
                if (s == ERROR_SUCCESS) s = t->hive->createPath(t->tree, t->comps, t->id, made);
            } else {
                s = checkWrite(*t);
            }
            if (s == ERROR_SUCCESS) s = t->hive->setValue(t->id, name, type, data, size);
        }
    }
    return op.finish(s);
}

Status queryValue(const Key& key, std::string_view name, uint32_t* type, std::vector<uint8_t>* data) {
    Operation op(false);
    Resolved r;
    Status s = openedKey(op, key, KEY_QUERY_VALUE, r);
    if (s == ERROR_SUCCESS) {
        store::PhysicalValue v;
        bool found = false;
        s = findValueMerged(op, r, name, data != nullptr, v, found);
        if (s == ERROR_SUCCESS && !found) s = ERROR_FILE_NOT_FOUND;
        if (s == ERROR_SUCCESS) {
            if (type) *type = v.type;
            if (data) *data = std::move(v.data);
        }
    }
    return op.finish(s);
}

Status queryValueInto(const Key& key, std::string_view name, uint32_t* type, void* buffer,
                      uint32_t* size) {
    if (buffer && !size) return ERROR_INVALID_PARAMETER;
    std::vector<uint8_t> data;
    uint32_t t = 0;
    Status s = queryValue(key, name, &t, &data);
    if (s != ERROR_SUCCESS) return s;
    if (type) *type = t;
    if (!size) return ERROR_SUCCESS;
    const uint32_t capacity = *size;
    *size = static_cast<uint32_t>(data.size());
    if (!buffer) return ERROR_SUCCESS;
    if (capacity < data.size()) return ERROR_MORE_DATA;
    if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
    return ERROR_SUCCESS;
}

Status deleteValue(const Key& key, std::string_view name) {
    Operation op(true);
    Resolved r;
    Status s = openedKey(op, key, KEY_SET_VALUE, r);
    if (s == ERROR_SUCCESS) {
        bool found = false;
        for (Layer& l : r.layers) {
            if (l.id == 0) continue;
            store::PhysicalValue v;
            s = l.hive->findValue(l.id, name, false, v, found);
            if (s != ERROR_SUCCESS) break;
            if (!found) continue;
            // Deleted from the copy that shows it.
            s = checkWrite(l);
            if (s == ERROR_SUCCESS) s = l.hive->deleteValue(l.id, name, found);
            break;
        }
        if (s == ERROR_SUCCESS && !found) s = ERROR_FILE_NOT_FOUND;
    }
    return op.finish(s);
}

// ---- Enumeration and information --------------------------------------------------------------

Status subKeyNames(const Key& key, std::vector<std::string>& names) {
    names.clear();
    Operation op(false);
    Resolved r;
    Status s = openedKey(op, key, KEY_ENUMERATE_SUB_KEYS, r);
    if (s == ERROR_SUCCESS) s = mergedChildren(op, r, names);
    return op.finish(s);
}

Status enumKey(const Key& key, uint32_t index, std::string& name) {
    std::vector<std::string> names;
    Status s = subKeyNames(key, names);
    if (s != ERROR_SUCCESS) return s;
    if (index >= names.size()) return ERROR_NO_MORE_ITEMS;
    name = std::move(names[index]);
    return ERROR_SUCCESS;
}

Status values(const Key& key, std::vector<ValueEntry>& entries) {
    entries.clear();
    Operation op(false);
    Resolved r;
    Status s = openedKey(op, key, KEY_QUERY_VALUE, r);
    std::vector<store::PhysicalValue> vals;
    if (s == ERROR_SUCCESS) s = mergedValues(op, r, true, vals);
    for (auto& v : vals) entries.push_back({std::move(v.name), v.type, std::move(v.data)});
    return op.finish(s);
}

Status valueNames(const Key& key, std::vector<std::string>& names) {
    names.clear();
    Operation op(false);
    Resolved r;
    Status s = openedKey(op, key, KEY_QUERY_VALUE, r);
    std::vector<store::PhysicalValue> vals;
    if (s == ERROR_SUCCESS) s = mergedValues(op, r, false, vals);
    for (auto& v : vals) names.push_back(std::move(v.name));
    return op.finish(s);
}

Status enumValue(const Key& key, uint32_t index, std::string& name, uint32_t* type,
                 std::vector<uint8_t>* data) {
    Operation op(false);
    Resolved r;
    Status s = openedKey(op, key, KEY_QUERY_VALUE, r);
    std::vector<store::PhysicalValue> vals;
    if (s == ERROR_SUCCESS) s = mergedValues(op, r, data != nullptr, vals);
    if (s == ERROR_SUCCESS && index >= vals.size()) s = ERROR_NO_MORE_ITEMS;
    if (s == ERROR_SUCCESS) {
        name = vals[index].name;
        if (type) *type = vals[index].type;
        if (data) *data = std::move(vals[index].data);
    }
    return op.finish(s);
}

Status queryInfo(const Key& key, KeyInfo& info) {
    info = {};
    Operation op(false);
    Resolved r;
    Status s = openedKey(op, key, KEY_QUERY_VALUE, r);
    std::vector<std::string> names;
    std::vector<store::PhysicalValue> vals;
    if (s == ERROR_SUCCESS) s = mergedChildren(op, r, names);
    if (s == ERROR_SUCCESS) s = mergedValues(op, r, false, vals);
    if (s == ERROR_SUCCESS) {
        info.subKeys = static_cast<uint32_t>(names.size());
        for (const auto& n : names)
            info.maxSubKeyLen = std::max<uint32_t>(info.maxSubKeyLen, static_cast<uint32_t>(utf8ToUtf16(n).size()));
        info.values = static_cast<uint32_t>(vals.size());
        for (const auto& v : vals) {
            info.maxValueNameLen =
                std::max<uint32_t>(info.maxValueNameLen, static_cast<uint32_t>(utf8ToUtf16(v.name).size()));
            info.maxValueLen = std::max<uint32_t>(info.maxValueLen, static_cast<uint32_t>(v.data.size()));
        }
        for (const Layer& l : r.layers) {
            if (l.id == 0) continue;
            int64_t when = 0;
            s = l.hive->lastWrite(l.id, when);
            if (s != ERROR_SUCCESS) break;
            info.lastWriteTime = std::max(info.lastWriteTime, when);
        }
    }
    return op.finish(s);
}

// ---- Groups, unsupported parts, administration ------------------------------------------------

Status runInTransaction(const std::function<Status()>& body) {
    std::lock_guard<std::recursive_mutex> guard(store::lock());
    Hive* hives[2] = {&store::userHive(), &store::machineHive()};
    std::vector<Hive*> begun;
    Status s = ERROR_SUCCESS;
    for (Hive* h : hives) {
        // A hive that cannot be opened or begun now is left out: an operation on it fails by
        // itself, while a group that only touches the other hive still runs.
        if (h->ensureOpen() != ERROR_SUCCESS || h->begin(true) != ERROR_SUCCESS) continue;
        begun.push_back(h);
    }
    if (s == ERROR_SUCCESS) {
        const bool outer = !t_inGroup;
        t_inGroup = true;
        try {
            s = body();
        } catch (...) {
            if (outer) t_inGroup = false;
            for (Hive* h : begun) h->end(false);
            throw;
        }
        if (outer) t_inGroup = false;
    }
    Status result = s;
    for (Hive* h : begun) {
        Status e = h->end(s == ERROR_SUCCESS);
        if (result == ERROR_SUCCESS) result = e;
    }
    return result;
}

bool mayWriteMachineHives() { return machineWriteAllowed(); }

void closeConnections() {
    std::lock_guard<std::recursive_mutex> guard(store::lock());
    store::userHive().close();
    store::machineHive().close();
}

Status backupHive(RootKey which, const std::string& targetFile) {
    std::lock_guard<std::recursive_mutex> guard(store::lock());
    Hive* h = which == HKEY_CURRENT_USER ? &store::userHive()
              : which == HKEY_LOCAL_MACHINE ? &store::machineHive() : nullptr;
    if (!h) return ERROR_INVALID_PARAMETER;
    Status s = h->ensureOpen();
    return s == ERROR_SUCCESS ? h->backupTo(targetFile) : s;
}

}  // namespace vx::platform::registry
