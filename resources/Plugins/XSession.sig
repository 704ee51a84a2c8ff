; Fehlerprotokoll der X-Sitzung (~/.xsession-errors)
[1]
Name=X-Sitzung: Fehlerprotokoll
ShortHelp=Löscht das Fehlerprotokoll der grafischen Sitzung (.xsession-errors und .xsession-errors.old); es nennt Programme und Dateien der Sitzung. Die Datei einer laufenden Sitzung bleibt.
Parent=110000
AutoActivate=0
UID=1
ID=VXLNX-0038
Indicator1=%PROFILE%\.xsession-errors+or+%PROFILE%\.xsession-errors.old
Protect1=file|%PROFILE%|.xsessionrc;.Xresources;.Xdefaults
Action1=file|delete|%PROFILE%\.xsession-errors;.xsession-errors.old|-
