; Zwischenspeicher von pip ($XDG_CACHE_HOME/pip)
[1]
Name=pip: Zwischenspeicher
ShortHelp=Löscht die heruntergeladenen Python-Pakete und die Paketlisten, die pip zwischenspeichert. Installierte Pakete bleiben.
Parent=80000
AutoActivate=1
UID=1
ID=VXLNX-0015
Indicator1=%CACHE%\pip
Protect1=path|%PROFILE%\.local\lib
Action1=path|deletepath|%CACHE%\pip
