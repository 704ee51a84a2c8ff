; GNOME: Befehlsverlauf (Alt+F2) und Nutzung der Programme
[1]
Name=GNOME: Befehlsverlauf (Alt+F2)
ShortHelp=Leert die Liste der Befehle, die im Befehlsfenster von GNOME (Alt+F2) eingegeben wurden, und den Verlauf der Entwicklerkonsole. Andere Einstellungen bleiben.
Parent=110000
AutoActivate=0
UID=1
ID=VXLNX-0039
Indicator1=%APPDATA%\gnome-shell
Protect1=path|%APPDATA%\gnome-shell\extensions
Action1=proc|createandwait|gsettings reset org.gnome.shell command-history
Action2=proc|createandwait|gsettings reset org.gnome.shell looking-glass-history
[2]
Name=GNOME: Häufig benutzte Programme
ShortHelp=Löscht die Liste, mit der GNOME die Programme nach Häufigkeit der Nutzung ordnet und in der Suche vorschlägt. Erweiterungen und Einstellungen bleiben.
Parent=110000
AutoActivate=0
UID=1
ID=VXLNX-0040
Indicator1=%APPDATA%\gnome-shell\application_state
Protect1=path|%APPDATA%\gnome-shell\extensions
Action1=file|delete|%APPDATA%\gnome-shell\application_state|-
