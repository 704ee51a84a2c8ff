; Reste überall im persönlichen Ordner: Sicherungskopien (*~), Thumbs.db, .DS_Store, Vim-Auslagerungsdateien
[1]
Name=Reste: Sicherungskopien von Editoren (*~)
ShortHelp=Löscht im ganzen persönlichen Ordner die Sicherungskopien, die Editoren beim Speichern anlegen (Dateien, deren Name auf ~ endet). Der Papierkorb und die Daten dieses Programms bleiben.
Parent=10000
AutoActivate=0
UID=1
ID=VXLNX-0050
Indicator1=%PROFILE%
Protect1=path|%APPDATA%\Trash
Protect2=path|%APPDATA%\VXQuillmark
Action1=file|delete|%PROFILE%\*~|++
[2]
Name=Reste: Thumbs.db und .DS_Store
ShortHelp=Löscht im ganzen persönlichen Ordner die Vorschau- und Ordnerdateien, die Windows (Thumbs.db) und macOS (.DS_Store) auf kopierten Datenträgern hinterlassen.
Parent=10000
AutoActivate=0
UID=1
ID=VXLNX-0051
Indicator1=%PROFILE%
Protect1=path|%APPDATA%\Trash
Protect2=path|%APPDATA%\VXQuillmark
Action1=file|delete|%PROFILE%\Thumbs.db;.DS_Store|++
[3]
Name=Reste: Vim-Auslagerungsdateien beendeter Sitzungen
ShortHelp=Löscht im ganzen persönlichen Ordner die Auslagerungsdateien von Vim (.*.swp, .*.swo, .*.swn). Die einer laufenden Sitzung bleiben. Achtung: aus der Auslagerungsdatei einer abgestürzten Sitzung lassen sich ungesicherte Änderungen wiederherstellen; danach nicht mehr.
Parent=10000
AutoActivate=0
UID=1
ID=VXLNX-0052
Indicator1=%PROFILE%
Protect1=path|%APPDATA%\Trash
Protect2=path|%APPDATA%\VXQuillmark
Action1=file|delete|%PROFILE%\.*.swp;.*.swo;.*.swn|++
