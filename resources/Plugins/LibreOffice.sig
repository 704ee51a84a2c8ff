; LibreOffice: Liste der zuletzt geöffneten Dokumente und Sicherungskopien
[1]
Name=LibreOffice: Zuletzt geöffnete Dokumente
ShortHelp=Entfernt die Liste der zuletzt geöffneten Dokumente (mit ihren Vorschaubildern) aus registrymodifications.xcu. Alle anderen Einstellungen dieser Datei bleiben Zeichen für Zeichen erhalten.
Parent=100000
AutoActivate=1
UID=1
ID=VXLNX-0021
Indicator1=%CONFIG%\libreoffice\4\user\registrymodifications.xcu
Protect1=path|%CONFIG%\libreoffice\4\user\config
Protect2=path|%CONFIG%\libreoffice\4\user\basic
Action1=ini|dellines|%CONFIG%\libreoffice\4\user\registrymodifications.xcu|HistoryInfo\['PickList'\]
[2]
Name=LibreOffice: Sicherungskopien und temporäre Dateien
ShortHelp=Löscht die Sicherungskopien und temporären Dateien im Benutzerprofil von LibreOffice. Achtung: nach einem Absturz stellt LibreOffice Dokumente aus diesen Sicherungskopien wieder her; danach nicht mehr. Dateien, die LibreOffice gerade geöffnet hat, bleiben.
Parent=100000
AutoActivate=0
UID=1
ID=VXLNX-0022
Indicator1=%CONFIG%\libreoffice\4\user\backup+or+%CONFIG%\libreoffice\4\user\temp
Protect1=path|%CONFIG%\libreoffice\4\user\config
Protect2=file|%CONFIG%\libreoffice\4\user|registrymodifications.xcu
Action1=path|deletepath|%CONFIG%\libreoffice\4\user\backup
Action2=path|deletepath|%CONFIG%\libreoffice\4\user\temp
