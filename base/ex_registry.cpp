#include "base/ex_registry.h"

#include <QCoreApplication>
#include <QFile>

#include <cstring>

#include "base/code_pages.h"
#include "base/date_time.h"
#include "base/string_list.h"
#include "base/text_utils.h"

namespace vx::base {
namespace {

const char* const kHeader5 = "Windows Registry Editor Version 5.00";
const char* const kHeaderShort = "REGEDIT5";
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

// Blanks and control characters, as the class library's Trim removes them.
bool isTrimmed(QChar c) { return c.unicode() <= 0x20; }

QString trimLeftBlanks(const QString& s) {
    qsizetype b = 0;
    while (b < s.size() && s[b] == QLatin1Char(' ')) ++b;
    return s.mid(b);
}

QString trimRight(const QString& s) {
    qsizetype e = s.size();
    while (e > 0 && isTrimmed(s[e - 1])) --e;
    return s.left(e);
}

QString escaped(const QString& s) {
    QString out;
    out.reserve(s.size() + 8);
    for (QChar c : s) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"')) out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// A REG_SZ that is plain text with one terminator is written as "text"; anything else (no or
// several terminators, an odd length, line breaks) as hex(1) so that it comes back unchanged.
bool isPlainString(const uint8_t* data, int len, QString& text) {
    if (len < 2 || len % 2 != 0) return false;
    const int units = len / 2;
    text.clear();
    for (int i = 0; i < units; ++i) {
        const char16_t u = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
        if (i == units - 1) return u == 0;
        if (u == 0 || u == '\r' || u == '\n') return false;
        text += QChar(u);
    }
    return false;
}

struct ImportError {
    int line;
};

QString decodeRegFile(const QByteArray& bytes, TextEncoding* found) {
    TextEncoding enc = TextEncoding::Ansi;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        enc = TextEncoding::Utf8;
    else if (bytes.startsWith("\xFF\xFE"))
        enc = TextEncoding::Utf16LE;
    else if (bytes.startsWith("\xFE\xFF"))
        enc = TextEncoding::Utf16BE;
    if (found) *found = enc;
    return TStringList::decodeText(bytes, enc);
}

// One change of an import, checked before any is made.
struct ImportOp {
    enum Kind { OpenKey, DeleteKey, SetValue, DeleteValue } kind;
    HKEY root = 0;
    QString path;
    QString name;
    uint32_t type = 0;
    QByteArray data;
    int line = 0;
};

// Parses the quoted text at s[pos] == '"' with \x escapes; pos ends behind the closing quote.
bool parseQuoted(const QString& s, qsizetype& pos, QString& out) {
    out.clear();
    ++pos;
    while (pos < s.size()) {
        QChar c = s[pos];
        if (c == QLatin1Char('\\') && pos + 1 < s.size()) {
            out += s[pos + 1];
            pos += 2;
            continue;
        }
        if (c == QLatin1Char('"')) {
            ++pos;
            return true;
        }
        out += c;
        ++pos;
    }
    return false;
}

bool parseHexBytes(const QString& text, QByteArray& out) {
    out.clear();
    int run = 0, value = 0;
    for (QChar c : text) {
        const int d = HexDigitValue(c);
        if (d >= 0) {
            if (++run > 2) return false;
            value = value * 16 + d;
            continue;
        }
        if (c != QLatin1Char(',') && !isTrimmed(c)) return false;
        if (run > 0) out.append(static_cast<char>(value));
        run = value = 0;
    }
    if (run > 0) out.append(static_cast<char>(value));
    return true;
}

bool parseHexNumber(QString text, quint64 max, quint64& value) {
    if (text.startsWith(QLatin1Char('$'))) text.remove(0, 1);
    if (text.isEmpty() || text.size() > 16) return false;
    value = 0;
    for (QChar c : text) {
        const int d = HexDigitValue(c);
        if (d < 0) return false;
        value = value * 16 + static_cast<quint64>(d);
    }
    return value <= max;
}

// Checks a whole text and turns it into changes. Throws ImportError or EConvertError.
std::vector<ImportOp> parseImport(const QStringList& lines) {
    std::vector<ImportOp> ops;
    bool haveKey = false, skipping = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        int lineNo = static_cast<int>(i);
        QString line = TrimBlanks(lines[i]);
        while (line.endsWith(QLatin1Char('\\')) && i + 1 < lines.size()) {
            line.chop(1);
            ++i;
            lineNo = static_cast<int>(i);
            line += trimRight(lines[i]);
        }
        if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;

        if (line.startsWith(QLatin1Char('['))) {
            QString body = line.mid(1);
            if (!body.endsWith(QLatin1Char(']'))) throw ImportError{lineNo};
            body.chop(1);
            const bool remove = body.startsWith(QLatin1Char('-'));
            if (remove) body.remove(0, 1);
            const qsizetype slash = body.indexOf(QLatin1Char('\\'));
            const QString rootName = slash < 0 ? body : body.left(slash);
            const QString path = slash < 0 ? QString() : body.mid(slash + 1);
            HKEY root = 0;
            if (!RegNameToRoot(rootName, root) || (slash >= 0 && path.isEmpty()) || (remove && path.isEmpty()))
                throw ImportError{lineNo};
            ops.push_back({remove ? ImportOp::DeleteKey : ImportOp::OpenKey, root, path, {}, 0, {}, lineNo});
            haveKey = !remove;
            skipping = remove;
            continue;
        }
        if (!line.startsWith(QLatin1Char('"')) && !line.startsWith(QLatin1Char('@'))) throw ImportError{lineNo};

        QString name;
        qsizetype pos = 0;
        if (line[0] == QLatin1Char('@')) {
            pos = 1;
        } else if (!parseQuoted(line, pos, name)) {
            throw ImportError{lineNo};
        }
        QString rest = trimLeftBlanks(line.mid(pos));
        if (!rest.startsWith(QLatin1Char('='))) throw ImportError{lineNo};
        rest = trimLeftBlanks(rest.mid(1));
        if (rest.isEmpty()) throw ImportError{lineNo};
        if (skipping) continue;  // values of a deleted key
        if (!haveKey) throw ImportError{lineNo};

        ImportOp op{ImportOp::SetValue, 0, {}, name, 0, {}, lineNo};
        if (rest == QLatin1String("-")) {
            op.kind = ImportOp::DeleteValue;
        } else if (rest.startsWith(QLatin1Char('"'))) {
            QString text;
            qsizetype p = 0;
            if (!parseQuoted(rest, p, text) || !TrimBlanks(rest.mid(p)).isEmpty()) throw ImportError{lineNo};
            op.type = reg::REG_SZ;
            for (QChar c : text) op.data.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
            op.data.append('\0').append('\0');
        } else {
            qsizetype end = 0;
            while (end < rest.size() && rest[end] != QLatin1Char(' ') && rest[end] != QLatin1Char('(') &&
                   rest[end] != QLatin1Char(':'))
                ++end;
            const QString word = rest.left(end).toLower();
            QString tail = trimLeftBlanks(rest.mid(end));
            if (word == QLatin1String("hex")) {
                op.type = reg::REG_BINARY;
                if (tail.startsWith(QLatin1Char('('))) {
                    const qsizetype close = tail.indexOf(QLatin1Char(')'));
                    quint64 t = 0;
                    if (close < 0 || !parseHexNumber(TrimBlanks(tail.mid(1, close - 1)), 0xFFFFFFFFu, t))
                        throw ImportError{lineNo};
                    op.type = static_cast<uint32_t>(t);
                    tail = TrimBlanks(tail.mid(close + 1));
                }
                if (!tail.startsWith(QLatin1Char(':')) || !parseHexBytes(tail.mid(1), op.data))
                    throw ImportError{lineNo};
            } else if (word == QLatin1String("dword")) {
                if (!tail.startsWith(QLatin1Char(':'))) throw ImportError{lineNo};
                const QString number = TrimBlanks(tail.mid(1));
                quint64 v = 0;
                if (!parseHexNumber(number, 0xFFFFFFFFu, v))
                    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(number).toStdString());
                op.type = reg::REG_DWORD;
                for (int b = 0; b < 4; ++b) op.data.append(static_cast<char>((v >> (8 * b)) & 0xFF));
            } else {
                throw ImportError{lineNo};
            }
        }
        ops.push_back(std::move(op));
    }
    return ops;
}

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
    QString head = text.isEmpty() ? QStringLiteral("Error %1").arg(code)
                                  : QStringLiteral("Error %1 : %2").arg(code).arg(text);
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
            throw std::runtime_error(QStringLiteral("Unable to connect to the registry on %1 (%2)")
                                         .arg(server)
                                         .arg(LastError())
                                         .toStdString());
    }
}

