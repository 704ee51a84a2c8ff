; Befehlsverlauf der Fish-Shell ($XDG_DATA_HOME/fish/*_history)
[1]
Name=Fish: Befehlsverlauf
ShortHelp=Löscht die Befehle, die in der Fish-Shell eingegeben wurden (fish_history im Datenordner). Einstellungen, Funktionen und Variablen der Shell bleiben.
Parent=80000
AutoActivate=0
UID=1
ID=VXLNX-0006
Indicator1=%APPDATA%\fish\fish_history
Protect1=path|%CONFIG%\fish
Action1=file|delete|%APPDATA%\fish\*_history|-
