; HSTS-Liste von wget (~/.wget-hsts)
[1]
Name=wget: HSTS-Liste
ShortHelp=Löscht die Liste der Server, die wget sich für sichere Verbindungen gemerkt hat; sie verrät, welche Seiten abgerufen wurden. Die Einstellungen (.wgetrc) bleiben.
Parent=80000
AutoActivate=1
UID=1
ID=VXLNX-0014
Indicator1=%PROFILE%\.wget-hsts
Protect1=file|%PROFILE%|.wgetrc
Action1=file|delete|%PROFILE%\.wget-hsts|-