// ---- walk -------------------------------------------------------------------------------------

void TExRegistry::VisitKey(const QString& path, const RawWalk& visit, bool valuesRequired, bool b64BITAccess,
                           std::vector<uint8_t>& buffer) {
    if (fCancelSearch) return;
    reg::Key key;
    const uint32_t rights = reg::KEY_READ | (b64BITAccess ? KEY_WOW64_64KEY : 0);
    if (Remember(reg::openKey(RootKey(), utf8(path), rights, key)) != reg::ERROR_SUCCESS) return;
    reg::KeyInfo info;
    reg::Status st = Remember(reg::queryInfo(key, info));
    if (st == reg::ERROR_ACCESS_DENIED) return;
    if (st != reg::ERROR_SUCCESS) throw EExRegistryException(st, QStringLiteral("Unable to query key info"));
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
        if (st != reg::ERROR_SUCCESS) throw EExRegistryException(st, QStringLiteral("Unable to get value info"));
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
    std::vector<std::string> subKeys;
    st = Remember(reg::subKeyNames(key, subKeys));
    if (st != reg::ERROR_SUCCESS && st != reg::ERROR_ACCESS_DENIED)
        throw EExRegistryException(st, QStringLiteral("Unable to query key info"));
    key.close();
    for (const auto& name : subKeys) {
        if (fCancelSearch) return;
        VisitKey(path.isEmpty() ? qs(name) : path + QLatin1Char('\\') + qs(name), visit, valuesRequired,
                 b64BITAccess, buffer);
    }
}

