; Zuletzt verwendete Dateien des Desktops ($XDG_DATA_HOME/recently-used.xbel)
[1]
Name=User Assist Daten
ShortHelp=Löscht die Liste der zuletzt verwendeten Dateien, die der Desktop und seine Programme führen (Name, Ort, Zeit und Programm jeder geöffneten Datei).
Parent=10000
AutoActivate=1
UID=1
ID=VXLNX-0003
Indicator1=%APPDATA%\recently-used.xbel
Protect1=path|%APPDATA%\VXQuillmark
Action1=file|delete|%APPDATA%\recently-used.xbel|-
