; VLC: zuletzt gespielte Medien und Cover-Zwischenspeicher
[1]
Name=VLC: Zuletzt gespielte Medien
ShortHelp=Entfernt die Liste der zuletzt gespielten Medien, die zuletzt eingegebene Netzwerkadresse und den zuletzt geöffneten Ordner aus vlc-qt-interface.conf. Alle anderen Einstellungen bleiben Zeichen für Zeichen erhalten.
Parent=40000
AutoActivate=1
UID=1
ID=VXLNX-0024
Indicator1=%CONFIG%\vlc\vlc-qt-interface.conf
Protect1=file|%CONFIG%\vlc|vlcrc
Action1=ini|dellines|%CONFIG%\vlc\vlc-qt-interface.conf|=|RecentsMRL
Action2=ini|dellines|%CONFIG%\vlc\vlc-qt-interface.conf|^filedialog-path=|General
Action3=ini|dellines|%CONFIG%\vlc\vlc-qt-interface.conf|^netMRL=|OpenDialog
[2]
Name=VLC: Cover-Zwischenspeicher
ShortHelp=Löscht die Cover und Bilder, die VLC zu gespielten Medien geladen hat.
Parent=40000
AutoActivate=1
UID=1
ID=VXLNX-0025
Indicator1=%CACHE%\vlc\art+or+%APPDATA%\vlc\art
Protect1=path|%CONFIG%\vlc
Action1=path|deletepath|%CACHE%\vlc\art
Action2=path|deletepath|%APPDATA%\vlc\art
