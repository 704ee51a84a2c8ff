; Kate: zuletzt geöffnete Dokumente (Abschnitt [Recent Files] in katerc oder katestaterc)
[1]
Name=Kate: Zuletzt geöffnete Dokumente
ShortHelp=Entfernt die Liste der zuletzt geöffneten Dokumente aus den Einstellungen von Kate (katerc, in neueren Versionen katestaterc). Alle anderen Einstellungen bleiben Zeichen für Zeichen erhalten.
Parent=100000
AutoActivate=1
UID=1
ID=VXLNX-0023
Indicator1=%CONFIG%\katerc+or+%STATE%\katestaterc
Protect1=path|%APPDATA%\kate\sessions
Action1=ini|dellines|%CONFIG%\katerc|=|Recent Files
Action2=ini|dellines|%STATE%\katestaterc|=|Recent Files