void TExRegistry::WalkTree(const RawWalk& visit, bool valuesRequired, bool b64BITAccess) {
    fCancelSearch = false;
    std::vector<uint8_t> buffer(kWalkBufferStep, 0);
    VisitKey(CurrentPath(), visit, valuesRequired, b64BITAccess, buffer);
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

// ---- export -----------------------------------------------------------------------------------

void TExRegistry::ExportValue(QStringList& lines, const QString& keyPath, const QString& valueName, uint32_t type,
                              const uint8_t* data, int len, bool announce, bool Remove) {
    if (keyPath != fLastExportKey) {
        // A new key: an empty line and its key line (the root itself is "[ROOT]").
        const QString root = RegRootToName(ExportRoot());
        lines << QString()
              << QStringLiteral("[%1%2%3]").arg(Remove ? QStringLiteral("-") : QString(), root,
                                                keyPath.isEmpty() ? QString() : QStringLiteral("\\") + keyPath);
        fLastExportKey = keyPath;
    }
    if (announce) return;

    QString line = valueName.isEmpty() ? QStringLiteral("@=") : QStringLiteral("\"%1\"=").arg(escaped(valueName));
    QString text;
    if (type == reg::REG_SZ && isPlainString(data, len, text)) {
        lines << line + QLatin1Char('"') + escaped(text) + QLatin1Char('"');
        return;
    }
    if (type == reg::REG_DWORD && len == 4) {
        const uint32_t v = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
        lines << line + QStringLiteral("dword:%1").arg(v, 8, 16, QLatin1Char('0'));
        return;
    }
    line += type == reg::REG_BINARY ? QStringLiteral("hex:") : QStringLiteral("hex(%1):").arg(type, 0, 16);
    for (int i = 0; i < len; ++i) {
        QString piece = QStringLiteral("%1").arg(static_cast<uint>(data[i]), 2, 16, QLatin1Char('0'));
        if (i + 1 < len) piece += QLatin1Char(',');
        if (line.size() + piece.size() < 77) {
            line += piece;
        } else {
            lines << line + piece + QLatin1Char('\\');
            line = QStringLiteral("  ");
        }
    }
    lines << line;
}

QStringList TExRegistry::ExportLines(bool Remove) {
    QStringList lines;
    fLastExportKey.clear();
    bool first = true;
    // One transaction around the whole walk: the export is one picture of the tree, never half of
    // a change another process makes meanwhile.
    const reg::Status st = Remember(reg::runInTransaction([&]() -> reg::Status {
        WalkTree(
            [&](const QString& keyPath, const QString& valueName, uint32_t type, const uint8_t* data, int len,
                bool announce) {
                if (first) fLastExportKey = keyPath + QStringLiteral("\x01");  // forces the first key line
                first = false;
                ExportValue(lines, keyPath, valueName, type, data, len, announce, Remove);
            },
            true, false);
        return reg::ERROR_SUCCESS;
    }));
    if (st != reg::ERROR_SUCCESS) throw EExRegistryException(st, QStringLiteral("Unable to export key"));
    lines << QString();
    return lines;
}

void TExRegistry::ExportKey(const QString& fileName, bool Remove, bool Append) {
    const QStringList body = ExportLines(Remove);
    TStringList out;
    TextEncoding encoding = TextEncoding::Utf16LE;
    if (Append && QFile::exists(fileName)) {
        QFile in(fileName);
        if (!in.open(QIODevice::ReadOnly))
            throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, in.errorString()).toStdString());
        out.SetText(decodeRegFile(in.readAll(), &encoding));
        out.AddStrings(body);
        if (encoding == TextEncoding::Ansi && !canEncodeCodePage(CodePage::Ansi1252, out.Text()))
            encoding = TextEncoding::Utf16LE;  // nothing may turn into "?"
    } else {
        out.Add(QString::fromLatin1(kHeader5));
        out.AddStrings(body);
    }
    out.SetWriteBOM(encoding != TextEncoding::Ansi);
    out.SaveToFile(fileName, encoding);
}

