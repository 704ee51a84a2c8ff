; Gwenview: zuletzt besuchte Ordner und Adressen
[1]
Name=Gwenview: Zuletzt besuchte Ordner
ShortHelp=Löscht die Listen der Ordner und Adressen, die im Bildbetrachter Gwenview zuletzt geöffnet wurden. Seine Einstellungen bleiben.
Parent=40000
AutoActivate=1
UID=1
ID=VXLNX-0030
Indicator1=%APPDATA%\gwenview\recentfolders+or+%APPDATA%\gwenview\recenturls
Protect1=file|%CONFIG%|gwenviewrc
Action1=file|delete|%APPDATA%\gwenview\recentfolders\*|-
Action2=file|delete|%APPDATA%\gwenview\recenturls\*|-
