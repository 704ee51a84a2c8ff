; FileZilla: zuletzt verbundene Server (recentservers.xml)
[1]
Name=FileZilla: Zuletzt verbundene Server
ShortHelp=Löscht die Liste der Server, mit denen FileZilla zuletzt verbunden war. Die gespeicherten Server des Servermanagers und die Einstellungen bleiben.
Parent=30000
AutoActivate=1
UID=1
ID=VXLNX-0037
Indicator1=%CONFIG%\filezilla\recentservers.xml+or+%PROFILE%\.filezilla\recentservers.xml
Protect1=file|%CONFIG%\filezilla|sitemanager.xml;filezilla.xml
Protect2=file|%PROFILE%\.filezilla|sitemanager.xml;filezilla.xml
Action1=file|delete|%CONFIG%\filezilla\recentservers.xml|-
Action2=file|delete|%PROFILE%\.filezilla\recentservers.xml|-
