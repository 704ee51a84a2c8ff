; Thunderbird: Zwischenspeicher, Cookies und Sitzungswiederherstellung
[1]
Name=Thunderbird: Zwischenspeicher
ShortHelp=Löscht den Zwischenspeicher, in dem Thunderbird Bilder und Seiten aus E-Mails und Feeds aufbewahrt. Nachrichten, Konten und Einstellungen bleiben.
Parent=30000
AutoActivate=1
UID=1
ID=VXLNX-0031
Indicator1=%CACHE%\thunderbird
Protect1=path|%PROFILE%\.thunderbird
Action1=path|deletepath|%CACHE%\thunderbird
[2]
Name=Thunderbird: Cookies
ShortHelp=Löscht die Cookies aller Profile von Thunderbird. Nachrichten, Konten und Einstellungen bleiben.
Parent=30000
AutoActivate=0
UID=1
ID=VXLNX-0032
Indicator1=%PROFILE%\.thunderbird
Protect1=file|%PROFILE%\.thunderbird|profiles.ini;installs.ini
Action1=file|delete|%PROFILE%\.thunderbird\*\cookies.sqlite;cookies.sqlite-wal;cookies.sqlite-shm|-
[3]
Name=Thunderbird: Sitzungswiederherstellung
ShortHelp=Löscht die gemerkte Sitzung aller Profile von Thunderbird: die zuletzt geöffneten Fenster und Reiter. Nachrichten, Konten und Einstellungen bleiben.
Parent=30000
AutoActivate=1
UID=1
ID=VXLNX-0033
Indicator1=%PROFILE%\.thunderbird
Protect1=file|%PROFILE%\.thunderbird|profiles.ini;installs.ini
Action1=file|delete|%PROFILE%\.thunderbird\*\session.json;session.json.backup|-
