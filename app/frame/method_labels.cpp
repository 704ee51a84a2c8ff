// The window caption, the identified-system line and the two labels that name the active
// overwrite method and its rounds.
#include <QLabel>

#include "app/fm_main.h"
#include "base/text_utils.h"

namespace vx::app {

using namespace vx::base;

namespace {

// Captions of the overwrite methods, in the order the method name is looked for.
QString methodCaption(TEraseMethod method) {
    switch (method) {
        case TEraseMethod::DoD:
            return QStringLiteral("DOD 5220.22-M (E) )(*)");
        case TEraseMethod::CryptoRandom:
            return QStringLiteral("kryptografische Zufallsdaten");
        case TEraseMethod::CryptoRandomPlus:
            return QStringLiteral("kryptografische Zufallsdaten PLUS");
        case TEraseMethod::Gutmann:
            return QStringLiteral("Peter Gutman (gilt nicht für Sichere Zonen)");
        case TEraseMethod::ECE:
            return QStringLiteral("DOD 5220.22-M (ECE) (*)");
        case TEraseMethod::VSITR:
            return QStringLiteral("ehemaliger Deutscher Standard, VSITR (*)");
        case TEraseMethod::BSI2011VS:
            return QStringLiteral("BSI-2011-VS (modifiziert)");
    }
    return QStringLiteral("unknown");
}

}  // namespace

QString TfmMain::GetEraseMethodName(bool ForFreeSpace) const {
    if (ForFreeSpace && FSettings.UltrafastFreespace)
        return QStringLiteral("Ultraschnelle Freispeicherbereinigung");
    return StripHtmlTags(methodCaption(FSettings.Method));
}

void TfmMain::ShowIdentity() {
    // The window list and the title bar show the name first; the dash of the old caption only
    // followed the program name there.
    setWindowTitle(FbWeAreUSB ? QStringLiteral("Vellumtrex Rirozere USB-Version - Mobile Version")
                              : QStringLiteral("Vellumtrex Rirozere PC-Version"));
    hlblIdentifiedSystem->setText(
        QStringLiteral("%1 %2 %3 - <a href=\"loesch\">Aktive Löschmethode:</a> "
                       "<span style=\"font-size:8pt\"> %4 - Runden (Datei): %5</span>")
            .arg(FOS.description.toHtmlEscaped(),
                 FbIsAdmin ? QStringLiteral("(Administrator)")
                           : QStringLiteral("(<b>kein Administrator</b>)"),
                 sizeof(void*) == 8 ? QStringLiteral(" - 64 BIT") : QStringLiteral(" - 32 BIT"),
                 GetEraseMethodName(false).toHtmlEscaped(), QString::number(FSettings.RoundsFile)));
}

void TfmMain::RefreshEraseMethodLabels() {
    const QString rounds = FSettings.Method == TEraseMethod::BSI2011VS
                               ? QStringLiteral("1")
                               : QString::number(FSettings.RoundsFile);
    FMethodPartitionText =
        QStringLiteral(
            "<a href=\"delete\">Aktive Löschmethode</a>: %1 Runden (<i>Partition</i>): %2")
            .arg(GetEraseMethodName(false), rounds);
    FMethodFreespaceText =
        QStringLiteral(
            "<a href=\"delete\">Aktive Löschmethode</a>: %1 Runden (<i>Freispeicher</i>): %2")
            .arg(GetEraseMethodName(true), QString::number(FSettings.RoundsFReespace));
    ShowIdentity();
}

}  // namespace vx::app
