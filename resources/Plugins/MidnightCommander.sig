; Verläufe des Midnight Commander ($XDG_DATA_HOME/mc/history, filepos)
[1]
Name=Midnight Commander: Verlauf
ShortHelp=Löscht die Befehlszeilen, besuchten Ordner und Eingaben des Midnight Commander sowie die gemerkten Positionen in angesehenen Dateien. Seine Einstellungen (ini, Tastenbelegung, Lesezeichen) bleiben.
Parent=80000
AutoActivate=0
UID=1
ID=VXLNX-0012
Indicator1=%APPDATA%\mc\history+or+%APPDATA%\mc\filepos+or+%PROFILE%\.mc\history
Protect1=path|%CONFIG%\mc
Protect2=file|%APPDATA%\mc|hotlist;*.ini
Action1=file|delete|%APPDATA%\mc\history;filepos|-
Action2=file|delete|%PROFILE%\.mc\history;filepos|-
