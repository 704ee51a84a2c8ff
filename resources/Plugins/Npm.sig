; Zwischenspeicher von npm (~/.npm/_cacache)
[1]
Name=npm: Zwischenspeicher
ShortHelp=Löscht die heruntergeladenen Node.js-Pakete, die npm zwischenspeichert. Die Einstellungen (.npmrc) und installierte Pakete bleiben.
Parent=80000
AutoActivate=1
UID=1
ID=VXLNX-0016
Indicator1=%PROFILE%\.npm\_cacache
Protect1=file|%PROFILE%|.npmrc
Action1=path|deletepath|%PROFILE%\.npm\_cacache