// ---- import -----------------------------------------------------------------------------------

void TExRegistry::ImportRegFile(const QString& fileName) {
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, in.errorString()).toStdString());
    TStringList lines;
    lines.SetText(decodeRegFile(in.readAll(), nullptr));
    RegistryImportFromStringlist(lines);
}

void TExRegistry::RegistryImportFromStringlist(TStringList& strings) {
    while (strings.Count() > 0) {
        const QString first = TrimBlanks(strings[0]);
        if (!first.isEmpty() && !first.startsWith(QLatin1Char(';'))) break;
        strings.Delete(0);
    }
    if (strings.Count() == 0 || (strings[0] != QLatin1String(kHeader5) && strings[0] != QLatin1String(kHeaderShort)))
        throw std::runtime_error(
            "Bad file format.  Missing Windows Registry Editor Version 5.00 in first line.");

    std::vector<ImportOp> ops;
    try {
        ops = parseImport(strings.ToQStringList());
    } catch (const ImportError& e) {
        throw std::runtime_error(QStringLiteral("Syntax error at line %1").arg(e.line).toStdString());
    }
    if (!fSaveServer.isEmpty()) SetRoot(RootKey(), fSaveServer);  // another machine: refused here

    const uint32_t view = Access() & (KEY_WOW64_32KEY | KEY_WOW64_64KEY);
    reg::Status failure = reg::ERROR_SUCCESS;
    QString what;
    reg::Status st = reg::runInTransaction([&]() -> reg::Status {
        reg::Key key;
        for (const ImportOp& op : ops) {
            reg::Status s = reg::ERROR_SUCCESS;
            switch (op.kind) {
                case ImportOp::OpenKey:
                    s = reg::createKey(reg::Key::root(op.root, view), utf8(op.path), KEY_ALL_ACCESS | view, key);
                    what = QStringLiteral("Unable to open key %1\\%2 (line %3)").arg(RegRootToName(op.root), op.path).arg(op.line);
                    break;
                case ImportOp::DeleteKey:
                    s = reg::deleteTree(reg::Key::root(op.root, view), utf8(op.path));
                    if (s == reg::ERROR_FILE_NOT_FOUND) s = reg::ERROR_SUCCESS;
                    what = QStringLiteral("Unable to delete key %1\\%2 (line %3)").arg(RegRootToName(op.root), op.path).arg(op.line);
                    key.close();
                    break;
                case ImportOp::SetValue:
                    s = reg::setValue(key, utf8(op.name), op.type, op.data.constData(), static_cast<size_t>(op.data.size()));
                    what = QStringLiteral("Unable to set value %1 (line %2)").arg(op.name).arg(op.line);
                    break;
                case ImportOp::DeleteValue:
                    s = reg::deleteValue(key, utf8(op.name));
                    if (s == reg::ERROR_FILE_NOT_FOUND) s = reg::ERROR_SUCCESS;
                    what = QStringLiteral("Unable to delete value %1 (line %2)").arg(op.name).arg(op.line);
                    break;
            }
            if (s != reg::ERROR_SUCCESS) return failure = s;
        }
        return reg::ERROR_SUCCESS;
    });
    Remember(st);
    if (st != reg::ERROR_SUCCESS) throw EExRegistryException(st, failure ? what : QStringLiteral("Unable to import"));

    // As after a line-by-line import: the last key line's root and key are current.
    for (auto it = ops.rbegin(); it != ops.rend(); ++it) {
        if (it->kind != ImportOp::OpenKey) continue;
        SetRoot(it->root, fSaveServer);
        OpenKey(QStringLiteral("\\") + it->path, false);
        break;
    }
}

// ---- search -----------------------------------------------------------------------------------

TSearchNode::TSearchNode(HKEY root, const QString& path, uint32_t viewFlags)
    : fPath(path), fRegRoot(root), viewFlags_(viewFlags) {}

namespace {
QStringList upperNames(HKEY root, const QString& path, uint32_t view, bool keys) {
    // Only names are read: read rights are enough, also for keys the user may not change.
    TRegistry r(KEY_READ | view);
    r.SetRootKey(root);
    QStringList out;
    if (!r.OpenKey(path, false)) return out;
    for (const QString& n : keys ? r.GetKeyNames() : r.GetValueNames()) out << n.toUpper();
    return out;
}
}  // namespace

