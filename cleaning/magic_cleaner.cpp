#include "cleaning/magic_cleaner.h"

#include "base/srv_ctrl.h"
#include "base/system_level.h"
#include "base/text_utils.h"
#include "cleaning/path_text.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace vx::cleaning {

using vx::base::SplitToStringList;

namespace {

QString withTrailingSlash(const QString& path) {
    return path.isEmpty() || path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString exceptionText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unbekannte Ausnahme");
    }
}

}  // namespace

TActionTyp ActionTypeFromName(const QString& Field) {
    const QString name = Field.trimmed().toLower();
    if (name.startsWith(QLatin1String("intern"))) return atInternal;
    static const struct {
        const char* name;
        TActionTyp kind;
    } kKinds[] = {{"reg", atReg},   {"regex", atRegExport}, {"file", atFile}, {"path", atPath},
                  {"proc", atProc}, {"serv", atServ},       {"ini", atIni},   {"ras", atRas},
                  {"com", atCom},   {"lsp", atLSP},         {"wait", atWait}};
    for (const auto& kind : kKinds)
        if (name == QLatin1String(kind.name)) return kind.kind;
    return atUnknown;
}

QString WriteKindName(TWriteKind Kind) {
    switch (Kind) {
    case TWriteKind::File: return QStringLiteral("Datei");
    case TWriteKind::Folder: return QStringLiteral("Ordner");
    case TWriteKind::Registry: return QStringLiteral("Registry");
    case TWriteKind::Ini: return QStringLiteral("INI");
    case TWriteKind::Json: return QStringLiteral("JSON");
    case TWriteKind::Process: return QStringLiteral("Prozess");
    case TWriteKind::Service: return QStringLiteral("Dienst");
    case TWriteKind::Library: return QStringLiteral("Bibliothek");
    }
    return {};
}

bool TWriteSeam::Perform(TWriteKind Kind, const QString& Target,
                         const std::function<bool()>& Change) {
    ++attempts_;
    const bool allowed = !engine_.Report() && !engine_.CollectionMode();
    if (observer_) observer_(Kind, Target, allowed);
    if (!allowed) {
        // A handler that asks for a change in a simulation or a measuring run has a fault: the
        // row says so, and nothing changes.
        ++refusals_;
        engine_.ReportError(QStringLiteral("Aktion: Engine-Fehler - Änderung im Simulations- "
                                           "oder Sammelmodus verweigert (%1): %2")
                                .arg(WriteKindName(Kind), Target));
        return false;
    }
    return Change ? Change() : false;
}

TMagicCleaner::TMagicCleaner(QObject* AOwner)
    : QObject(AOwner),
      FGlobalVars(std::make_unique<vx::base::TStringList>()),
      FSrvCtrl(std::make_unique<vx::base::TSrvCtrl>(nullptr)),
      FHandlers(DefaultActionHandlers()) {
    FSrvCtrl->SetAccess(vx::base::AllSrvAccess);
    FSrvCtrl->SetMachine(QStringLiteral("localhost"));
    FSrvCtrl->SetVerifyAction(false);
    FReferenceDay = vx::base::Now();
    // The program's folder, also in a process without an application object (tests, workers).
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    FOwnPath = program.isEmpty() ? QString()
                                 : withTrailingSlash(QFileInfo(program).absolutePath());
    BuildGlobalVariables();
}

TMagicCleaner::~TMagicCleaner() = default;

void TMagicCleaner::SetDaysUntilDelete(int Value) {
    FDaysUntilDelete = Value;
    FReferenceDay = vx::base::IncHour(vx::base::Now(), -24 * qint64(Value));
}

void TMagicCleaner::SetOwnPath(const QString& Value) {
    FOwnPath = Value;
    BuildGlobalVariables();
}

void TMagicCleaner::SetActionHandler(TActionTyp Kind, TActionHandler Handler) {
    if (Kind < atUnknown) FHandlers[Kind] = std::move(Handler);
}

void TMagicCleaner::LogMessage(const QString& Text) {
    if (!FCollectionMode && OnLog) OnLog(Text);
}

bool TMagicCleaner::ReportError(const QString& Text) {
    if (!FCollectionMode && OnError) OnError(Text);
    return true;
}

void TMagicCleaner::TraceMessage(const QString& Text) {
    if (!FCollectionMode && OnTrace) OnTrace(Text);
}

bool TMagicCleaner::IsIndicatorFullfiled(TPActionInfo action, bool bDoAntiAction) {
    if (!action) return false;
    try {
        return CheckIndicators(bDoAntiAction ? action->lAntiIndicators : action->lIndicators);
    } catch (...) {
        ReportError(QStringLiteral("Untersuchung Aktionselement: Ausnahme bei den Voraussetzungen "
                                   "von %1: %2")
                        .arg(action->ActionName, exceptionText(std::current_exception())));
        return false;
    }
}

