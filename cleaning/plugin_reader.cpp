// Reading one numbered section of a plug-in or catalog file into a record: the keys, the
// variables Var1, Var2, ... and the five line families with the variables substituted.
#include "cleaning/magic_cleaner.h"

#include "base/profile_ini_file.h"
#include "base/registry.h"
#include "base/registry_root_names.h"
#include "base/text_utils.h"
#include "cleaning/path_text.h"

#include <QFileInfo>

#include <stdexcept>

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

QStringList readFamily(TEncBigIniFile& ini, const QString& section, const char* family) {
    QStringList values;
    for (int n = 1; ini.ValueExists(section, numbered(family, n)); ++n)
        values << ini.ReadString(section, numbered(family, n), QString());
    return values;
}

QString placeholder(int n) { return QLatin1Char('%') + QString::number(n) + QLatin1Char('%'); }

}  // namespace

std::unique_ptr<TEncBigIniFile> TMagicCleaner::OpenPluginFile(const QString& FileName) {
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
        if (ini->SectionNames().IndexOf(section) < 0) return nullptr;
        return ReadSection(*ini, SignatureFile, section, nErrorCode);
    } catch (const std::exception& error) {
        // The caller cannot tell this from a missing section; the log can.
        nErrorCode = 0;
        ReportError(QStringLiteral("Plugin: Abschnitt [%1] in %2 nicht lesbar: %3")
                        .arg(section, SignatureFile, QString::fromUtf8(error.what())));
        return nullptr;
    }
}

TPActionInfo TMagicCleaner::ReadSection(TEncBigIniFile& ini, const QString& SignatureFile,
                                        const QString& s, int& nErrorCode) {
    auto text = [&](const char* key, const QString& def) {
        return ini.ReadString(s, QString::fromLatin1(key), def);
    };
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
    if (ini.ValueExists(s, QStringLiteral("UID"))) {
        record->UID = text("ID", QString()).trimmed();
        record->ver = record->UID.isEmpty() ? 5 : 6;
    }

    const vx::base::TStringList& globals = *FGlobalVars;
    // A folder the computer does not have (a virtual shell folder, a browser that is not there)
    // has an empty value; a line built on it would name the root folder instead. Such an item does
    // not apply here, as when one of its own variables comes out empty. "%SYSTEMROOT%" is empty by
    // design: the system drive is the root.
    auto namesMissingFolder = [&](const QString& line) {
        for (int i = 0; i < globals.Count(); ++i) {
            const QString name = globals.Names(i);
            if (!globals.ValueFromIndex(i).isEmpty() ||
                name.compare(QLatin1String("%SYSTEMROOT%"), Qt::CaseInsensitive) == 0)
                continue;
            if (line.contains(name, Qt::CaseInsensitive)) {
                TraceMessage(QStringLiteral("Plugin: %1 hat hier keinen Ordner: %2").arg(name, line));
                return true;
            }
        }
        return false;
    };
    auto expandGlobals = [&](QString line, bool escape) {
        for (int i = 0; i < globals.Count(); ++i) {
            const QString value = globals.ValueFromIndex(i);
            line.replace(globals.Names(i), escape ? QRegularExpression::escape(value) : value,
                         Qt::CaseInsensitive);
        }
        return line;
    };

    // Variables, each seeing the values of the earlier ones.
    const QStringList definitions = readFamily(ini, s, "Var");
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
    record->lIndicators = substitute(readFamily(ini, s, "Indicator"), false);
    record->lAntiIndicators = substitute(readFamily(ini, s, "AntiIndicator"), false);
    record->lActions = substitute(readFamily(ini, s, "Action"), false);
    record->lAntiActions = substitute(readFamily(ini, s, "AntiAction"), false);
    record->lProtectionList = substitute(readFamily(ini, s, "Protect"), true);
    if (missing) {
        nErrorCode = 1;
        return nullptr;
    }
    return record.release();
}

int ReadPluginSections(TMagicCleaner& Engine, const QString& SignatureFile,
                       const std::function<bool(TPActionInfo)>& Take) {
    int taken = 0;
    for (int n = 1;; ++n) {
        const QString section = QString::number(n);
        int code = 0;
        TPActionInfo record = Engine.ReadActionInfo(code, SignatureFile, section);
        if (record) {
            ++taken;
            if (!Take(record)) break;
            continue;
        }
        // A section whose variables came out empty does not apply here; the next one may.
        if (code == 1) continue;
        bool holds = false;
        try {
            holds = Engine.OpenPluginFile(SignatureFile)->SectionNames().IndexOf(section) >= 0;
        } catch (const std::exception&) {
        }
        if (!holds) break;
    }
    return taken;
}

}  // namespace vx::cleaning
