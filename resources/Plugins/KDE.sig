; KDE: zuletzt verwendete Dokumente (RecentDocuments)
[1]
Name=KDE: Zuletzt verwendete Dokumente
ShortHelp=Löscht die Liste der zuletzt verwendeten Dokumente des KDE-Desktops (RecentDocuments). Die Dokumente selbst und die Einstellungen bleiben.
Parent=110000
AutoActivate=1
UID=1
ID=VXLNX-0042
Indicator1=%APPDATA%\RecentDocuments+or+%PROFILE%\.kde\share\apps\RecentDocuments+or+%PROFILE%\.kde4\share\apps\RecentDocuments
Protect1=file|%CONFIG%|kdeglobals
Action1=file|delete|%APPDATA%\RecentDocuments\*.desktop|-
Action2=file|delete|%PROFILE%\.kde\share\apps\RecentDocuments\*.desktop|-
Action3=file|delete|%PROFILE%\.kde4\share\apps\RecentDocuments\*.desktop|-
