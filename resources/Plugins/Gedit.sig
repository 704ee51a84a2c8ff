; gedit: zuletzt geöffnete Dokumente ($XDG_DATA_HOME/gedit/gedit-metadata.xml)
[1]
Name=gedit: Zuletzt geöffnete Dokumente
ShortHelp=Löscht die Liste der Dokumente, die gedit geöffnet hat, mit der Stelle, an der jedes zuletzt stand. Die Einstellungen von gedit bleiben.
Parent=100000
AutoActivate=1
UID=1
ID=VXLNX-0020
Indicator1=%APPDATA%\gedit\gedit-metadata.xml
Protect1=path|%CONFIG%\gedit
Action1=file|delete|%APPDATA%\gedit\gedit-metadata.xml|-
