; Temporäre Dateien im temporären Ordner des Benutzers ($TMPDIR oder /tmp)
[1]
Name=Temporäre Dateien
ShortHelp=Löscht die temporären Dateien (*.tmp) im temporären Ordner und seinen Unterordnern. Die Ordner der Systemdienste, Sitzungen und Anmeldungen bleiben unberührt.
Parent=10000
AutoActivate=1
UID=1
ID=VXLNX-0001
Indicator1=%TEMP%
Protect1=path|%TEMP%\systemd-private-*
Protect2=path|%TEMP%\snap-private-tmp
Protect3=path|%TEMP%\ssh-*
Protect4=path|%TEMP%\tmux-*
Protect5=path|%TEMP%\.X11-unix
Protect6=path|%TEMP%\.ICE-unix
Protect7=path|%TEMP%\.XIM-unix
Protect8=path|%TEMP%\.font-unix
Protect9=file|%TEMP%|*.lock
Action1=file|delete|%TEMP%\*.tmp|++
