; Ältere Listen zuletzt verwendeter Dateien des Desktops (~/.recently-used, ~/.recently-used.xbel)
[1]
Name=Desktop: Ältere Liste zuletzt verwendeter Dateien
ShortHelp=Löscht die Listen zuletzt verwendeter Dateien, die ältere Desktop-Programme im persönlichen Ordner führen (.recently-used, .recently-used.xbel). Die heutige Liste löscht "User Assist Daten".
Parent=110000
AutoActivate=1
UID=1
ID=VXLNX-0043
Indicator1=%PROFILE%\.recently-used+or+%PROFILE%\.recently-used.xbel
Protect1=path|%APPDATA%\VXQuillmark
Action1=file|delete|%PROFILE%\.recently-used;.recently-used.xbel|-
