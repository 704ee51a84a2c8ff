; HexChat: Protokolle und Rückblicke
[1]
Name=HexChat: Protokolle
ShortHelp=Löscht die Gesprächsprotokolle und Rückblicke (scrollback) von HexChat. Server, Einstellungen und Skripte bleiben.
Parent=30000
AutoActivate=0
UID=1
ID=VXLNX-0036
Indicator1=%CONFIG%\hexchat\logs+or+%CONFIG%\hexchat\scrollback
Protect1=file|%CONFIG%\hexchat|*.conf
Protect2=path|%CONFIG%\hexchat\addons
Action1=path|deletepath|%CONFIG%\hexchat\logs
Action2=path|deletepath|%CONFIG%\hexchat\scrollback
