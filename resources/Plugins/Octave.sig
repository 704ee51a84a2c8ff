; Befehlsverlauf von GNU Octave (~/.octave_hist, $XDG_DATA_HOME/octave/history)
[1]
Name=GNU Octave: Befehlsverlauf
ShortHelp=Löscht die Befehle, die in GNU Octave eingegeben wurden. Skripte und Einstellungen (.octaverc) bleiben.
Parent=80000
AutoActivate=0
UID=1
ID=VXLNX-0013
Indicator1=%PROFILE%\.octave_hist+or+%APPDATA%\octave\history
Protect1=file|%PROFILE%|.octaverc;*.m
Action1=file|delete|%PROFILE%\.octave_hist|-
Action2=file|delete|%APPDATA%\octave\history|-
