; Rhythmbox: Zwischenspeicher ($XDG_CACHE_HOME/rhythmbox)
[1]
Name=Rhythmbox: Zwischenspeicher
ShortHelp=Löscht die Cover und die Daten der Internet-Dienste, die Rhythmbox zwischenspeichert. Die Musiksammlung mit Bewertungen und Wiedergabelisten bleibt.
Parent=40000
AutoActivate=1
UID=1
ID=VXLNX-0028
Indicator1=%CACHE%\rhythmbox
Protect1=path|%APPDATA%\rhythmbox
Action1=path|deletepath|%CACHE%\rhythmbox