bool TMagicCleaner::ParseActionItem(TPActionInfo action, bool bDoAntiAction) {
    FbCanceled = false;
    FCollectedSize = 0;
    int errors = 0;
    bool result = true;
    TraceMessage(QStringLiteral("ParseActionItem: START"));
    // However the item ends, the engine is idle afterwards.
    struct Reset {
        TMagicCleaner& engine;
        ~Reset() {
            engine.FCurrentAction = nullptr;
            engine.FbCanceled = false;
        }
    } reset{*this};
    if (!action) {
        TraceMessage(QStringLiteral("Untersuchung Aktionselement: 0 Fehler sind aufgetreten"));
        TraceMessage(QStringLiteral("Untersuchung Aktionselement: : ENDE"));
        return result;
    }
    FCurrentAction = action;
    TraceMessage(QStringLiteral("ParseActionItem: ") + action->ActionName);
    if (action->bAdminRequired && !vx::base::bIsAdmin()) {
        ReportError(QStringLiteral("Untersuchung Aktionselement: Administrator erforderlich - nicht erfüllt"));
        return false;
    }
    const QStringList& indicators = bDoAntiAction ? action->lAntiIndicators : action->lIndicators;
    const QStringList actions = bDoAntiAction ? action->lAntiActions : action->lActions;
    QStringList& protection = action->lProtectionList;
    // The exception ends the item; the line it came from is named.
    auto fault = [&](const QString& line) {
        ReportError(QStringLiteral("Untersuchung Aktionselement: Ausnahme in %1, Zeile %2: %3")
                        .arg(action->ActionName, line, exceptionText(std::current_exception())));
        return false;
    };

    bool fulfilled = false;
    try {
        fulfilled = CheckIndicators(indicators);
    } catch (...) {
        return fault(indicators.join(QLatin1String(" / ")));
    }
    if (!FCollectionMode && OnIndicatorChecked) OnIndicatorChecked(action->ActionName, fulfilled);
    if (!fulfilled) {
        ReportError(QStringLiteral("Untersuchung Aktionselement: Aktionsvoraussetzung nicht erfüllt."));
        return false;
    }

    const QString entries = protection.isEmpty()
                                ? QString()
                                : protection.join(QLatin1Char('\n')) + QLatin1Char('\n');
    if (action->PatternMatching) {
        QString bad;
        if (!PatternsCompile(protection, bad)) {
            ReportError(QStringLiteral("Untersuchung Aktionselement: Geschütztes Element Fehler") + entries);
            return false;
        }
        TraceMessage(QStringLiteral("Untersuchung Aktionselement: Geschütztes Element bereits berücksichtigt") +
                     entries);
    } else if (BuildProtectionPatterns(protection)) {
        action->PatternMatching = true;
        TraceMessage(QStringLiteral("Untersuchung Aktionselement: Geschütztes Element") +
                     (protection.isEmpty() ? QString()
                                           : protection.join(QLatin1Char('\n')) + QLatin1Char('\n')));
    } else {
        ReportError(QStringLiteral("Untersuchung Aktionselement: Geschütztes Element Fehler") + entries);
        return false;
    }

    int linesDone = 0;
    for (const QString& line : actions) {
        TraceMessage(QStringLiteral("Untersuchung Aktionselement: ") + line);
        bool ok = false;
        try {
            ok = ExecuteActionLine(line, &protection);
        } catch (...) {
            return fault(line);
        }
        if (OnLineDone) OnLineDone(++linesDone, int(actions.size()));
        if (!ok) {
            ReportError(QStringLiteral("Untersuchung Aktionselement: nicht erfolgreich ") + line);
            ++errors;
        }
        if (FbCanceled) return false;
    }
    if (errors > 0) result = false;
    TraceMessage(QStringLiteral("Untersuchung Aktionselement: %1 Fehler sind aufgetreten").arg(errors));
    TraceMessage(QStringLiteral("Untersuchung Aktionselement: : ENDE"));
    return result;
}

bool TMagicCleaner::ExecuteActionLine(const QString& Line, const QStringList* ProtectionList) {
    TraceMessage(QStringLiteral("AkTION: Start"));
    auto fields = SplitToStringList(Line, QStringLiteral("|"), true);
    if (fields->Count() == 0) {
        ReportError(QStringLiteral("Aktion: Fehler - Parameter, params = 0"));
        return false;
    }
    const QString first = fields->Strings(0);
    const TActionTyp kind = ActionTypeFromName(first);
    const QString name = CurrentActionName();
    if (!FCollectionMode && OnBeforeAction && OnBeforeAction(name, kind)) {
        LogMessage(QStringLiteral("Abbruch durch Nutzer"));
        FbCanceled = true;
        return false;
    }
    if (FCollectionMode && kind != atFile && kind != atPath) return false;

    bool result = false;
    if (kind == atUnknown) {
        ReportError(QStringLiteral("Aktion: unbekannter Aktionstyp ") + first);
    } else if (!FHandlers[kind]) {
        ReportError(QStringLiteral("Aktion: Aktionstyp noch nicht verfügbar ") + first);
    } else {
        // File and path lines name their paths the Windows way; the handlers get native ones.
        const QString line = (kind == atFile || kind == atPath) ? NativeFileLine(Line) : Line;
        const bool withProtection = kind == atReg || kind == atFile || kind == atPath;
        result = FHandlers[kind](*this, line, withProtection ? ProtectionList : nullptr);
    }
    if (!FCollectionMode && OnAfterAction) OnAfterAction(name, kind);
    TraceMessage(QStringLiteral("Aktion: ENDE"));
    return result;
}

}  // namespace vx::cleaning
