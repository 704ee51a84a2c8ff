; Such- und Befehlsverlauf von less (~/.lesshst, $XDG_DATA_HOME/lesshst, $XDG_STATE_HOME/lesshst)
[1]
Name=less: Suchverlauf
ShortHelp=Löscht die Suchbegriffe und Befehle, die im Textbetrachter less eingegeben wurden. Seine Einstellungen (lesskey) bleiben.
Parent=80000
AutoActivate=0
UID=1
ID=VXLNX-0007
Indicator1=%PROFILE%\.lesshst+or+%APPDATA%\lesshst+or+%STATE%\lesshst
Protect1=file|%CONFIG%|lesskey
Protect2=file|%PROFILE%|.lesskey
Action1=file|delete|%PROFILE%\.lesshst|-
Action2=file|delete|%APPDATA%\lesshst|-
Action3=file|delete|%STATE%\lesshst|-
