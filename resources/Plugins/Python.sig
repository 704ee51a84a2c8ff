; Befehlsverlauf der interaktiven Python-Konsole (~/.python_history)
[1]
Name=Python: Befehlsverlauf
ShortHelp=Löscht die Eingaben der interaktiven Python-Konsole (~/.python_history). Installierte Module und Einstellungen bleiben.
Parent=80000
AutoActivate=0
UID=1
ID=VXLNX-0008
Indicator1=%PROFILE%\.python_history
Protect1=path|%PROFILE%\.local\lib
Action1=file|delete|%PROFILE%\.python_history|-
