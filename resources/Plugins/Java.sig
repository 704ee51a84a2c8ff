; Java: Zwischenspeicher von Java Web Start und IcedTea-Web
[1]
Name=Java: Zwischenspeicher
ShortHelp=Löscht die Programme und Dateien, die Java Web Start und IcedTea-Web aus dem Internet geladen und zwischengespeichert haben. Die Einstellungen von Java bleiben.
Parent=110000
AutoActivate=1
UID=1
ID=VXLNX-0045
Indicator1=%PROFILE%\.java\deployment\cache+or+%CACHE%\icedtea-web+or+%PROFILE%\.icedtea\cache
Protect1=file|%PROFILE%\.java\deployment|deployment.properties
Action1=path|deletepath|%PROFILE%\.java\deployment\cache
Action2=path|deletepath|%CACHE%\icedtea-web
Action3=path|deletepath|%PROFILE%\.icedtea\cache
