// Registry-editor text: the export of a key tree and the import of such text (TExRegistry).
#include "base/ex_registry.h"

#include <QFile>

#include "base/code_pages.h"
#include "base/date_time.h"
#include "base/string_list.h"
#include "base/text_utils.h"
#include "platform/files.h"

namespace vx::base {
namespace {

const char* const kHeader5 = "Windows Registry Editor Version 5.00";
const char* const kHeaderShort = "REGEDIT5";
// The older format: text in a single-byte code page, expandable and multi-strings as its bytes.
const char* const kHeader4 = "REGEDIT4";
constexpr qsizetype kMaxKeyDepth = 512;  // levels of keys the registry nests

std::string utf8(const QString& s) { return s.toStdString(); }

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
    bool tooDeep = false;      // a key line deeper than the registry nests keys
    bool loneSurrogate = false;  // a name with half of a UTF-16 pair, which the store cannot keep
};

// Text that begins with an ASCII character in UTF-16LE: some editors write it without a mark.
bool looksLikeUtf16LE(const QByteArray& bytes) {
    return bytes.size() >= 4 && bytes.size() % 2 == 0 && bytes[0] != 0 && static_cast<uchar>(bytes[0]) < 0x80 &&
           bytes[1] == 0 && bytes[3] == 0;
}

QString decodeRegFile(const QByteArray& bytes, TextEncoding* found) {
    TextEncoding enc = TextEncoding::Ansi;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        enc = TextEncoding::Utf8;
    else if (bytes.startsWith("\xFF\xFE") || looksLikeUtf16LE(bytes))
        enc = TextEncoding::Utf16LE;
    else if (bytes.startsWith("\xFE\xFF"))
        enc = TextEncoding::Utf16BE;
    if (found) *found = enc;
    return TStringList::decodeText(bytes, enc);
}

bool hasLoneSurrogate(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (text[i].isSurrogate()) return true;
    }
    return false;
}

