; Transmission: Verlauf (stats.json)
[1]
Name=Transmission: Verlauf
ShortHelp=Löscht die Statistik von Transmission: wie viel und wie lange übertragen wurde. Laufende Torrents und Einstellungen bleiben.
Parent=30000
AutoActivate=1
UID=1
ID=VXLNX-0034
Indicator1=%CONFIG%\transmission\stats.json+or+%CONFIG%\transmission-daemon\stats.json
Protect1=path|%CONFIG%\transmission\torrents
Protect2=path|%CONFIG%\transmission\resume
Protect3=file|%CONFIG%\transmission|settings.json
Action1=file|delete|%CONFIG%\transmission\stats.json|-
Action2=file|delete|%CONFIG%\transmission-daemon\stats.json|-
