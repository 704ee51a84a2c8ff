; Vim und Neovim: Verlauf, Marken und Auslagerungsdateien
[1]
Name=Vim: Verlauf und Marken (.viminfo)
ShortHelp=Löscht die .viminfo von Vim: Befehls- und Suchverlauf, Register, Marken und die zuletzt bearbeiteten Dateien. Die Einstellungen (.vimrc, ~/.vim) bleiben.
Parent=100000
AutoActivate=1
UID=1
ID=VXLNX-0017
Indicator1=%PROFILE%\.viminfo+or+%STATE%\vim\viminfo
Protect1=file|%PROFILE%|.vimrc;.gvimrc
Protect2=path|%PROFILE%\.vim\pack
Action1=file|delete|%PROFILE%\.viminfo|-
Action2=file|delete|%STATE%\vim\viminfo|-
[2]
Name=Neovim: Verlauf und Marken (ShaDa)
ShortHelp=Löscht die ShaDa-Dateien von Neovim: Befehls- und Suchverlauf, Register, Marken und die zuletzt bearbeiteten Dateien. Die Einstellungen (init.vim, init.lua) bleiben.
Parent=100000
AutoActivate=1
UID=1
ID=VXLNX-0018
Indicator1=%STATE%\nvim\shada+or+%APPDATA%\nvim\shada
Protect1=path|%CONFIG%\nvim
Action1=file|delete|%STATE%\nvim\shada\*.shada|-
Action2=file|delete|%APPDATA%\nvim\shada\*.shada|-
[3]
Name=Vim: Auslagerungsdateien
ShortHelp=Löscht die Auslagerungsdateien (.swp) in den Auslagerungsordnern von Vim und Neovim. Dateien einer noch laufenden Sitzung bleiben. Achtung: aus der Auslagerungsdatei einer abgestürzten Sitzung lassen sich ungesicherte Änderungen wiederherstellen; danach nicht mehr.
Parent=100000
AutoActivate=0
UID=1
ID=VXLNX-0019
Indicator1=%PROFILE%\.vim\swap+or+%STATE%\vim\swap+or+%STATE%\nvim\swap
Protect1=file|%PROFILE%|.vimrc
Protect2=path|%CONFIG%\nvim
Action1=file|delete|%PROFILE%\.vim\swap\*.swp;*.swo;*.swn|-
Action2=file|delete|%STATE%\vim\swap\*.swp;*.swo;*.swn|-
Action3=file|delete|%STATE%\nvim\swap\*.swp;*.swo;*.swn|-
