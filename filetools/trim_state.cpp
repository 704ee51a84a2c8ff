#include "filetools/trim_state.h"

#include <QFile>

#include <unistd.h>

#include "platform/console_capture.h"
#include "platform/process.h"

namespace vx::filetools {

const QString TrimOnText = QStringLiteral(
    "<b>TRIM ist auf Ihrem System <u>aktiv</u>!</b><br><br>TRIM sorgt dafür, dass das SSD "
    "Laufwerk \"freie\" Speicherzellen im Leerlauf bereinigt!");
const QString TrimOnRetrimText =
    TrimOnText + QStringLiteral(
                     "<br><br><b>RETRIM ist auf Ihrem Rechner möglich</b><br><br>Mit RETRIM wird "
                     "die SSD wieder schneller, Altlasten werden mit hoher Sicherheit entfernt");
const QString TrimOffText = QStringLiteral(
    "<b>TRIM ist auf Ihrem System <u>NICHT</u> aktiv!</b><br><br>Speicherzellen mit \"gelöschten\" "
    "Daten werden nicht verläßlich bereinigt. Die SSD wird zudem mit der Zeit langsamer.");
const QString AnalysisPromptRetrimText = QStringLiteral(
    "<b>Ihr System muss zunächst analysiert werden!<b><br><br>Anschließend können Sie die "
    "<b>TRIM-Funktion</b> <u>aktivieren</u> oder <u>deaktivieren</u> und die <b>RETRIM "
    "Funktion</b> verwenden.<br><br>Möchten Sie die Analyse jetzt durchführen?");
const QString AnalysisPromptText = QStringLiteral(
    "<b>Ihr System muss zunächst analysiert werden!<b><br><br>Anschließend können Sie die "
    "<b>TRIM-Funktion</b> <u>aktivieren</u> oder <u>deaktivieren</u>.<br><br>Möchten Sie die "
    "Analyse jetzt durchführen?");
const QString RetrimOnlyWithFstrimText = QStringLiteral(
    "Das <b>RETRIM</b>-Kommando steht nur zur Verfügung, wenn fstrim (util-linux) installiert ist");
const QString RetrimStartedText =
    QStringLiteral("Retrim Kommando wird ggf. im Hintergrund ausgeführt!");
const QString TrimHintText = QStringLiteral(
    "SSDs überschreiben Speicherzellen \"gelöschter\" Daten nicht sofort mit neuen Daten. Bevor "
    "diese Daten wirklich überschrieben werden, muss eine <b>spezielle Reinigung</b> erfolgen. "
    "Dieser Umstand macht eine SSD im Zweifel nicht nur <i>langsamer</i>, sondern "
    "<u>behindert</u> auch das <b>sichere Löschen</b> von Dateien. TRIM sorgt dafür, dass das SSD "
    "Laufwerk die Speicherzellen im Leerlauf bereinigt. Treten zu viele dieser TRIM Befehle auf, "
    "werden einige nicht ausgeführt. Hier ist RETRIM erforderlich");
const QString RetrimHintText = QStringLiteral(
    "RETRIM optimiert eine SSD und sorgt gleichzeitig dafür, dass gelöschte Daten verlässlich "
    "mittels TRIM freigegeben werden.");

namespace {

QString systemctl() {
    const std::string path = vx::platform::findTool("systemctl");
    return path.empty() ? QStringLiteral("systemctl") : QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace

TTrimState ParseTrimTimerState(const QString& Output) {
    // The state is the first line; systemctl may add warnings after it.
    const QString state = Output.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    if (state == QLatin1String("enabled") || state == QLatin1String("enabled-runtime"))
        return TTrimState::On;
    if (state == QLatin1String("disabled") || state == QLatin1String("masked") ||
        state == QLatin1String("masked-runtime"))
        return TTrimState::Off;
    return TTrimState::Unknown;
}

QStringList TrimQueryCommand() {
    return {systemctl(), QStringLiteral("is-enabled"), QStringLiteral("fstrim.timer")};
}

bool TrimSwitchNeedsElevation() { return geteuid() != 0; }

QStringList TrimSwitchCommand(bool SwitchOn, bool Elevate) {
    const QString tool = systemctl();
    const QStringList args{SwitchOn ? QStringLiteral("enable") : QStringLiteral("disable"),
                           QStringLiteral("--now"), QStringLiteral("fstrim.timer")};
    if (!Elevate) return QStringList{tool} + args;
    std::vector<std::string> a;
    for (const QString& s : args) a.push_back(s.toStdString());
    QStringList argv;
    for (const std::string& s : vx::platform::elevationCommand(QFile::encodeName(tool).toStdString(),
                                                               a, vx::platform::ShowState::Hidden))
        argv << QFile::decodeName(QByteArray::fromStdString(s));
    return argv;
}

}  // namespace vx::filetools
