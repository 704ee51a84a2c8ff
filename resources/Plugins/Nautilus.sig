; Nautilus: gespeicherte Sitzungen und Ordnerdaten älterer Versionen (~/.nautilus)
[1]
Name=Nautilus: Verlauf
ShortHelp=Löscht die gespeicherten Sitzungen und die Daten besuchter Ordner, die ältere Versionen des Dateimanagers Nautilus in ~/.nautilus ablegen. Lesezeichen und Einstellungen bleiben.
Parent=110000
AutoActivate=0
UID=1
ID=VXLNX-0041
Indicator1=%PROFILE%\.nautilus
Protect1=file|%CONFIG%\gtk-3.0|bookmarks
Action1=file|delete|%PROFILE%\.nautilus\saved-session-*|-
Action2=file|delete|%PROFILE%\.nautilus\metafiles\*.xml|-
