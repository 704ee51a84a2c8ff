// The suite speaks German whatever language the session has; the C library's texts follow the
// session (and most machines have no German translation of them), so the errors a user meets are
// named here.
#include <cerrno>
#include <string>

#include "platform/files.h"

namespace vx::platform {

namespace {

struct TErrnoText {
    int Code;
    const char* Text;
};

constexpr TErrnoText kTexts[] = {
    {EPERM, "Vorgang nicht zulässig"},
    {ENOENT, "Datei oder Verzeichnis nicht gefunden"},
    {ESRCH, "Prozess nicht gefunden"},
    {EINTR, "Unterbrochener Systemaufruf"},
    {EIO, "Ein-/Ausgabefehler"},
    {ENXIO, "Gerät oder Adresse nicht gefunden"},
    {E2BIG, "Argumentliste ist zu lang"},
    {ENOEXEC, "Kein ausführbares Programm"},
    {EBADF, "Ungültiger Dateideskriptor"},
    {ECHILD, "Keine Kindprozesse"},
    {EAGAIN, "Die Ressource ist zur Zeit nicht verfügbar"},
    {ENOMEM, "Nicht genügend Hauptspeicher verfügbar"},
    {EACCES, "Keine Berechtigung"},
    {EFAULT, "Ungültige Adresse"},
    {EBUSY, "Das Gerät oder die Ressource ist belegt"},
    {EEXIST, "Die Datei existiert bereits"},
    {EXDEV, "Ungültiger Link über Gerätegrenzen hinweg"},
    {ENODEV, "Kein passendes Gerät gefunden"},
    {ENOTDIR, "Ist kein Verzeichnis"},
    {EISDIR, "Ist ein Verzeichnis"},
    {EINVAL, "Ungültiges Argument"},
    {ENFILE, "Zu viele offene Dateien im System"},
    {EMFILE, "Zu viele offene Dateien"},
    {ETXTBSY, "Das Programm wird gerade ausgeführt"},
    {EFBIG, "Die Datei ist zu groß"},
    {ENOSPC, "Auf dem Gerät ist kein Speicherplatz mehr verfügbar"},
    {ESPIPE, "Unzulässiger Seek-Vorgang"},
    {EROFS, "Das Dateisystem ist nur lesbar"},
    {EMLINK, "Zu viele Links"},
    {EPIPE, "Die Verbindung ist unterbrochen (Pipe)"},
    {ERANGE, "Das Ergebnis ist außerhalb des Wertebereichs"},
    {EDEADLK, "Eine Verklemmung wurde vermieden"},
    {ENAMETOOLONG, "Der Dateiname ist zu lang"},
    {ENOLCK, "Keine Sperren verfügbar"},
    {ENOSYS, "Die Funktion ist nicht implementiert"},
    {ENOTEMPTY, "Das Verzeichnis ist nicht leer"},
    {ELOOP, "Zu viele Ebenen von symbolischen Links"},
    {ENODATA, "Keine Daten verfügbar"},
    {ETIME, "Die Zeit ist abgelaufen"},
    {ENOLINK, "Die Verbindung wurde getrennt"},
    {EPROTO, "Protokollfehler"},
    {EOVERFLOW, "Der Wert ist für den Datentyp zu groß"},
    {EILSEQ, "Ungültiges oder unvollständiges Multibyte-Zeichen"},
    {ENOTSOCK, "Ist kein Socket"},
    {EMSGSIZE, "Die Nachricht ist zu lang"},
    {EOPNOTSUPP, "Der Vorgang wird nicht unterstützt"},
    {EADDRINUSE, "Die Adresse wird bereits verwendet"},
    {ENETDOWN, "Das Netzwerk ist nicht erreichbar"},
    {ENETUNREACH, "Das Netzwerk ist nicht erreichbar"},
    {ECONNABORTED, "Die Verbindung wurde abgebrochen"},
    {ECONNRESET, "Die Verbindung wurde vom Kommunikationspartner zurückgesetzt"},
    {ENOBUFS, "Kein Pufferspeicher verfügbar"},
    {ENOTCONN, "Der Socket ist nicht verbunden"},
    {ETIMEDOUT, "Die Wartezeit für die Verbindung ist abgelaufen"},
    {ECONNREFUSED, "Verbindungsaufbau abgelehnt"},
    {EHOSTUNREACH, "Der Rechner ist nicht erreichbar"},
    {EALREADY, "Der Vorgang ist bereits im Gange"},
    {EINPROGRESS, "Der Vorgang ist jetzt in Bearbeitung"},
    {ESTALE, "Veraltete Dateizugriffsnummer (NFS)"},
    {EDQUOT, "Der zugewiesene Plattenplatz (Quota) ist überschritten"},
    {ECANCELED, "Der Vorgang wurde abgebrochen"},
    {EOWNERDEAD, "Der Besitzer ist verstorben"},
    {ENOTRECOVERABLE, "Der Zustand ist nicht wiederherstellbar"},
    {ENOMEDIUM, "Kein Medium gefunden"},
    {EMEDIUMTYPE, "Falscher Medientyp"},
    {EKEYEXPIRED, "Der Schlüssel ist abgelaufen"},
    {ENOTSUP, "Der Vorgang wird nicht unterstützt"},
};

}  // namespace

std::string errorText(int error) {
    if (error == 0) return "Erfolg";
    for (const TErrnoText& entry : kTexts)
        if (entry.Code == error) return entry.Text;
    return "Systemfehler " + std::to_string(error);
}

}  // namespace vx::platform
