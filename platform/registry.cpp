// The registry's model (roots, views, merged classes, rights) on the hive files of
// registry_store.cpp; keys are resolved to the hives' physical keys in registry_resolve.cpp.
#include "platform/registry.h"

#include <algorithm>
#include <cstring>

#include "platform/registry_resolve.h"
#include "platform/registry_store.h"
#include "platform/unicode.h"

namespace vx::platform::registry {

using store::Hive;
using store::HiveId;
using namespace detail;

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
