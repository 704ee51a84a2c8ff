#include "tasks/opener/task_review.h"

#include "tasks/planner/task_commands.h"

namespace vx::tasks {

namespace {

QString quoted(const QString& text) { return QStringLiteral("„%1“").arg(text); }

// One command item in words; Asked tells whether it needs the user's yes.
QString describe(const QString& Item, bool& Asked) {
    QStringList parts = Item.split(QLatin1Char('|'));
    const QString keyword = parts.isEmpty() ? QString() : parts.takeFirst().trimmed();
    for (QString& p : parts) p = p.trimmed();
    const QString first = parts.value(0);
    const auto is = [&](const char* word) {
        return keyword.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    };
    Asked = true;
    if (is("Freispeicher") || is("Clustertips") || is("Dateinamen")) {
        Asked = false;
        const QString drive = first.isEmpty() ? QStringLiteral("(kein Laufwerk)") : first;
        if (is("Freispeicher")) return QStringLiteral("Freien Speicher von %1 überschreiben").arg(drive);
        if (is("Clustertips")) return QStringLiteral("Clustertips auf %1 überschreiben").arg(drive);
        return QStringLiteral("Namen gelöschter Dateien auf %1 vernichten").arg(drive);
    }
    const QString profile = first.isEmpty() ? QStringLiteral("ohne Profil")
                                            : QStringLiteral("mit dem Profil %1").arg(first);
    if (is("Online")) return QStringLiteral("Online-Spuren löschen (%1)").arg(profile);
    if (is("Plugins")) return QStringLiteral("Plug-ins ausführen, die Daten löschen (%1)").arg(profile);
    if (is("Systemfehler"))
        return QStringLiteral("Systemfehler suchen und in der Registrierung beheben (%1)").arg(profile);
    if (is("Verzeichnis")) {
        const bool recursive = parts.value(2).compare(QLatin1String("REC"), Qt::CaseInsensitive) == 0;
        return QStringLiteral("Dateien %1 im Verzeichnis %2%3 löschen")
            .arg(quoted(parts.value(1)), quoted(first),
                 recursive ? QStringLiteral(" und allen Unterverzeichnissen") : QString());
    }
    return QStringLiteral("Unbekannter Befehl: %1").arg(quoted(Item));
}

}  // namespace

TTaskReview ReviewTask(const vx::base::TShredderTask& Task) {
    TTaskReview review;
    review.Lines << QStringLiteral("Aufgabe: %1").arg(quoted(Task.BeschreibungText()));
    for (const QString& item : CommandItems(Task.KommandoText())) {
        bool asked = true;
        review.Lines << QStringLiteral("• ") + describe(item, asked);
        review.NeedsConfirmation = review.NeedsConfirmation || asked;
    }
    if (Task.UIDText().compare(QLatin1String("shutdown"), Qt::CaseInsensitive) == 0) {
        review.Lines << QStringLiteral("Danach wird Vellumtrex Rirozere beendet.");
        review.NeedsConfirmation = true;
    }
    if (Task.ShutDown) {
        review.Lines << QStringLiteral("Danach wird der Computer heruntergefahren.");
        review.NeedsConfirmation = true;
    }
    return review;
}

}  // namespace vx::tasks
