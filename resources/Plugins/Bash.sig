; Befehlsverlauf der Bash (~/.bash_history)
[1]
Name=Bash: Befehlsverlauf
ShortHelp=Löscht die Liste der Befehle, die in der Bash eingegeben wurden (~/.bash_history). Die Einstellungen der Shell (.bashrc, .profile) bleiben.
Parent=80000
AutoActivate=0
UID=1
ID=VXLNX-0004
Indicator1=%PROFILE%\.bash_history
Protect1=file|%PROFILE%|.bashrc;.bash_profile;.bash_logout;.profile
Action1=file|delete|%PROFILE%\.bash_history|-
