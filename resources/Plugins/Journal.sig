; Systemjournal über 100 MB (journalctl --vacuum-size), nur mit Administratorrechten
[1]
Name=Systemjournal: Ältere Einträge über 100 MB
ShortHelp=Löscht die ältesten abgeschlossenen Dateien des dauerhaften Systemjournals, bis es höchstens 100 MB belegt (journalctl --vacuum-size=100M). Die laufende Datei bleibt. Nur mit Administratorrechten.
Parent=10000
AutoActivate=0
AdminRequired=1
UID=1
ID=VXLNX-0048
Indicator1=%SYSLOG%\journal
Action1=proc|createandwait|journalctl --directory=%SYSLOG%/journal --vacuum-size=100M
