#include "app/frame/task_execution.h"

#include <QFile>

#include <exception>

#include "app/frame/logbook.h"
#include "base/shortcut.h"
#include "platform/volumes.h"

namespace vx::app {

using vx::base::TShredderTask;

const QString TaskRightsQuestion = QStringLiteral(
    "Eine Aufgabe erfordert Administratorrechte! Soll Vellumtrex Rirozere mit entsprechenden "
    "Rechten neu gestartet werden? Ansonsten wird die Aufgabe übersprungen!");
const QString TaskElevatedQuestion = QStringLiteral(
    "Vellumtrex Rirozere läuft mit Administratorrechten und hat eine neue Aufgabe erhalten. Soll "
    "sie mit diesen Rechten ausgeführt werden? Ansonsten wird die Aufgabe übersprungen!");
const QString TaskSkippedEntry = QStringLiteral("Aufgabe wegen Fehlender Rechte übersprungen - ");
const QString FreeSpaceQuestion = QStringLiteral(
    "Das Bereinigen des Freispeichers überschreibt die Wiederherstellungspunkte, die das System "
    "auf dem Laufwerk angelegt hat. Alle <b>Prüfpunkte zur Wiederherstellung des Systems</b> "
    "gehen dabei verloren!<br><br><b>Soll der Freispeicher bereinigt werden?</b>");
const QString FreeSpaceRefusedEntry = QStringLiteral("Freispeicherbereinigung nicht durchgeführt");
const QString FreeSpaceRefusedHint = QStringLiteral(
    "Schalten Sie Option: Systemwiederherstellungspunkte ohne Nachfrage überschreiben ein.");

namespace {

struct Keyword {
    const char* text;
    int kind;
    bool needsAdmin;
};
// A task needs rights exactly where the same action on its page does: the drives page wipes free
// space and cluster tips of a volume the user may write without them, deleted names only with them.
constexpr Keyword kKeywords[] = {
    {"Freispeicher", tckFreispeicher, false}, {"Clustertips", tckClustertips, false},
    {"Online", tckOnline, false},            {"Verzeichnis", tckVerzeichnis, false},
    {"Plugins", tckPlugins, false},          {"Dateinamen", tckDateinamen, true},
    {"Systemfehler", tckSystemfehler, true},
};

bool isBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; }

bool isDriveKind(int kind) {
    return kind == tckFreispeicher || kind == tckClustertips || kind == tckDateinamen;
}

}  // namespace

int ParseTaskCommandKind(const QString& Text, bool& NeedsAdmin) {
    NeedsAdmin = false;
    for (const Keyword& k : kKeywords) {
        if (Text.startsWith(QLatin1String(k.text), Qt::CaseInsensitive)) {
            NeedsAdmin = k.needsAdmin;
            return k.kind;
        }
    }
    return tckNone;
}

QStringList SplitCommaText(const QString& Text) {
    QStringList items;
    // The text ends at its first zero unit, as the record's field does.
    const qsizetype end = Text.indexOf(QChar(0)) < 0 ? Text.size() : Text.indexOf(QChar(0));
    qsizetype p = 0;
    while (p < end && isBlank(Text[p])) ++p;
    while (p < end) {
        QString item;
        if (Text[p] == QLatin1Char('"')) {
            ++p;
            while (p < end) {
                if (Text[p] == QLatin1Char('"')) {
                    ++p;
                    if (p >= end || Text[p] != QLatin1Char('"')) break;
                }
                item += Text[p++];
            }
        } else {
            const qsizetype start = p;
            while (p < end && !isBlank(Text[p]) && Text[p] != QLatin1Char(',')) ++p;
            item = Text.mid(start, p - start);
        }
        items << item;
        while (p < end && isBlank(Text[p])) ++p;
        if (p < end && Text[p] == QLatin1Char(',')) {
            if (p + 1 >= end) items << QString();
            do {
                ++p;
            } while (p < end && isBlank(Text[p]));
        }
    }
    return items;
}

