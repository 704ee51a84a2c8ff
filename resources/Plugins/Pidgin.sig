; Pidgin: Gesprächsprotokolle (~/.purple/logs)
[1]
Name=Pidgin: Gesprächsprotokolle
ShortHelp=Löscht die Protokolle aller Gespräche, die Pidgin geführt hat. Konten, Kontakte und Einstellungen bleiben.
Parent=30000
AutoActivate=0
UID=1
ID=VXLNX-0035
Indicator1=%PROFILE%\.purple\logs
Protect1=file|%PROFILE%\.purple|*.xml
Action1=path|deletepath|%PROFILE%\.purple\logs