// REGEDIT4 keeps expandable and multi-strings in the code page; the store keeps them as UTF-16LE.
QByteArray ansiBytesToUtf16(const QByteArray& bytes) {
    const QString text = fromAnsi(bytes);
    QByteArray out;
    out.reserve(text.size() * 2);
    for (QChar c : text) out.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
    return out;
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
// "\n" and "\r" are a line feed and a carriage return, as Wine's editor writes them; every other
// escaped character stands for itself.
bool parseQuoted(const QString& s, qsizetype& pos, QString& out) {
    out.clear();
    ++pos;
    while (pos < s.size()) {
        QChar c = s[pos];
        if (c == QLatin1Char('\\') && pos + 1 < s.size()) {
            const QChar next = s[pos + 1];
            out += next == QLatin1Char('n') ? QChar(u'\n') : next == QLatin1Char('r') ? QChar(u'\r') : next;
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

// The type of hex(n): digits alone are decimal, as this suite's export writes them ("-1" counts
// as 0xFFFFFFFF); with a hexadecimal letter (hex(b), hex(ffff0012), as the registry editors write
// them) or after "$" or "0x" the number is hexadecimal.
bool parseTypeNumber(const QString& text, uint32_t& type) {
    quint64 v = 0;
    const bool prefixed =
        text.startsWith(QLatin1Char('$')) || text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    bool letters = false;
    for (QChar c : text) letters = letters || (HexDigitValue(c) >= 10);
    if (prefixed || letters) {
        if (!parseHexNumber(prefixed ? text.mid(text.startsWith(QLatin1Char('$')) ? 1 : 2) : text, 0xFFFFFFFFu, v))
            return false;
        type = static_cast<uint32_t>(v);
        return true;
    }
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QString digits = negative || text.startsWith(QLatin1Char('+')) ? text.mid(1) : text;
    if (digits.isEmpty() || digits.size() > 10) return false;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        v = v * 10 + static_cast<quint64>(c.unicode() - '0');
    }
    if (negative ? v > 0x80000000u : v > 0xFFFFFFFFu) return false;
    type = static_cast<uint32_t>(negative ? 0x100000000u - v : v);
    return true;
}

// Levels of a key path below its root, as the store counts them.
qsizetype keyDepth(const QString& path) {
    qsizetype b = 0, e = path.size();
    while (b < e && path[b] == QLatin1Char('\\')) ++b;
    while (e > b && path[e - 1] == QLatin1Char('\\')) --e;
    return b == e ? 0 : path.mid(b, e - b).count(QLatin1Char('\\')) + 1;
}

// Checks a whole text and turns it into changes. Throws ImportError or EConvertError.
std::vector<ImportOp> parseImport(const QStringList& lines, bool regedit4) {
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
            if (hasLoneSurrogate(path)) throw ImportError{lineNo, false, true};
            if (keyDepth(path) > kMaxKeyDepth) throw ImportError{lineNo, true};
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
        if (hasLoneSurrogate(name)) throw ImportError{lineNo, false, true};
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
                    if (close < 0 || !parseTypeNumber(TrimBlanks(tail.mid(1, close - 1)), op.type))
                        throw ImportError{lineNo};
                    tail = TrimBlanks(tail.mid(close + 1));
                }
                if (!tail.startsWith(QLatin1Char(':')) || !parseHexBytes(tail.mid(1), op.data))
                    throw ImportError{lineNo};
                if (regedit4 && (op.type == reg::REG_EXPAND_SZ || op.type == reg::REG_MULTI_SZ))
                    op.data = ansiBytesToUtf16(op.data);
            } else if (word == QLatin1String("dword")) {
                if (!tail.startsWith(QLatin1Char(':'))) throw ImportError{lineNo};
                const QString number = TrimBlanks(tail.mid(1));
                quint64 v = 0;
                if (!parseHexNumber(number, 0xFFFFFFFFu, v))
                    throw EConvertError(QStringLiteral("'%1' ist keine gültige Ganzzahl").arg(number).toStdString());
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
    line += type == reg::REG_BINARY ? QStringLiteral("hex:") : QStringLiteral("hex(%1):").arg(type);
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
    if (st != reg::ERROR_SUCCESS) throw EExRegistryException(st, QStringLiteral("Der Schlüssel lässt sich nicht exportieren"));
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
            throw EFOpenError(QStringLiteral("Die Datei \"%1\" lässt sich nicht öffnen. %2").arg(fileName, QString::fromStdString(vx::platform::errorText(errno))).toStdString());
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
        throw EFOpenError(QStringLiteral("Die Datei \"%1\" lässt sich nicht öffnen. %2").arg(fileName, QString::fromStdString(vx::platform::errorText(errno))).toStdString());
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
    const bool regedit4 = strings.Count() > 0 && strings[0] == QLatin1String(kHeader4);
    if (strings.Count() == 0 ||
        (strings[0] != QLatin1String(kHeader5) && strings[0] != QLatin1String(kHeaderShort) && !regedit4))
        throw std::runtime_error(
            "Bad file format.  Missing Windows Registry Editor Version 5.00 in first line.");

    std::vector<ImportOp> ops;
    try {
        ops = parseImport(strings.ToQStringList(), regedit4);
    } catch (const ImportError& e) {
        if (e.tooDeep)
            throw EExRegistryException(reg::ERROR_INVALID_PARAMETER,
                                       QStringLiteral("Key deeper than %1 levels at line %2").arg(kMaxKeyDepth).arg(e.line));
        if (e.loneSurrogate)
            throw std::runtime_error(
                QStringLiteral("Unpaired UTF-16 surrogate in a name at line %1").arg(e.line).toStdString());
        throw std::runtime_error(QStringLiteral("Syntaxfehler in Zeile %1").arg(e.line).toStdString());
    }
    if (!fSaveServer.isEmpty()) SetRoot(RootKey(), fSaveServer);  // another machine: refused here

    const uint32_t view = Access() & (KEY_WOW64_32KEY | KEY_WOW64_64KEY);
    reg::Status failure = reg::ERROR_SUCCESS;
    QString what;
    reg::Status st = reg::runInTransaction([&]() -> reg::Status {
        reg::Key key;
        // The keys of the last key line and of the lines above it in the same branch: a key line
        // opens its key below the nearest of them, so deep texts cost the same per line.
        struct Opened {
            HKEY root;
            QString path;
            reg::Key key;
        };
        std::vector<Opened> branch;
        for (const ImportOp& op : ops) {
            reg::Status s = reg::ERROR_SUCCESS;
            switch (op.kind) {
                case ImportOp::OpenKey: {
                    while (!branch.empty() &&
                           (branch.back().root != op.root ||
                            !(op.path == branch.back().path ||
                              op.path.startsWith(branch.back().path + QLatin1Char('\\')))))
                        branch.pop_back();
                    const reg::Key base = branch.empty() ? reg::Key::root(op.root, view) : branch.back().key;
                    const QString rest = branch.empty() ? op.path : op.path.mid(branch.back().path.size());
                    s = reg::createKey(base, utf8(rest), KEY_ALL_ACCESS | view, key);
                    if (s == reg::ERROR_SUCCESS) branch.push_back({op.root, op.path, key});
                    what = QStringLiteral("Der Schlüssel %1\\%2 lässt sich nicht öffnen (Zeile %3)").arg(RegRootToName(op.root), op.path).arg(op.line);
                    break;
                }
                case ImportOp::DeleteKey:
                    branch.clear();
                    s = reg::deleteTree(reg::Key::root(op.root, view), utf8(op.path));
                    if (s == reg::ERROR_FILE_NOT_FOUND) s = reg::ERROR_SUCCESS;
                    what = QStringLiteral("Der Schlüssel %1\\%2 lässt sich nicht löschen (Zeile %3)").arg(RegRootToName(op.root), op.path).arg(op.line);
                    key.close();
                    break;
                case ImportOp::SetValue:
                    s = reg::setValue(key, utf8(op.name), op.type, op.data.constData(), static_cast<size_t>(op.data.size()));
                    what = QStringLiteral("Der Wert %1 lässt sich nicht setzen (Zeile %2)").arg(op.name).arg(op.line);
                    break;
                case ImportOp::DeleteValue:
                    s = reg::deleteValue(key, utf8(op.name));
                    if (s == reg::ERROR_FILE_NOT_FOUND) s = reg::ERROR_SUCCESS;
                    what = QStringLiteral("Der Wert %1 lässt sich nicht löschen (Zeile %2)").arg(op.name).arg(op.line);
                    break;
            }
            if (s != reg::ERROR_SUCCESS) return failure = s;
        }
        return reg::ERROR_SUCCESS;
    });
    Remember(st);
    if (st != reg::ERROR_SUCCESS) throw EExRegistryException(st, failure ? what : QStringLiteral("Der Import ist nicht möglich"));

    // As after a line-by-line import: the last key line's root and key are current.
    for (auto it = ops.rbegin(); it != ops.rend(); ++it) {
        if (it->kind != ImportOp::OpenKey) continue;
        SetRoot(it->root, fSaveServer);
        OpenKey(QStringLiteral("\\") + it->path, false);
        break;
    }
}

}  // namespace vx::base
