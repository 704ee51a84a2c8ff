// TExRegistry: roots, walk, search, copying and typed values (the registry text is in
// ex_registry_text.cpp).
#include "base/ex_registry.h"

#include <QCoreApplication>

#include <cstring>

#include "base/string_list.h"

namespace vx::base {
namespace {

constexpr size_t kWalkBufferStep = 65536;

struct RootName {
    HKEY root;
    const char* name;
};
const RootName kRootNames[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},     {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},   {HKEY_USERS, "HKEY_USERS"},
    {HKEY_PERFORMANCE_DATA, "HKEY_PERFORMANCE_DATA"}, {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"},
    {HKEY_DYN_DATA, "HKEY_DYN_DATA"},
};

std::string utf8(const QString& s) { return s.toStdString(); }
QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// ---- names and exceptions ---------------------------------------------------------------------

QString RegRootToName(HKEY root) {
    for (const auto& r : kRootNames)
        if (r.root == root) return QString::fromLatin1(r.name);
    return {};
}

bool RegNameToRoot(const QString& name, HKEY& root) {
    for (const auto& r : kRootNames)
        if (name == QLatin1String(r.name)) {
            root = r.root;
            return true;
        }
    return false;
}

namespace {
QString errorMessage(int code, const QString& st) {
    QString text = SysErrorMessage(code);
    QString head = text.isEmpty() ? QStringLiteral("Fehler %1").arg(code)
                                  : QStringLiteral("Fehler %1 : %2").arg(code).arg(text);
    return head + QLatin1Char(':') + st;
}
}  // namespace

EExRegistryException::EExRegistryException(int code, const QString& st)
    : ERegistryException(errorMessage(code, st)), fCode(code) {}

EExRegistryException EExRegistryException::CreateLastError(const QString& st) {
    return EExRegistryException(GetLastRegistryError(), st);
}

// ---- root -------------------------------------------------------------------------------------

void TExRegistry::SetRoot(HKEY root, const QString& server) {
    fSaveServer = server;
    SetRootKey(root);
    fLocalRoot = root;
    if (!server.isEmpty()) {
        if (!RegistryConnect(QStringLiteral("\\\\") + server))
            throw std::runtime_error(QStringLiteral("Keine Verbindung zur Registrierung auf %1 (%2)")
                                         .arg(server)
                                         .arg(LastError())
                                         .toStdString());
    }
}

// ---- walk -------------------------------------------------------------------------------------

// Reports the values of one open key (or announces it when it has none) and lists its subkeys;
// false when the key is to be skipped silently.
bool TExRegistry::VisitKey(const reg::Key& key, const QString& path, const RawWalk& visit, bool valuesRequired,
                           std::vector<uint8_t>& buffer, std::vector<std::string>& subKeys) {
    reg::KeyInfo info;
    reg::Status st = Remember(reg::queryInfo(key, info));
    if (st == reg::ERROR_ACCESS_DENIED) return false;
    if (st != reg::ERROR_SUCCESS) throw EExRegistryException(st, QStringLiteral("Schlüsselinformationen nicht abrufbar"));
    const size_t wanted = static_cast<size_t>(info.maxValueLen) * 2;
    if (buffer.size() < wanted) buffer.resize((wanted / kWalkBufferStep + 1) * kWalkBufferStep);

    std::vector<reg::ValueEntry> values;
    if (info.values > 0) {
        if (valuesRequired) {
            st = Remember(reg::values(key, values));
        } else {
            std::vector<std::string> names;
            st = Remember(reg::valueNames(key, names));
            for (auto& n : names) {
                uint32_t type = 0, size = 0;
                if (st == reg::ERROR_SUCCESS) st = Remember(reg::queryValueInto(key, n, &type, nullptr, &size));
                values.push_back({std::move(n), type, std::vector<uint8_t>(size)});
            }
        }
        if (st != reg::ERROR_SUCCESS) throw EExRegistryException(st, QStringLiteral("Wertinformationen nicht abrufbar"));
    }
    if (!values.empty()) {
        for (const auto& v : values) {
            // The data is always followed by zero bytes.
            if (buffer.size() < v.data.size() + 2)
                buffer.resize((v.data.size() / kWalkBufferStep + 1) * kWalkBufferStep);
            std::fill(buffer.begin(), buffer.end(), 0);
            if (valuesRequired && !v.data.empty()) std::memcpy(buffer.data(), v.data.data(), v.data.size());
            visit(path, qs(v.name), v.type, buffer.data(), static_cast<int>(v.data.size()), false);
        }
    } else {
        visit(path, QString(), 0, nullptr, 0, true);
    }
    subKeys.clear();
    st = Remember(reg::subKeyNames(key, subKeys));
    if (st != reg::ERROR_SUCCESS && st != reg::ERROR_ACCESS_DENIED)
        throw EExRegistryException(st, QStringLiteral("Schlüsselinformationen nicht abrufbar"));
    return true;
}

// Depth first, in index order, with the open keys of the current branch on a stack of its own:
// each key opens below its parent, so neither the call stack nor the cost of a key grows with
// the depth of the tree.
void TExRegistry::WalkTree(const RawWalk& visit, bool valuesRequired, bool b64BITAccess) {
    fCancelSearch = false;
    std::vector<uint8_t> buffer(kWalkBufferStep, 0);
    const uint32_t rights = reg::KEY_READ | (b64BITAccess ? KEY_WOW64_64KEY : 0);
    struct Branch {
        reg::Key key;
        QString path;
        std::vector<std::string> subKeys;
        size_t next = 0;
    };
    std::vector<Branch> branches;
    auto enter = [&](const reg::Key& parent, const std::string& name, const QString& path) {
        Branch b;
        b.path = path;
        // A key that cannot be opened is skipped together with everything below it.
        if (Remember(reg::openKey(parent, name, rights, b.key)) != reg::ERROR_SUCCESS) return;
        if (VisitKey(b.key, path, visit, valuesRequired, buffer, b.subKeys)) branches.push_back(std::move(b));
    };
    enter(reg::Key::root(RootKey(), rights), utf8(CurrentPath()), CurrentPath());
    while (!branches.empty() && !fCancelSearch) {
        Branch& top = branches.back();
        if (top.next == top.subKeys.size()) {
            branches.pop_back();
            continue;
        }
        const std::string name = top.subKeys[top.next++];
        const reg::Key parent = top.key;  // enter() may move the branches
        const QString path = top.path.isEmpty() ? qs(name) : top.path + QLatin1Char('\\') + qs(name);
        enter(parent, name, path);
    }
}

void TExRegistry::Walk(const TWalkProc& walkProc, bool valuesRequired, bool b64BITAccess) {
    fCancelSearch = false;
    if (!walkProc) return;
    WalkTree(
        [&](const QString& keyName, const QString& valueName, uint32_t type, const uint8_t* data, int len, bool) {
            walkProc(keyName, valueName, type, data, len, b64BITAccess, fCancelSearch);
        },
        valuesRequired, b64BITAccess);
}

void TExRegistry::GetValuesSize(int& size) {
    fValuesSize = 0;
    WalkTree([&](const QString&, const QString&, uint32_t, const uint8_t*, int len, bool) { fValuesSize += len; },
             false, false);
    size = fValuesSize == 0 ? -1 : fValuesSize;
}

// ---- search -----------------------------------------------------------------------------------

TSearchNode::TSearchNode(HKEY root, const QString& path, uint32_t viewFlags, const TSearchNode* parent)
    : fPath(path), fRegRoot(root), viewFlags_(viewFlags), parent_(parent) {}

// Only names are read: read rights are enough, also for keys the user may not change. A key that
// cannot be opened has no names.
const reg::Key& TSearchNode::OpenedKey() {
    if (!keyTried_) {
        keyTried_ = true;
        const uint32_t rights = KEY_READ | viewFlags_;
        if (parent_ && parent_->key_.isOpen())
            reg::openKey(parent_->key_, utf8(fPath.mid(fPath.lastIndexOf(QLatin1Char('\\')) + 1)), rights, key_);
        else
            reg::openKey(reg::Key::root(fRegRoot, rights), utf8(fPath), rights, key_);
    }
    return key_;
}

namespace {
QStringList upperNames(const reg::Key& key, bool keys) {
    QStringList out;
    std::vector<std::string> names;
    if (key.isOpen() && (keys ? reg::subKeyNames(key, names) : reg::valueNames(key, names)) == reg::ERROR_SUCCESS)
        for (const auto& n : names) out << qs(n).toUpper();
    return out;
}
}  // namespace

void TSearchNode::LoadValueNames() {
    if (!fValueNames) fValueNames = upperNames(OpenedKey(), false);
}

void TSearchNode::LoadKeyNames() {
    if (!fKeyNames) fKeyNames = upperNames(OpenedKey(), true);
}

bool TExRegistry::FindFirst(const QString& data, TSearchParams params, bool MatchWholeString, QString& retPath,
                            QString& retValue) {
    fSearchStack.clear();
    const uint32_t view = Access() & (KEY_WOW64_32KEY | KEY_WOW64_64KEY);
    const QStringList comps = CurrentPath().split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    QString path;
    for (qsizetype i = 0; i + 1 < comps.size(); ++i) {
        path += QLatin1Char('\\') + comps[i];
        auto node = std::make_unique<TSearchNode>(RootKey(), path, view,
                                                  fSearchStack.empty() ? nullptr : fSearchStack.back().get());
        node->LoadKeyNames();
        node->fKeyIDX = static_cast<int>(node->fKeyNames->indexOf(comps[i + 1].toUpper()));
        fSearchStack.push_back(std::move(node));
    }
    fSearchStack.push_back(std::make_unique<TSearchNode>(
        RootKey(), comps.isEmpty() ? QStringLiteral("\\") : QLatin1Char('\\') + comps.join(QLatin1Char('\\')), view,
        fSearchStack.empty() ? nullptr : fSearchStack.back().get()));
    fSearchString = data.toUpper();
    fSearchParams = params;
    fMatchWholeString = MatchWholeString;
    return FindNext(retPath, retValue);
}

bool TExRegistry::FindNext(QString& retPath, QString& retValue) {
    fCancelSearch = false;
    auto matches = [&](const QString& name) {
        return fMatchWholeString ? name == fSearchString : name.contains(fSearchString);
    };
    while (!fCancelSearch && !fSearchStack.empty()) {
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
        TSearchNode& node = *fSearchStack.back();
        bool valueMatch = false, keyMatch = false;
        if (fSearchParams.contains(rsValues)) {
            node.LoadValueNames();
            while (!fCancelSearch && node.fValueIDX + 1 < node.fValueNames->size()) {
                ++node.fValueIDX;
                if (matches((*node.fValueNames)[node.fValueIDX])) {
                    valueMatch = true;
                    break;
                }
            }
        }
        if (!valueMatch && !fCancelSearch) {
            node.LoadKeyNames();
            if (node.fKeyIDX < node.fKeyNames->size()) ++node.fKeyIDX;
            if (node.fKeyIDX < node.fKeyNames->size()) {
                const QString& name = (*node.fKeyNames)[node.fKeyIDX];
                if (fSearchParams.contains(rsKeys) && matches(name)) {
                    keyMatch = true;
                } else {
                    const QString childPath =
                        (node.fPath == QLatin1String("\\") ? QString() : node.fPath) + QLatin1Char('\\') + name;
                    fSearchStack.push_back(
                        std::make_unique<TSearchNode>(node.fRegRoot, childPath, node.viewFlags(), &node));
                    continue;
                }
            } else {
                fSearchStack.pop_back();  // values and subkeys done
                continue;
            }
        }
        if (valueMatch || keyMatch) {
            // A value is reported with the key that holds it, a key name with its own path.
            retPath = node.fPath;
            if (keyMatch)
                retPath = (node.fPath == QLatin1String("\\") ? QString() : node.fPath) + QLatin1Char('\\') +
                          (*node.fKeyNames)[node.fKeyIDX];
            retValue = valueMatch ? (*node.fValueNames)[node.fValueIDX] : QString();
            return true;
        }
    }
    return false;
}

// ---- copy and typed values --------------------------------------------------------------------

void TExRegistry::CopyValueFromReg(const QString& valueName, TRegistry& otherReg, bool deleteSource) {
    uint32_t type = 0;
    std::vector<uint8_t> data;
    reg::Status st = Remember(reg::queryValue(otherReg.CurrentKey(), utf8(valueName), &type, &data));
    if (st == reg::ERROR_SUCCESS)
        st = Remember(reg::setValue(HasCurrentKey() ? CurrentKey() : BaseKey(false), utf8(valueName), type, data));
    if (st != reg::ERROR_SUCCESS) throw EExRegistryException(st, QStringLiteral("Der Wert lässt sich nicht kopieren"));
    if (deleteSource && !otherReg.DeleteValue(valueName))
        throw ERegistryException(QStringLiteral("Der verschobene Wert lässt sich nicht löschen"));
}

// The tree is copied branch by branch from a list of open key pairs, each key opened below its
// parent, so that neither the call stack nor the cost of a key grows with the depth of the tree.
void TExRegistry::CopyKeyFromReg(const QString& keyName, TRegistry& otherReg, bool deleteSource) {
    const uint32_t otherView = otherReg.Access() & (KEY_WOW64_32KEY | KEY_WOW64_64KEY);
    const uint32_t sourceRights = deleteSource ? KEY_ALL_ACCESS | otherView : KEY_READ | otherView;
    struct Pair {
        reg::Key source;  // closed when the source key could not be opened: nothing to copy
        reg::Key dest;
    };
    std::vector<Pair> pending(1);
    const std::string other = utf8(otherReg.CurrentPath() + QLatin1Char('\\') + keyName);
    reg::openKey(reg::Key::root(otherReg.RootKey(), sourceRights), other, sourceRights, pending[0].source);
    const std::string mine = utf8(CurrentPath() + QLatin1Char('\\') + keyName);
    if (Remember(reg::createKey(reg::Key::root(RootKey(), Access()), mine, Access(), pending[0].dest)) !=
        reg::ERROR_SUCCESS)
        throw ERegistryException(QStringLiteral("Das Ziel lässt sich nicht öffnen"));

    while (!pending.empty()) {
        Pair p = std::move(pending.back());
        pending.pop_back();
        if (!p.source.isOpen()) continue;
        std::vector<std::string> names;
        reg::valueNames(p.source, names);
        for (const auto& name : names) {
            uint32_t type = 0;
            std::vector<uint8_t> data;
            reg::Status st = Remember(reg::queryValue(p.source, name, &type, &data));
            if (st == reg::ERROR_SUCCESS) st = Remember(reg::setValue(p.dest, name, type, data));
            if (st != reg::ERROR_SUCCESS) throw EExRegistryException(st, QStringLiteral("Der Wert lässt sich nicht kopieren"));
            if (deleteSource && Remember(reg::deleteValue(p.source, name)) != reg::ERROR_SUCCESS)
                throw ERegistryException(QStringLiteral("Der verschobene Wert lässt sich nicht löschen"));
        }
        reg::subKeyNames(p.source, names);
        for (auto it = names.rbegin(); it != names.rend(); ++it) {  // the first subkey is copied first
            Pair child;
            reg::openKey(p.source, *it, sourceRights, child.source);
            if (Remember(reg::createKey(p.dest, *it, Access(), child.dest)) != reg::ERROR_SUCCESS)
                throw ERegistryException(QStringLiteral("Das Ziel lässt sich nicht öffnen"));
            pending.push_back(std::move(child));
        }
    }
    if (deleteSource && !otherReg.DeleteKey(keyName))
        throw ERegistryException(QStringLiteral("Der verschobene Schlüssel lässt sich nicht löschen"));
}

uint32_t TExRegistry::GetValueType(const QString& valueName) {
    uint32_t type = 0;
    reg::Status st = Remember(reg::queryValue(HasCurrentKey() ? CurrentKey() : BaseKey(false), utf8(valueName), &type, nullptr));
    if (st != reg::ERROR_SUCCESS) throw EExRegistryException(st, QStringLiteral("Der Typ des Werts ist nicht abrufbar"));
    return type;
}

void TExRegistry::ReadStrings(const QString& valueName, TStringList& strings) {
    strings.Clear();
    uint32_t type = 0;
    std::vector<uint8_t> data;
    reg::Status st = Remember(reg::queryValue(HasCurrentKey() ? CurrentKey() : BaseKey(false), utf8(valueName), &type, &data));
    if (st != reg::ERROR_SUCCESS) throw EExRegistryException(st, QStringLiteral("Der MULTI_SZ-Wert lässt sich nicht lesen"));
    if (type != reg::REG_MULTI_SZ) throw ERegistryException(QStringLiteral("Eine Zeichenkettenliste wurde erwartet"));
    QString current;
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        const char16_t u = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (u != 0) {
            current += QChar(u);
            continue;
        }
        if (current.isEmpty()) break;  // the empty string ends the list
        strings.Add(current);
        current.clear();
    }
    if (!current.isEmpty()) strings.Add(current);
}

void TExRegistry::WriteStrings(const QString& valueName, const TStringList& strings) {
    QByteArray data;
    auto unit = [&](char16_t u) { data.append(static_cast<char>(u & 0xFF)).append(static_cast<char>(u >> 8)); };
    for (int i = 0; i < strings.Count(); ++i) {
        for (QChar c : strings[i]) unit(c.unicode());
        unit(0);
    }
    unit(0);
    reg::Status st = Remember(reg::setValue(HasCurrentKey() ? CurrentKey() : BaseKey(false), utf8(valueName),
                                            reg::REG_MULTI_SZ, data.constData(), static_cast<size_t>(data.size())));
    if (st != reg::ERROR_SUCCESS) throw EExRegistryException(st, QStringLiteral("Der MULTI_SZ-Wert lässt sich nicht schreiben"));
}

void TExRegistry::WriteTypedBinaryData(const QString& valueName, uint32_t tp, const void* data, int size) {
    if (!PutData(valueName, tp, data, size))
        throw ERegistryException(QStringLiteral("Die Registrierungsdaten für %1 lassen sich nicht schreiben").arg(valueName));
}

}  // namespace vx::base