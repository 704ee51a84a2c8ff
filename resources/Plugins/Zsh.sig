; Befehlsverlauf der Z-Shell (~/.zsh_history, ~/.zhistory, ~/.histfile)
[1]
Name=Zsh: Befehlsverlauf
ShortHelp=Löscht die Liste der Befehle, die in der Z-Shell eingegeben wurden (~/.zsh_history, ~/.zhistory oder ~/.histfile, je nach Einstellung). Die Einstellungen (.zshrc und die anderen Startdateien) bleiben.
Parent=80000
AutoActivate=0
UID=1
ID=VXLNX-0005
Indicator1=%PROFILE%\.zsh_history+or+%PROFILE%\.zhistory+or+%PROFILE%\.histfile
Protect1=file|%PROFILE%|.zshrc;.zshenv;.zprofile;.zlogin;.zlogout
Action1=file|delete|%PROFILE%\.zsh_history;.zhistory;.histfile|-
