; Rotierte Protokolle in /var/log (*.gz, *.1), nur mit Administratorrechten
[1]
Name=Systemprotokolle: Rotierte ältere Dateien
ShortHelp=Löscht die älteren, rotierten Protokolldateien in /var/log und seinen Unterordnern (*.gz, *.1). Die laufenden Protokolle und das Systemjournal bleiben. Nur mit Administratorrechten.
Parent=10000
AutoActivate=0
AdminRequired=1
UID=1
ID=VXLNX-0049
Indicator1=%SYSLOG%
Protect1=path|%SYSLOG%\journal
Protect2=path|%SYSLOG%\private
Action1=file|delete|%SYSLOG%\*.gz;*.1|++