void TSearchNode::LoadValueNames() {
    if (!fValueNames) fValueNames = upperNames(fRegRoot, fPath, viewFlags_, false);
}

void TSearchNode::LoadKeyNames() {
    if (!fKeyNames) fKeyNames = upperNames(fRegRoot, fPath, viewFlags_, true);
}

bool TExRegistry::FindFirst(const QString& data, TSearchParams params, bool MatchWholeString, QString& retPath,
                            QString& retValue) {
    fSearchStack.clear();
    const uint32_t view = Access() & (KEY_WOW64_32KEY | KEY_WOW64_64KEY);
    const QStringList comps = CurrentPath().split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    QString path;
    for (qsizetype i = 0; i + 1 < comps.size(); ++i) {
        path += QLatin1Char('\\') + comps[i];
        auto node = std::make_unique<TSearchNode>(RootKey(), path, view);
        node->LoadKeyNames();
        node->fKeyIDX = static_cast<int>(node->fKeyNames->indexOf(comps[i + 1].toUpper()));
        fSearchStack.push_back(std::move(node));
    }
    fSearchStack.push_back(std::make_unique<TSearchNode>(
        RootKey(), comps.isEmpty() ? QStringLiteral("\\") : QLatin1Char('\\') + comps.join(QLatin1Char('\\')), view));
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
                    fSearchStack.push_back(std::make_unique<TSearchNode>(node.fRegRoot, childPath, node.viewFlags()));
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
    if (st != reg::ERROR_SUCCESS) throw EExRegistryException(st, QStringLiteral("Unable to copy value"));
    if (deleteSource && !otherReg.DeleteValue(valueName))
        throw ERegistryException(QStringLiteral("Unable to delete moved value"));
}

void TExRegistry::CopyKeyFromReg(const QString& keyName, TRegistry& otherReg, bool deleteSource) {
    const uint32_t otherView = otherReg.Access() & (KEY_WOW64_32KEY | KEY_WOW64_64KEY);
    TExRegistry source(deleteSource ? KEY_ALL_ACCESS | otherView : KEY_READ | otherView);
    source.SetRootKey(otherReg.RootKey());
    const QString sourcePath = QLatin1Char('\\') + otherReg.CurrentPath() + QLatin1Char('\\') + keyName;
    const bool sourceOpen = source.OpenKey(sourcePath, false);

    TExRegistry dest(Access());
    dest.SetRootKey(RootKey());
    if (!dest.OpenKey(QLatin1Char('\\') + CurrentPath() + QLatin1Char('\\') + keyName, true))
        throw ERegistryException(QStringLiteral("Unable to open destination"));
    if (sourceOpen) {
        for (const QString& value : source.GetValueNames()) dest.CopyValueFromReg(value, source, deleteSource);
        for (const QString& sub : source.GetKeyNames()) dest.CopyKeyFromReg(sub, source, deleteSource);
    }
    source.CloseKey();
    if (deleteSource && !otherReg.DeleteKey(keyName))
        throw ERegistryException(QStringLiteral("Unable to delete moved key"));
}

uint32_t TExRegistry::GetValueType(const QString& valueName) {
    uint32_t type = 0;
    reg::Status st = Remember(reg::queryValue(HasCurrentKey() ? CurrentKey() : BaseKey(false), utf8(valueName), &type, nullptr));
    if (st != reg::ERROR_SUCCESS) throw EExRegistryException(st, QStringLiteral("Unable to get value type"));
    return type;
}

void TExRegistry::ReadStrings(const QString& valueName, TStringList& strings) {
    strings.Clear();
    uint32_t type = 0;
    std::vector<uint8_t> data;
    reg::Status st = Remember(reg::queryValue(HasCurrentKey() ? CurrentKey() : BaseKey(false), utf8(valueName), &type, &data));
    if (st != reg::ERROR_SUCCESS) throw EExRegistryException(st, QStringLiteral("Unable read MULTI_SZ value"));
    if (type != reg::REG_MULTI_SZ) throw ERegistryException(QStringLiteral("String list expected"));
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
    if (st != reg::ERROR_SUCCESS) throw EExRegistryException(st, QStringLiteral("Unable to write MULTI_SZ value"));
}

void TExRegistry::WriteTypedBinaryData(const QString& valueName, uint32_t tp, const void* data, int size) {
    if (!PutData(valueName, tp, data, size))
        throw ERegistryException(QStringLiteral("Unable to set registry data for %1").arg(valueName));
}

}  // namespace vx::base
