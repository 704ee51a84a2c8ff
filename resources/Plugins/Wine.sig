; Wine: temporäre Dateien (~/.wine/drive_c)
[1]
Name=Wine: Temporäre Dateien
ShortHelp=Löscht die Dateien in den temporären Ordnern des Wine-Präfixes (~/.wine). Installierte Windows-Programme und ihre Einstellungen bleiben.
Parent=110000
AutoActivate=1
UID=1
ID=VXLNX-0046
Indicator1=%PROFILE%\.wine\drive_c
Protect1=file|%PROFILE%\.wine|*.reg
Protect2=path|%PROFILE%\.wine\drive_c\Program Files
Action1=file|delete|%PROFILE%\.wine\drive_c\windows\temp\*|++
Action2=file|delete|%PROFILE%\.wine\drive_c\users\*\Temp\*|++
Action3=file|delete|%PROFILE%\.wine\drive_c\users\*\AppData\Local\Temp\*|++
