; GIMP: temporäre Dateien
[1]
Name=GIMP: Temporäre Dateien
ShortHelp=Löscht die temporären Dateien und Auslagerungsdateien von GIMP. Dateien, die ein laufendes GIMP gerade nutzt, bleiben; Einstellungen, Pinsel und Skripte bleiben.
Parent=40000
AutoActivate=1
UID=1
ID=VXLNX-0029
Indicator1=%CONFIG%\GIMP\2.10\tmp+or+%PROFILE%\.gimp-2.8\tmp
Protect1=file|%CONFIG%\GIMP\2.10|gimprc;sessionrc;*rc
Action1=path|deletepath|%CONFIG%\GIMP\2.10\tmp
Action2=path|deletepath|%PROFILE%\.gimp-2.8\tmp