QStringList SplitTaskCommandParts(const QString& Item) {
    QStringList parts = Item.split(QLatin1Char('|'));
    if (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();
    return parts;
}

bool TaskCommandRuns(const QStringList& Parts) {
    if (Parts.isEmpty()) return false;
    bool needsAdmin = false;
    const int kind = ParseTaskCommandKind(Parts[0].trimmed(), needsAdmin);
    if (kind == tckNone) return false;
    if (Parts.size() < 2) return kind == tckOnline || kind == tckPlugins || kind == tckSystemfehler;
    return !isDriveKind(kind) || !Parts[1].trimmed().isEmpty();
}

bool TaskNeedsAdmin(const QString& Kommando) {
    for (const QString& item : SplitCommaText(Kommando)) {
        const QStringList parts = SplitTaskCommandParts(item);
        if (!TaskCommandRuns(parts)) continue;
        bool needsAdmin = false;
        ParseTaskCommandKind(parts[0].trimmed(), needsAdmin);
        if (needsAdmin) return true;
    }
    return false;
}

QString ArgumentVolume(const QString& Argument) {
    QString path = Argument.trimmed();
    if (path.isEmpty()) return {};
    // A letter alone, or with its colon, is the root of that drive.
    if ((path.size() == 1 || (path.size() == 2 && path[1] == QLatin1Char(':'))) &&
        path[0].isLetter() && path[0].unicode() < 128)
        path = path.left(1) + QStringLiteral(":\\");
    if (path.size() >= 2 && path[1] == QLatin1Char(':')) path = vx::base::WindowsPathToNative(path);
    // An unmapped letter stays a relative text and names no volume.
    if (!path.startsWith(QLatin1Char('/'))) return {};
    return QFile::decodeName(
        QByteArray::fromStdString(vx::platform::driveRootOf(QFile::encodeName(path).toStdString())));
}

// ---------------------------------------------------------------------------------------------

void TTaskExecutor::logError(const QString& Msg, const QString& Hint) {
    r_.AddLogEntryEx(Msg, -1, Hint, !Hint.isEmpty(), true, lkError);
}

QString TTaskExecutor::driveOf(const QString& Argument) {
    const QString root = ArgumentVolume(Argument);
    if (root.isEmpty())
        logError(QStringLiteral("Laufwerk nicht gefunden: %1").arg(Argument.trimmed()));
    return root;
}

void TTaskExecutor::ExecuteTask(const TShredderTask& Task) {
    r_.SetActionInterupted(false);
    struct ClearAtEnd {
        ITaskRoutines& r;
        ~ClearAtEnd() { r.SetActionInterupted(false); }
    } clearAtEnd{r_};

    bool interrupted = false;
    for (const QString& item : SplitCommaText(Task.KommandoText())) {
        try {
            ExecuteTaskCommand(SplitTaskCommandParts(item));
        } catch (const std::exception& error) {
            // A failing command leaves a line and spares the next one.
            logError(QStringLiteral("Eine Aufgabe ist fehlgeschlagen: %1")
                         .arg(QString::fromLocal8Bit(error.what())));
        } catch (...) {
            logError(QStringLiteral("Eine Aufgabe ist fehlgeschlagen."));
        }
        if (r_.ActionInterupted()) {
            interrupted = true;
            break;
        }
    }
    if (interrupted) return;

    if (Task.ShutDown) {
        r_.ClearBusy();
        QString reason;
        if (!r_.ShutdownWindows(QStringLiteral("1"), reason))
            logError(QStringLiteral("Der Computer konnte nicht heruntergefahren werden."), reason);
    } else if (Task.UIDText().compare(QLatin1String("shutdown"), Qt::CaseInsensitive) == 0) {
        r_.SetShutDownShredder();
    }
}

void TTaskExecutor::ExecuteTaskCommand(const QStringList& Parts) {
    if (Parts.isEmpty()) return;
    const QString keyword = Parts[0].trimmed();
    bool needsAdmin = false;
    const int kind = ParseTaskCommandKind(keyword, needsAdmin);
    if (kind == tckNone) return;
    if (Parts.size() < 2 && kind != tckOnline && kind != tckPlugins && kind != tckSystemfehler)
        return;
    const QString argument = Parts.size() >= 2 ? Parts[1].trimmed() : QString();
    const QString profile = Parts.size() == 2 ? argument : QString();

    switch (kind) {
        case tckFreispeicher: {
            if (r_.AsksBeforeFreeSpace() &&
                r_.AskQuestionOnce(FreeSpaceQuestion, 2, 7, true, 20, 7, false) != 6) {
                logError(FreeSpaceRefusedEntry, FreeSpaceRefusedHint);
                return;
            }
            if (argument.isEmpty()) return;
            const QString root = driveOf(argument);
            if (root.isEmpty()) return;
            r_.WipeDriveFreeSpace(root);
            r_.SetActionInterupted(r_.CancelRequested());
            break;
        }
        case tckClustertips: {
            if (argument.isEmpty()) return;
            const QString root = driveOf(argument);
            if (root.isEmpty()) return;
            r_.WipeClusterTips(root);
            r_.SetActionInterupted(r_.CancelRequested());
            break;
        }
        case tckOnline:
            r_.CleanOnlineTraces(r_.OnlineProfileKind(keyword), profile);
            break;
        case tckVerzeichnis:
            // Without a mask nothing says which files are meant; nothing is deleted.
            if (Parts.size() < 3 || Parts[2].trimmed().isEmpty()) {
                logError(QStringLiteral("Verzeichnis-Aufgabe ohne Dateimaske übersprungen"));
                return;
            }
            r_.CleanDirectoryTask(Parts);
            break;
        case tckPlugins: {
            r_.BeginActionProgress(false);
            r_.BeginEndAction(true, true, QStringLiteral("Plugin"));
            struct EndAtEnd {
                ITaskRoutines& r;
                ~EndAtEnd() {
                    try {
                        r.BeginEndAction(false, true, QStringLiteral("Plugin"));
                        r.EndActionProgress(false);
                    } catch (...) {
                        // The bracket closes as far as it can; the task goes on.
                    }
                }
            } endAtEnd{r_};
            r_.ExecutePluginTree(r_.SimulationMode(), profile);
            break;
        }
        case tckDateinamen: {
            if (argument.isEmpty()) return;
            const QString root = driveOf(argument);
            if (root.isEmpty()) return;
            r_.WipeFileNames(root);
            if (r_.CancelRequested() || r_.ShredderCanceled()) r_.SetActionInterupted(true);
            break;
        }
        case tckSystemfehler:
            r_.RunRegistryScan(0, true, profile);
            break;
        default:
            break;
    }
}

}  // namespace vx::app
