// Conditions of an item: every line must hold; a line holds when one of its "+or+" alternatives
// does. An alternative is a registry key or value (with an optional reference value), a system
// version, or a file or folder that must exist.
#include "cleaning/magic_cleaner.h"

#include "base/registry.h"
#include "base/registry_root_names.h"
#include "base/system_level.h"
#include "base/text_utils.h"
#include "cleaning/path_text.h"

#include <QFile>

#include <sys/stat.h>

namespace vx::cleaning {

namespace {

using vx::base::TOsEnum;

bool versionOf(const QString& name, TOsEnum& value) {
    static const struct {
        const char* name;
        TOsEnum value;
    } kVersions[] = {
        {"OSW95", vx::base::osWin95},         {"OSW98", vx::base::osWin98},
        {"OSW98SE", vx::base::osWin98se},     {"OSWME", vx::base::osWinME},
        {"OSWNT", vx::base::osWinNt4},        {"OSW2K", vx::base::osWin2k},
        {"OSWXP", vx::base::osWinXP},         {"OS2003", vx::base::osWin2003},
        {"OSVISTA", vx::base::osWinVista},    {"OSW7", vx::base::osWin7},
        {"OSW8", vx::base::osWin8},           {"OSW81", vx::base::osWin81},
        {"OSW2012", vx::base::osWin2012},     {"OSW2012R2", vx::base::osWin2012r2},
        {"OSW10", vx::base::osWin10},
    };
    for (const auto& version : kVersions) {
        if (name == QLatin1String(version.name)) {
            value = version.value;
            return true;
        }
    }
    return false;
}

}  // namespace

bool TMagicCleaner::CheckIndicators(const QStringList& List) {
    TraceMessage(QStringLiteral("Indicator: START"));
    LogMessage(QStringLiteral("Prüfe Voraussetzungen"));
    bool result = true;
    for (const QString& line : List) {
        auto alternatives =
            vx::base::SplitToStringList(line.toLower(), QStringLiteral("+or+"), true);
        bool fulfilled = false;
        for (int i = 0; i < alternatives->Count() && !fulfilled; ++i)
            fulfilled = CheckIndicator(alternatives->Strings(i));
        result = result && fulfilled;
    }
    LogMessage(result ? QStringLiteral("Voraussetzungen erfüllt")
                      : QStringLiteral("Voraussetzungen nicht erfüllt"));
    TraceMessage(QStringLiteral("Indicator: Ende"));
    return result;
}

bool TMagicCleaner::CheckIndicator(const QString& Alternative) {
    TraceMessage(QStringLiteral("Indicator: ") + Alternative);
    auto fields = vx::base::SplitToStringList(Alternative, QStringLiteral("|"), true);
    if (fields->Count() == 0) {
        // An empty alternative states no condition, so it cannot be met ("+or+" alone).
        ReportError(QStringLiteral("Indikator: Fehler > keine Parameter, Ende"));
        return false;
    }
    QStringList parts;
    for (int i = 0; i < fields->Count(); ++i) parts << fields->Strings(i);
    if (vx::base::NameToRootKey(parts[0]) != vx::base::InvalidRootKey)
        return CheckRegistryIndicator(parts);

    TraceMessage(QStringLiteral("Indicator: check indicatortype OS ") + parts[0]);
    TOsEnum version{};
    if (versionOf(parts[0].toUpper(), version)) {
        TraceMessage(QStringLiteral("Indicator: check indicatortype OS recognized"));
        return vx::base::OSInfo().Enum == version;
    }
    TraceMessage(QStringLiteral("Indicator: check indicatortype OS NOT recognized"));
    return CheckPathIndicator(Alternative);
}

bool TMagicCleaner::CheckRegistryIndicator(const QStringList& f) {
    TraceMessage(QStringLiteral("Indicator: Registrytyp recognized"));
    TraceMessage(QStringLiteral("Indicator: HKey ") + f[0]);
    if (f.size() > 1) TraceMessage(QStringLiteral("Indicator: RegPath ") + f[1]);
    if (f.size() > 2) TraceMessage(QStringLiteral("Indicator: RegValue ") + f[2]);
    if (f.size() > 3) TraceMessage(QStringLiteral("Indicator: RefKind ") + f[3]);

    enum class Ref { None, String, Integer, Boolean, Unusable };
    Ref ref = (f.size() < 4 || f[3].isEmpty()) ? Ref::None : Ref::Unusable;
    QString refText;
    int refInteger = 0;
    bool refBool = false;
    if (f.size() == 5) {
        const QString kind = f[3].toLower();
        if (kind == QLatin1String("s")) {
            TraceMessage(QStringLiteral("Indicator: RefKind String recognized"));
            refText = f[4];
            ref = Ref::String;
        } else if (kind == QLatin1String("n")) {
            TraceMessage(QStringLiteral("Indicator: RefKind Integer recognized"));
            if (vx::base::TryTextToInt(f[4], refInteger))
                ref = Ref::Integer;
            else
                ReportError(QStringLiteral("Indikator: Fehler > Parameter 5 ist keine Zahl: ") + f[4]);
        } else if (kind == QLatin1String("b")) {
            if (f[4] == QLatin1String("0") || f[4] == QLatin1String("1")) {
                refBool = f[4] == QLatin1String("1");
                TraceMessage(refBool ? QStringLiteral("Indicator: RefKind recognized as TRUE")
                                     : QStringLiteral("Indicator: RefKind recognized as FALSE"));
                ref = Ref::Boolean;
            } else {
                ReportError(QStringLiteral("Indikator: Fehler > Parameter 5 ist kein Wahrheitswert (0 oder 1): ") + f[4]);
            }
        } else {
            ReportError(QStringLiteral("Indikator: Fehler > ungültiger Typ in Parameter 4 (s|n|b): ") +
                        f[3] + QStringLiteral("<--->") + f[4]);
        }
    }
    TraceMessage(QStringLiteral("Indicator: check indicatortype REGISTRY identified"));

    vx::base::TRegistry registry(vx::base::KEY_READ);
    registry.SetRootKey(vx::base::NameToRootKey(f[0]));
    const QString path = f.size() > 1 ? f[1] : QString();
    if (!registry.OpenKeyReadOnly(path)) {
        TraceMessage(QStringLiteral("Indicator: not fullfilled!"));
        return false;
    }
    TraceMessage(QStringLiteral("Indicator: REGPATH opened ") + path);
    if (f.size() < 3) {
        TraceMessage(QStringLiteral("Indicator: REGPATH exists") + path);
        return true;
    }
    TraceMessage(QStringLiteral("Indicator: check REGVALUE exists"));
    const QString shown = f[2];
    const QString name = (shown == QLatin1String("standard") || shown == QLatin1String("default"))
                             ? QString()
                             : shown;
    if (!registry.ValueExists(name)) {
        ReportError(QStringLiteral("Indikator: Fehler > REGVALUE fehlt: ") + shown);
        return false;
    }
    switch (ref) {
    case Ref::None:
        TraceMessage(QStringLiteral("Indicator: REGVALUE is String ") + shown + QLatin1Char(' '));
        return true;
    case Ref::Boolean: {
        ReportError(QStringLiteral("Indikator: REGVALUE ist BOOLTYPE: ") + shown);
        try {
            return (registry.ReadInteger(name) != 0) == refBool;
        } catch (const vx::base::ERegistryException&) {
            ReportError(QStringLiteral("Indikator: Fehler > REGVALUE ist kein BOOLTYPE: ") + shown);
            return false;
        }
    }
    case Ref::Integer:
        TraceMessage(QStringLiteral("Indicator: REGVALUE is INTEGER ") + shown);
        try {
            return registry.ReadInteger(name) == refInteger;
        } catch (const vx::base::ERegistryException&) {
            ReportError(QStringLiteral("Indikator: Fehler > REGVALUE ist kein INTEGER: ") + shown);
            return false;
        }
    case Ref::String: {
        QString read;
        try {
            read = registry.ReadString(name);
        } catch (const vx::base::ERegistryException&) {
            ReportError(QStringLiteral("Indikator: Fehler > REGVALUE ist kein String: ") + shown);
        }
        TraceMessage(QStringLiteral("Indicator: REGVALUE is String ") + shown + QLatin1Char(' ') + read);
        return read.compare(refText, Qt::CaseInsensitive) == 0;
    }
    case Ref::Unusable:
        break;
    }
    ReportError(QStringLiteral("Indikator: Fehler > REGVALUE hat keinen bekannten Typ: ") + shown);
    return false;
}

bool TMagicCleaner::CheckPathIndicator(const QString& Alternative) {
    TraceMessage(QStringLiteral("Indicator: check indicatortype PATH or FILE "));
    // The line was lower-cased: a path that is missing as it stands is looked up without case.
    const QString path = ResolvePathWithoutCase(NativePathText(Alternative).trimmed());
    struct stat st{};
    if (!path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) {
            TraceMessage(QStringLiteral("Indicator: check indicatortype FILE identified"));
            return true;
        }
        TraceMessage(QStringLiteral("Indicator: check indicatortype PATH identified"));
        return true;
    }
    TraceMessage(QStringLiteral("Indicator: not fullfilled!"));
    return false;
}

}  // namespace vx::cleaning
