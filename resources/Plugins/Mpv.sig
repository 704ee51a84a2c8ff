; mpv: gemerkte Wiedergabepositionen (watch_later)
[1]
Name=mpv: Gemerkte Wiedergabepositionen
ShortHelp=Löscht die Wiedergabepositionen, die mpv sich beim Beenden mit Weiterspielen später merkt (watch_later). Sie verraten, welche Dateien gespielt wurden. Einstellungen und Skripte bleiben.
Parent=40000
AutoActivate=1
UID=1
ID=VXLNX-0026
Indicator1=%CONFIG%\mpv\watch_later+or+%STATE%\mpv\watch_later
Protect1=file|%CONFIG%\mpv|*.conf
Protect2=path|%CONFIG%\mpv\scripts
Action1=path|deletepath|%CONFIG%\mpv\watch_later
Action2=path|deletepath|%STATE%\mpv\watch_later
