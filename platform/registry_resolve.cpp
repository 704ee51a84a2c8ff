// Resolution of registry keys: from a root and a logical path to the physical keys of the hives
// (views, merged classes, HKEY_USERS), found and merged inside one operation.
#include "platform/registry_resolve.h"

#include <algorithm>
#include <unordered_set>

#include "platform/system_info.h"
#include "platform/unicode.h"

namespace vx::platform::registry::detail {

using store::HiveId;

namespace {

constexpr size_t kMaxKeyNameUnits = 255;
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

Layer layerOf(Hive* hive, const char* tree, std::vector<std::string> comps) {
    Layer layer;
    layer.hive = hive;
    layer.tree = tree;
    layer.comps = std::move(comps);
    return layer;
}

std::string uidText() { return std::to_string(store::invokingUid()); }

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

std::string joinPath(const std::vector<std::string>& comps) {
    std::string out;
    for (const auto& c : comps) {
        if (!out.empty()) out += '\\';
        out += c;
    }
    return out;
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

}  // namespace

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

Status checkValueName(std::string_view name) {
    return utf8ToUtf16(name).size() > kMaxValueNameUnits ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
}

thread_local bool t_inGroup = false;

Operation::~Operation() {
    for (Hive* h : begun_) h->end(false);
}

Status Operation::use(Hive& h) {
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

Status Operation::locate(Resolved& r) {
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

Status Operation::finish(Status result) {
    Status s = result;
    for (Hive* h : begun_) {
        Status e = h->end(result == ERROR_SUCCESS);
        if (s == ERROR_SUCCESS) s = e;
    }
    begun_.clear();
    return s;
}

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

}  // namespace vx::platform::registry::detail
