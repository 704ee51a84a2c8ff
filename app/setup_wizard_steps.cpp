#include "app/setup_wizard_steps.h"

namespace vx::app {

namespace {

const char* const kRule =
    "<HR width=\"\" height=\"2\" lightcolor=\"#spacercolor#\" shadowcolor=\"#spacercolor#\">";

TWizardRow text(const char* label, const QString& html, const char* forControl = "") {
    return {TWizardRowKind::Text, QString::fromLatin1(label), html, QString::fromLatin1(forControl)};
}
TWizardRow heading(const char* label, const char* title, const char* forControl = "") {
    return text(label, QStringLiteral("<b>%1</b>").arg(QString::fromUtf8(title)) + QString::fromLatin1(kRule),
                forControl);
}
TWizardRow control(const char* name) { return {TWizardRowKind::Control, QString::fromLatin1(name), {}, {}}; }
TWizardRow separator() { return {TWizardRowKind::Separator, {}, {}, {}}; }
TWizardRow spacer() { return {TWizardRowKind::Spacer, {}, {}, {}}; }

QVector<TWizardStep> buildSteps() {
    QVector<TWizardStep> steps;
    steps.push_back({QStringLiteral("Aussehen"),
                     {text("hlblWizardIntroduction",
                           QStringLiteral(
                               "<p>Geschmäcker sind verschieden. Vellumtrex Rirozere bietet Ihnen "
                               "deshalb mehrere Themes an. Wählen Sie eines im Feld unten aus: das "
                               "Fenster wird kurz ausgeblendet und mit dem neuen Aussehen wieder "
                               "angezeigt. Sie können das Aussehen später jederzeit in den "
                               "Einstellungen ändern.</p><p><i>Tipp: Die Schaltflächen unter "
                               "<b>Favoriten</b>, <b>Rirozere Funktionen</b> und <b>System "
                               "Werkzeuge</b> auf der Home-Seite lassen sich per Drag &amp; Drop "
                               "anordnen.</i></p>")),
                      heading("hlblWizardSubtitle1", "Theme auswählen und Aussehen festlegen", "cbBoxSkins"),
                      control("cbBoxSkins"),
                      heading("hlblWizardSubSub2", "Beispiel-Elemente für Aussehen", "pnlExample"),
                      control("pnlExample"),
                      spacer()}});
    steps.push_back(
        {QStringLiteral("Löschverfahren"),
         {text("hlblWizardIntroduction",
               QStringLiteral(
                   "<p>Vellumtrex Rirozere bietet mehrere sichere Überschreibverfahren. Je sicherer "
                   "das Verfahren und je mehr Runden, desto länger dauert das Löschen. Das sichere "
                   "Verfahren (kryptografische Zufallsdaten, eine Runde) ist schnell und verhindert "
                   "zuverlässig eine Wiederherstellung mit Spezialsoftware. <a "
                   "href=\"https://www.vellumtrex.de/loeschverfahren\">Mehr erfahren...</a></p>")),
          heading("hlblWizardSubtitle1", "Welches Löschverfahren soll verwendet werden?"),
          text("hlblWizardSubSub1", QStringLiteral("<u>Sicheres Verfahren</u> (<i>empfohlen</i>)"),
               "rgFastOverwrite"),
          control("rgFastOverwrite"),
          text("hlblWizardSubSub2",
               QStringLiteral("<u>Hochsichere Verfahren</u> (<i>sehr langsam</i>)"), "rgBSI2011VS"),
          control("rgCryptoRandiomPlus"),
          control("rgBSI2011VS"),
          control("cbIncludeVerify"),
          text("hlblWizardSubSub4",
               QStringLiteral(
                   "<i>Bei einer Verifikation werden die Daten nach dem Schreiben nochmals "
                   "eingelesen und auf korrekte Übertragung überprüft. Dies erhöht den Zeitbedarf "
                   "für das Überschreiben beträchtlich.</i>"),
               "cbIncludeVerify"),
          heading("hlblWizardSubtitle2", "Wie oft soll das gewählte Verfahren angewandt werden (Runden)",
                  "eslRounds"),
          control("eslRounds"),
          text("hlblWizardSubSub3",
               QStringLiteral(
                   "<i>Sie können diese Einstellungen später unter <b>Sicherheit</b> ändern. Die "
                   "Vorgaben des Assistenten verhindern eine Wiederherstellung mit Software-Mitteln; "
                   "auf modernen Laufwerken ist einmaliges Überschreiben (Rundenzahl 1) "
                   "zuverlässig.</i>")),
          spacer()}});
    steps.push_back(
        {QStringLiteral("Browserspuren"),
         {text("hlblWizardIntroduction",
               QStringLiteral(
                   "<p>Moderne Browser speichern die Adressen der besuchten Seiten und deren Inhalte "
                   "im Zwischenspeicher.</p>")),
          heading("hlblWizardSubtitle1", "Welche Browserspuren möchten Sie bei Bedarf beseitigen?",
                  "pnltvOnlineTree"),
          text("hlblWizardSubSub4",
               QStringLiteral("<i>Setzen Sie ein Häkchen bei den zu löschenden Spuren. Klick auf "
                              "Pfeil klappt Unterpunkte auf.</i>"),
               "pnltvOnlineTree"),
          control("pnltvOnlineTree"),
          separator(),
          text("hlblWizardSubSub1",
               QStringLiteral("Rirozere kann <b>WEB-Browser</b> <u>überwachen</u> und Spuren beim "
                              "Beenden eines Browsers <u>automatisch</u> löschen."),
               "cbAutoOnline"),
          control("cbAutoOnline"),
          text("hlblWizardSubSub2",
               QStringLiteral("<i>Wenn das letzte Browserfenster eines überwachten Browsers "
                              "geschlossen wird, werden alle gewählten Spurenarten gelöscht</i>"),
               "cbAutoOnline"),
          separator(),
          // Only where an Edge that runs in the background can be prepared (never on this system).
          text("hlblWizardSubSub3",
               QStringLiteral("<i>Microsoft Edge ist so eingestellt, dass er ständig im Hintergrund "
                              "aktiv ist. Das verbraucht Ressourcen und verhindert, dass seine Spuren "
                              "gelöscht werden können. Rufen Sie die folgende Funktion auf und starten "
                              "Sie den Computer nach dem Assistenten neu.</i>"),
               "btnPrepareEdge"),
          control("btnPrepareEdge"),
          spacer()}});
    steps.push_back(
        {QStringLiteral("Platzschaffer"),
         {text("hlblWizardIntroduction",
               QStringLiteral("<p>Der Platzschaffer sorgt auf <u>intelligente</u> Weise dafür, dass "
                              "<b>überflüssige Dateien</b> <u>automatisch</u> von Ihrem Rechner "
                              "entfernt werden.</p>")),
          heading("hlblWizardSubtitle4", "Möchten Sie den Platzschaffer jetzt aktivieren?",
                  "pnlRoomMakerSwitch"),
          text("hlblWizardSubSub4",
               QStringLiteral("<i>Klicken Sie auf \"AN\" um den Platzschaffer zu aktivieren. Auf der "
                              "<b>Home-Seite</b> können Sie den Platzschaffer später jederzeit "
                              "<i>an- und ausschalten</i> sowie den <i>Betriebsmodus "
                              "umschalten</i>."),
               "pnlRoomMakerSwitch"),
          control("pnlRoomMakerSwitch"),
          heading("hlblWizardSubtitle1", "Betriebsmodi des Platzschaffers", "gbPlatzschaffer"),
          text("hlblWizardSubSub1",
               QStringLiteral("<i>\"moderat\" löscht vor allem temporäre Dateien, \"normal\" und "
                              "\"aggressiv\" weitere Dateien. Der Modus lässt sich nur bei "
                              "eingeschaltetem Platzschaffer ändern; je höher der Modus, desto mehr "
                              "Platz wird auf einmal frei. Weitere Orte legen Sie in den "
                              "Einstellungen fest.</i>"),
               "gbPlatzschaffer"),
          control("gbPlatzschaffer"),
          heading("hlblWizardSubtitle2", "Wie soll Platzschaffer vorgehen?",
                  "gbRoommakerDeletionOptions"),
          text("hlblWizardSubSub2",
               QStringLiteral("<i>Es empfiehlt sich, überflüssige Datein nicht unmittelbar zu "
                              "löschen. Besser ist es, zwei bis 3 Tage zu warten. Legen Sie bitte "
                              "fest, wie lange der Platzschaffer warten soll, bis eine Datei wirklich "
                              "gelöscht wird.</i>"),
               "gbRoommakerDeletionOptions"),
          control("gbRoommakerDeletionOptions"),
          heading("hlblWizardSubtitle3", "Wann soll Platzschaffer aktiv werden?", "gbRoommakerIntervall"),
          text("hlblWizardSubSub3",
               QStringLiteral("<i>Legen Sie fest, alle wieviel Minuten Platzschaffer prüfen soll, ob "
                              "es etwas zu löschen gibt. Sie können Werte zwischen 1 und 60 Minuten "
                              "wählen. Je kleiner der Wert, umso mehr wird der Rechner belastet. "
                              "Empfohlen sind mindestens <b>10 Minuten</b>.</i>"),
               "gbRoommakerIntervall"),
          control("gbRoommakerIntervall"),
          text("hlblWizardSubSub5",
               QStringLiteral("<i>In den <b>Einstellungen</b> zum Platzschaffer können Sie "
                              "zusätzliche Verzeichnisse festlegen, die beim Bereinigen mit "
                              "berücksichtigt werden sollen. Zusätzlich können Sie den Platzschaffer "
                              "anweisen, bestimmte <b>Plug-Ins</b> einzubeziehen.</i>"),
               "gbPlatzschaffer"),
          spacer()}});
    steps.push_back(
        {QStringLiteral("Löschzonen"),
         {text("hlblWizardIntroduction",
               QStringLiteral("<p>Programme und das System legen ständig im Hintergrund Dateien an "
                              "und löschen sie wieder, oft Kopien Ihrer Arbeitsdateien, die unsicher "
                              "gelöscht werden. Sichere Löschzonen überwachen gewählte Verzeichnisse "
                              "und ersetzen solche Löschvorgänge durch das sichere Verfahren.</p>")),
          heading("hlblWizardSubtitle1", "Sichere Löschzonen einrichten", "btnSuggestSecureZones"),
          text("hlblWizardSubSub1",
               QStringLiteral("<i>Lassen Sie sich Sichere Löschzonen vorschlagen. Sie können die "
                              "Zonen später jederzeit unter <b>Löschzonen</b> anpassen. Die "
                              "wichtigste Löschzone auf jedem Rechner ist die Zone</i> <b>Temporäre "
                              "Dateien</>"),
               "btnSuggestSecureZones"),
          control("btnSuggestSecureZones"),
          text("hlblWizardSubSub2", QStringLiteral("Aktuelle Liste Ihrer sicheren Löschzonen"),
               "hlbSecureZone"),
          control("hlbSecureZone"),
          heading("hlblWizardSubtitle2", "Überwachung der Löschzonen starten", "cbAutorunWipezone"),
          text("hlblWizardSubSub3",
               QStringLiteral("<i>Wenn Sie möchten, dass die Überwachung der Löschzonen automatisch "
                              "nach der Anmeldung erfolgt, setzen Sie ein Häkchen bei "
                              "\"Sichere Löschzonen bei der Anmeldung überwachen\"</i>"),
               "cbAutorunWipezone"),
          control("cbAutorunWipezone"),
          text("hlblWizardSubSub4",
               QStringLiteral("<i>Klicken Sie auf <b>Überwachen</b>, wenn die Löschzonen jetzt "
                              "sofort überwacht werden sollen</i>"),
               "btnStartWipezone"),
          control("btnStartWipezone"),
          text("hlblWizardSubSub5",
               QStringLiteral("<i>Unter <b>Löschzonen</b> können Sie später weitere Anpassungen "
                              "vornehmen und zum Beispiel Anwendungen oder Dateitypen <b>von der "
                              "Überwachung ausschließen</b>.</i>"),
               "hlbSecureZone"),
          spacer()}});
    return steps;
}

}  // namespace

const QVector<TWizardStep>& WizardSteps() {
    static const QVector<TWizardStep> steps = buildSteps();
    return steps;
}

QString WizardTitleHtml(const QString& Title) {
    return QStringLiteral("<P align=\"center\"><FONT size=\"+2\"><b>%1</b></FONT></P>").arg(Title) +
           QString::fromLatin1(kRule);
}

QString WizardWelcomeHtml() {
    return QStringLiteral(
        "<P align=\"center\"><IMG src=\"emblem2\"></P><FONT size=\"+1\"><p>Vellumtrex Rirozere "
        "begann als einfaches Löschwerkzeug, dessen Spezialität das unwiderrufliche Löschen ist. "
        "Heute ist es eine Art Schweizer Taschenmesser für Ihren PC.</p><p>Der "
        "Einrichtungsassistent führt Sie in den nächsten 5 Minuten durch einige grundlegende "
        "Einstellungen. Sie können alle Einstellungen jederzeit ändern oder den Assistenten sofort "
        "mit <b>Assistent beenden</b> verlassen.</p></FONT>");
}

QString WithSpacerColor(QString Text, const QString& Color) {
    return Text.replace(QStringLiteral("#spacercolor#"), Color);
}

bool IsWizardLinkOpened(const QString& Target) {
    return Target.startsWith(QLatin1String("https://"));
}

}  // namespace vx::app
