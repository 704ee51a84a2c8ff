; Befehlsverlauf der SQLite-Konsole (~/.sqlite_history)
[1]
Name=SQLite: Befehlsverlauf
ShortHelp=Löscht die Befehle, die in der SQLite-Konsole sqlite3 eingegeben wurden (~/.sqlite_history). Datenbanken und .sqliterc bleiben.
Parent=80000
AutoActivate=0
UID=1
ID=VXLNX-0009
Indicator1=%PROFILE%\.sqlite_history
Protect1=file|%PROFILE%|.sqliterc;*.db;*.sqlite3
Action1=file|delete|%PROFILE%\.sqlite_history|-
