; Befehlsverlauf von psql (~/.psql_history)
[1]
Name=PostgreSQL: Befehlsverlauf
ShortHelp=Löscht die Befehle, die in psql, der Konsole von PostgreSQL, eingegeben wurden (~/.psql_history). Die Verbindungsdaten (.pgpass, .psqlrc) bleiben.
Parent=80000
AutoActivate=0
UID=1
ID=VXLNX-0011
Indicator1=%PROFILE%\.psql_history
Protect1=file|%PROFILE%|.pgpass;.psqlrc;.pg_service.conf
Action1=file|delete|%PROFILE%\.psql_history|-
