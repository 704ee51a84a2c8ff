#include "base/wipe_result_texts.h"

namespace {

struct ResultText {
    int code;
    const char* text;
};

// Codes the library returns without a row here (250, 705, the volume wipe's negative codes other
// than -1) deliberately have no text: callers show their own message for them.
constexpr ResultText kResultTexts[] = {
    {0, "Dateilöschung erfolgreich"},
    {10, "UNC nicht erlaubt"},
    {20, "Keine ausreichenden Nutzerrechte"},
    {100, "Falsches Funktionsargument"},
    {200, "Fehler beim Überschreiben"},
    {210, "Fehler beim Erstellen einer Datei"},
    {211, "Kann Datei nicht finden"},
    {220, "Fehler bei DoD Methode"},
    {230, "Fehler bei Speicheranforderung"},
    {240, "Datei nicht gelöscht"},
    {300, "Clustergröße nicht zu ermitteln"},
    {400, "Datei durch Betriebssystem geschützt"},
    {500, "Fehlerhafte Cluster Tip Größe"},
    {600, "Abbruch durch Benutzer"},
    {700, "Sie verfügen nicht über ausreichende Rechte um diese Aktion auszuführen. Versuchen Sie "
          "es als Administrator erneut!"},
    {-1, "Datei blockiert, überspringe"},
};

}  // namespace

namespace vx::base {

bool WipeResultToText(int Code, QString& Text) {
    Text.clear();
    for (const auto& entry : kResultTexts) {
        if (entry.code == Code) {
            Text = QString::fromUtf8(entry.text);
            break;
        }
    }
    return Code != 0 && !Text.isEmpty();
}

}  // namespace vx::base
