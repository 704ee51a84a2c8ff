; Befehlsverlauf der MySQL- und MariaDB-Konsole (~/.mysql_history, ~/.mariadb_history)
[1]
Name=MySQL/MariaDB: Befehlsverlauf
ShortHelp=Löscht die Befehle, die in der Konsole von MySQL oder MariaDB eingegeben wurden. Die Verbindungsdaten (.my.cnf) bleiben.
Parent=80000
AutoActivate=0
UID=1
ID=VXLNX-0010
Indicator1=%PROFILE%\.mysql_history+or+%PROFILE%\.mariadb_history
Protect1=file|%PROFILE%|.my.cnf;.mylogin.cnf
Action1=file|delete|%PROFILE%\.mysql_history;.mariadb_history|-
