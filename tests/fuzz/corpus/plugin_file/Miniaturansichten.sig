; Zwischenspeicher der Vorschaubilder ($XDG_CACHE_HOME/thumbnails)
[1]
Name=Miniaturansichten
ShortHelp=Löscht die Vorschaubilder, die Dateimanager und Bildbetrachter von geöffneten und angesehenen Dateien anlegen. Sie verraten, welche Bilder und Dokumente es gab.
Parent=110000
AutoActivate=1
UID=1
ID=VXLNX-0002
Indicator1=%CACHE%\thumbnails
Protect1=file|%CACHE%\thumbnails|*.lock
Action1=path|deletepath|%CACHE%\thumbnails
