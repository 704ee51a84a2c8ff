; Zwischenspeicher verbreiteter Desktop-Programme in $XDG_CACHE_HOME (nie der ganze Ordner)
[1]
Name=Zwischenspeicher von Programmen
ShortHelp=Löscht die Zwischenspeicher, die Schriften, Grafiktreiber, Multimedia, Eingabemethoden, Suche und Softwareverwaltung des Desktops anlegen (einzelne Ordner in ~/.cache, nie der ganze Ordner). Die Programme legen sie bei Bedarf neu an.
Parent=110000
AutoActivate=1
UID=1
ID=VXLNX-0044
Indicator1=%CACHE%\fontconfig+or+%CACHE%\mesa_shader_cache+or+%CACHE%\gstreamer-1.0+or+%CACHE%\ibus+or+%CACHE%\tracker3+or+%CACHE%\gnome-software+or+%CACHE%\babl+or+%CACHE%\gegl-0.4
Protect1=path|%CACHE%\thumbnails
Protect2=path|%APPDATA%\VXQuillmark
Action1=path|deletepath|%CACHE%\fontconfig
Action2=path|deletepath|%CACHE%\mesa_shader_cache
Action3=path|deletepath|%CACHE%\gstreamer-1.0
Action4=path|deletepath|%CACHE%\ibus
Action5=path|deletepath|%CACHE%\tracker3
Action6=path|deletepath|%CACHE%\gnome-software
Action7=path|deletepath|%CACHE%\babl
Action8=path|deletepath|%CACHE%\gegl-0.4
