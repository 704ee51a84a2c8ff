; APT: heruntergeladene Pakete (apt-get clean), nur mit Administratorrechten
[1]
Name=APT: Heruntergeladene Pakete
ShortHelp=Entfernt die Pakete, die die Paketverwaltung für Installationen und Aktualisierungen heruntergeladen hat (apt-get clean). Installierte Programme bleiben. Nur mit Administratorrechten.
Parent=10000
AutoActivate=0
AdminRequired=1
UID=1
ID=VXLNX-0047
Indicator1=c:\usr\bin\apt-get
Action1=proc|createandwait|apt-get clean
