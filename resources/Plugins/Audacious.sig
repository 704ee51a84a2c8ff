; Audacious: Zwischenspeicher ($XDG_CACHE_HOME/audacious)
[1]
Name=Audacious: Zwischenspeicher
ShortHelp=Löscht die Vorschaubilder und Cover, die Audacious zu gespielten Titeln zwischenspeichert. Wiedergabelisten und Einstellungen bleiben.
Parent=40000
AutoActivate=1
UID=1
ID=VXLNX-0027
Indicator1=%CACHE%\audacious
Protect1=path|%CONFIG%\audacious
Action1=path|deletepath|%CACHE%\audacious
