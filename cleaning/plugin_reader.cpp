// Reading one numbered section of a plug-in or catalog file into a record: the keys, the
// variables Var1, Var2, ... and the five line families with the variables substituted.
#include "cleaning/magic_cleaner.h"

#include "base/profile_ini_file.h"
#include "base/registry.h"
#include "base/registry_root_names.h"
#include "base/text_utils.h"
#include "cleaning/path_text.h"

#include <QFileInfo>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace vx::cleaning {

namespace {

using vx::base::TEncBigIniFile;

// A section that cannot be read as written: a malformed variable definition.
class EPluginSection : public std::runtime_error {
public:
    explicit EPluginSection(const QString& reason) : std::runtime_error(reason.toStdString()) {}
};

// Decimal, or hexadecimal after "0x" in any case; Default for anything else.
int pluginInteger(const QString& text, int Default) {
    const QString t = text.trimmed();
    bool ok = false;
    int value = 0;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = int(t.mid(2).toUInt(&ok, 16));
    else
        value = t.toInt(&ok, 10);
    return ok ? value : Default;
}

// A non-zero integer or "true" in any case.
bool pluginBool(const QString& text) {
    if (text.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    return pluginInteger(text, 0) != 0;
}

bool hasExtension(const QString& path) {
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return name.contains(QLatin1Char('.'));
}

QString numbered(const char* family, int n) { return QString::fromLatin1(family) + QString::number(n); }

// A section's keys as the reader looks them up: without regard to case, the first line of a key
// counts. Built once per section, so reading its families is linear in its lines.
class TSectionKeys {
public:
    explicit TSectionKeys(const vx::base::TStringList& Lines) {
        values_.reserve(Lines.Count());
        for (int i = 0; i < Lines.Count(); ++i) {
            const QString& line = Lines.Strings(i);
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq < 0) continue;
            const QString key = line.left(eq).toCaseFolded();
            if (!values_.contains(key)) values_.insert(key, line.mid(eq + 1));
        }
    }
    bool Has(const QString& Key) const { return values_.contains(Key.toCaseFolded()); }
    QString Value(const QString& Key, const QString& Default) const {
        const auto at = values_.constFind(Key.toCaseFolded());
        return at == values_.cend() ? Default : *at;
    }
    // Family1, Family2, ... up to the first number that is missing.
    QStringList Family(const char* Family) const {
        QStringList values;
        for (int n = 1;; ++n) {
            const auto at = values_.constFind(numbered(Family, n).toCaseFolded());
            if (at == values_.cend()) break;
            values << *at;
        }
        return values;
    }

private:
    QHash<QString, QString> values_;
};

// The global variable table as the reader substitutes it. A line names a variable only in a text
// from one "%" to a later one, so the few of those a line holds are looked up instead of every
// name being searched in every line.
class TGlobalNames {
public:
    explicit TGlobalNames(const vx::base::TStringList& Table) {
        names_.reserve(Table.Count());
        values_.reserve(Table.Count());
        for (int i = 0; i < Table.Count(); ++i) {
            names_ << Table.Names(i);
            values_ << Table.ValueFromIndex(i);
            const QString folded = names_.back().toCaseFolded();
            if (!index_.contains(folded)) index_.insert(folded, i);
        }
    }
    int Count() const { return int(names_.size()); }
    const QString& Name(int i) const { return names_[i]; }
    const QString& Value(int i) const { return values_[i]; }
    // The table positions of the names Line holds (without regard to case), in table order.
    std::vector<int> In(const QString& Line) const {
        std::vector<qsizetype> marks;
        for (qsizetype at = Line.indexOf(QLatin1Char('%')); at >= 0; at = Line.indexOf(QLatin1Char('%'), at + 1))
            marks.push_back(at);
        std::vector<int> found;
        for (size_t a = 0; a < marks.size(); ++a)
            for (size_t b = a + 1; b < marks.size(); ++b) {
                const auto hit = index_.constFind(Line.mid(marks[a], marks[b] - marks[a] + 1).toCaseFolded());
                if (hit != index_.cend()) found.push_back(*hit);
            }
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    }

private:
    QStringList names_, values_;
    QHash<QString, int> index_;
};

// The sections of a plug-in file by name (ASCII letters without case), each name's first.
QHash<QString, int> sectionIndex(const vx::base::TSectionList& Sections) {
    QHash<QString, int> index;
    index.reserve(Sections.Count());
    for (int i = 0; i < Sections.Count(); ++i) {
        const QString name = Sections.Strings(i).toLower();
        if (!index.contains(name)) index.insert(name, i);
    }
    return index;
}

QString megabytes(qint64 bytes) { return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB"); }

QString placeholder(int n) { return QLatin1Char('%') + QString::number(n) + QLatin1Char('%'); }

}  // namespace

std::unique_ptr<TEncBigIniFile> TMagicCleaner::OpenPluginFile(const QString& FileName) {
    // The reader holds the whole file in memory several times over: a file no plug-in author
    // writes is refused before a byte of it is read.
    const QFileInfo info(FileName);
    if (info.isFile() && info.size() > MaxPluginFileBytes)
        throw std::runtime_error(QStringLiteral("Die Plug-In-Datei %1 ist %2 groß, erlaubt sind höchstens %3; "
                                                "sie wird nicht gelesen")
                                     .arg(FileName, megabytes(info.size()), megabytes(MaxPluginFileBytes))
                                     .toStdString());
    auto ini = std::make_unique<TEncBigIniFile>();
    ini->SetFlagDropCommentLines(true);
    ini->SetFlagFilterOutInvalid(true);
    ini->SetFlagDropWhiteSpace(true);
    ini->SetFlagDropApostrophes(true);
    if (OnEnDecrypt) ini->SetEnDecryptFunction(OnEnDecrypt);
    ini->SetFileName(FileName);
    return ini;
}

TPActionInfo TMagicCleaner::ReadActionInfo(int& nErrorCode, const QString& SignatureFile,
                                           const QString& section) {
    nErrorCode = 0;
    if (!QFileInfo(SignatureFile).isFile()) return nullptr;
    try {
        auto ini = OpenPluginFile(SignatureFile);
        const int index = ini->SectionNames().IndexOf(section);
        if (index < 0) return nullptr;
        return ReadSection(*ini->SectionNames().GetSectionItems(index), SignatureFile, section, nErrorCode);
    } catch (const std::exception& error) {
        // The caller cannot tell this from a missing section; the log can.
        nErrorCode = 0;
        ReportError(QStringLiteral("Plugin: Abschnitt [%1] in %2 nicht lesbar: %3")
                        .arg(section, SignatureFile, QString::fromUtf8(error.what())));
        return nullptr;
    }
}

TPActionInfo TMagicCleaner::ReadSection(const vx::base::TStringList& Lines, const QString& SignatureFile,
                                        [[maybe_unused]] const QString& Section, int& nErrorCode) {
    const TSectionKeys keys(Lines);
    auto text = [&](const char* key, const QString& def) { return keys.Value(QString::fromLatin1(key), def); };
    auto record = std::make_unique<TActionInfo>();
    record->ActionName = text("Name", QStringLiteral("Unbenannt")).trimmed();
    record->Katalog =
        text("Katalog", QStringLiteral("FALSE")).trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    record->Hilfe = text("ShortHelp", QString());
    record->AutoActivate = pluginInteger(text("AutoActivate", QString()), 0);
    record->Parent = text("Parent", QString()).trimmed();
    record->IconFile = text("Symbol", QString());
    record->PluginFileName = QFileInfo(SignatureFile).fileName();
    record->PatternMatching = pluginBool(text("PatternMatching", QString()));
    record->bAdminRequired = pluginBool(text("AdminRequired", QString()));
    if (keys.Has(QStringLiteral("UID"))) {
        record->UID = text("ID", QString()).trimmed();
        record->ver = record->UID.isEmpty() ? 5 : 6;
    }

    const TGlobalNames globals(*FGlobalVars);
    // A folder the computer does not have (a virtual shell folder, a browser that is not there)
    // has an empty value; a line built on it would name the root folder instead. Such an item does
    // not apply here, as when one of its own variables comes out empty. "%SYSTEMROOT%" is empty by
    // design: the system drive is the root.
    auto namesMissingFolder = [&](const QString& line) {
        for (const int i : globals.In(line)) {
            if (!globals.Value(i).isEmpty() || globals.Name(i).compare(QLatin1String("%SYSTEMROOT%"), Qt::CaseInsensitive) == 0)
                continue;
            TraceMessage(QStringLiteral("Plugin: %1 hat hier keinen Ordner: %2").arg(globals.Name(i), line));
            return true;
        }
        return false;
    };
    auto expandGlobals = [&](QString line, bool escape) {
        const std::vector<int> named = globals.In(line);
        // A value that holds a "%" may bring in a name of its own: then every name, in table order.
        bool cascade = false;
        for (const int i : named) cascade |= globals.Value(i).contains(QLatin1Char('%'));
        std::vector<int> all;
        if (cascade)
            for (int i = 0; i < globals.Count(); ++i) all.push_back(i);
        for (const int i : cascade ? all : named) {
            const QString& value = globals.Value(i);
            line.replace(globals.Name(i), escape ? QRegularExpression::escape(value) : value, Qt::CaseInsensitive);
        }
        return line;
    };

    // Variables, each seeing the values of the earlier ones.
    const QStringList definitions = keys.Family("Var");
    QStringList values;
    for (int n = 1; n <= definitions.size(); ++n) {
        QString expanded = definitions[n - 1];
        for (int j = 1; j < n; ++j) expanded.replace(placeholder(j), values[j - 1], Qt::CaseInsensitive);
        if (namesMissingFolder(expanded)) {
            nErrorCode = 1;
            return nullptr;
        }
        expanded = expandGlobals(expanded, false);
        auto parts = vx::base::SplitToStringList(expanded, QStringLiteral("|"), true);
        if (parts->Count() == 0)
            throw EPluginSection(QStringLiteral("Var%1 ist leer").arg(n));
        QString value = expanded;
        if (parts->Count() == 3) {
            const QString first = parts->Strings(0);
            const QString second = parts->Strings(1);
            const QString third = parts->Strings(2);
            const vx::base::HKEY root = vx::base::NameToRootKey(first);
            if (root != vx::base::InvalidRootKey) {
                value.clear();
                vx::base::TRegistry registry(vx::base::KEY_READ);
                registry.SetRootKey(root);
                if (registry.OpenKeyReadOnly(second)) {
                    const QString name = third.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0 ||
                                                 third.compare(QLatin1String("standard"), Qt::CaseInsensitive) == 0
                                             ? QString()
                                             : third;
                    // A value that is no text raises here: the section is unreadable.
                    if (registry.ValueExists(name)) value = registry.ReadString(name);
                }
            } else if (first.compare(QLatin1String("ASKPATH"), Qt::CaseInsensitive) == 0) {
                value = PathPrompt ? PathPrompt(TPromptKind::Folder, second, NativePathText(third))
                                   : QString();
            } else if (first.compare(QLatin1String("ASKFile"), Qt::CaseInsensitive) == 0) {
                value = PathPrompt ? PathPrompt(TPromptKind::File, second, NativePathText(third))
                                   : QString();
            } else if (hasExtension(NativePathText(first))) {
                value.clear();
                const QString file = ResolvePathWithoutCase(NativePathText(first));
                if (!file.isEmpty() && QFileInfo(file).isFile())
                    value = vx::base::TProfileIniFile(file).ReadString(second, third, QString());
            } else {
                throw EPluginSection(QStringLiteral("Var%1 ist fehlerhaft: %2").arg(n).arg(definitions[n - 1]));
            }
        }
        if (value.isEmpty()) {
            nErrorCode = 1;
            return nullptr;
        }
        values << value;
    }
    for (int n = 1; n <= values.size(); ++n)
        LogMessage(QStringLiteral("Var%1=%2").arg(n).arg(values[n - 1]));

    // Lines: the item's own variables first, then the global names. Values stand plain in every
    // line; in the regular expressions of a PatternMatching item they are escaped.
    bool missing = false;
    auto substitute = [&](QStringList lines, bool protection) {
        const bool escape = protection && record->PatternMatching;
        for (QString& line : lines) {
            for (int n = 1; n <= values.size(); ++n)
                line.replace(placeholder(n),
                             escape ? QRegularExpression::escape(values[n - 1]) : values[n - 1],
                             Qt::CaseInsensitive);
            if (namesMissingFolder(line)) missing = true;
            line = expandGlobals(line, escape);
        }
        return lines;
    };
    record->lIndicators = substitute(keys.Family("Indicator"), false);
    record->lAntiIndicators = substitute(keys.Family("AntiIndicator"), false);
    record->lActions = substitute(keys.Family("Action"), false);
    record->lAntiActions = substitute(keys.Family("AntiAction"), false);
    record->lProtectionList = substitute(keys.Family("Protect"), true);
    if (missing) {
        nErrorCode = 1;
        return nullptr;
    }
    return record.release();
}

int ReadPluginSections(TMagicCleaner& Engine, const QString& SignatureFile,
                       const std::function<bool(TPActionInfo)>& Take, TPluginFileReading* Reading) {
    TPluginFileReading local;
    TPluginFileReading& read = Reading ? *Reading : local;
    read = TPluginFileReading{};
    if (!QFileInfo(SignatureFile).isFile()) return 0;
    // The file is read once; its sections are looked up by name from then on.
    std::unique_ptr<TEncBigIniFile> ini;
    try {
        ini = Engine.OpenPluginFile(SignatureFile);
    } catch (const std::exception& error) {
        read.Error = QString::fromUtf8(error.what());
        Engine.ReportError(read.Error);
        return 0;
    }
    const vx::base::TSectionList& sections = ini->SectionNames();
    const QHash<QString, int> index = sectionIndex(sections);
    for (int n = 1;; ++n) {
        const QString section = QString::number(n);
        const auto at = index.constFind(section);
        if (at == index.cend()) break;
        int code = 0;
        TPActionInfo record = nullptr;
        try {
            record = Engine.ReadSection(*sections.GetSectionItems(*at), SignatureFile, section, code);
        } catch (const std::exception& error) {
            // This one section is unreadable; the next one may be fine.
            Engine.ReportError(QStringLiteral("Plugin: Abschnitt [%1] in %2 nicht lesbar: %3")
                                   .arg(section, SignatureFile, QString::fromUtf8(error.what())));
            continue;
        }
        if (record) {
            ++read.Taken;
            if (!Take(record)) break;
            continue;
        }
        // A section whose variables came out empty does not apply here; the next one may.
        if (code == 1) ++read.NotHere;
    }
    return read.Taken;
}

}  // namespace vx::cleaning
