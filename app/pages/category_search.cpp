#include "app/pages/category_search.h"

#include <QLocale>

namespace vx::app {

const std::vector<TSearchEntry>& SearchDictionary() {
    static const std::vector<TSearchEntry> entries = {
        {"acGotoExplorer", "explorer,dateimanager,datei löschen,datei suchen"},
        {"acGotoOnlineTraces",
         "online,browser,browserspuren,onlinespuren,online-spuren,opera,edge,firefox,google,chrome,"
         "DNS,Cache,zwischenspeicher,cookie,verlauf,surfen,surf-spuren,web,internet"},
        {"acGotoSystemError",
         "registry,fehler,reparieren,scannen,error,doktor,heilen,analyse,absturz,scanner"},
        {"acGotoPlugins", "plug,plugin,plug-in,anwendung,papierkorb,recycler"},
        {"acGotoDrives",
         "festplatte,festplatte löschen,laufwerk,volume,hartnäckig,partition,ssd,solid,state,disk,"
         "drive,trim,retrim,speicherkarte,datenträger,usb-stick,usb,externe,speicher,"
         "speichermedium,cluster,freier,leer,freispeicher,dateinamen,namen,boot,boot cd,"
         "auslagerung,blockiert,gesperrt,zugriff verweigert,altlasten,analyse,"},
        {"acGotoDirectories", "Verzeichnis,Ordner,maske,temp,temporär"},
        {"acGotoDuplicateFinder", "duplikat,duplette,doppelt,mehrfach,finder"},
        {"acGotoDriveAnalyse",
         "größe,große,grosse,riesige,platzfresser,treesize,laufwerk,platz,analyse,belegung,"
         "laufwerksbelegung"},
        {"acGotoADSStream", "alternate,data,stream,verborgen,geheim,versteckt,ads,versteckte daten"},
        {"acGotoSecureDeletionZone", "löschen,löschzone,automatisch,abfangen"},
        {"acStartForensicTool", "forensik,bild,foto,photo,miniatur,ansicht,thumb,vorschau"},
        {"acDatentraegerbereinigung", "datenträger,unwichtig,reinigen"},
        {"acEingabeaufforderung", "eingabeaufforderung,cmd,command,prompt,batch"},
        {"acComputerVerwaltung", "verwaltung,ereignisanzeige,logdateien,aufgaben,benutzer"},
        {"acGeraetemanager", "geraete,geräte,hardware,peripherie"},
        {"acComputerSchutz", "schattenkopie,wiederherstellung,backup,recovery,peripherie,schutz"},
        {"acSchrittaufzeichnung", "rekorder,rekord,fehlersuche,aufzeichnen,problem"},
        {"acDatentraegerverwaltung", "partitiionen,festplatten,gbt,mbr,volume"},
        {"acSpeicherdiagnose", "speicher,ram,fehler,memory,diagnose"},
        {"acSysteminformation", "information,system,windows,version,hardware,grafikkarte,cpu"},
        {"acEnergieoptionen",
         "energie,herunterfahren,energiesparplan,ausschalten,netzschalter,verbrauch"},
        {"acDienste", "dienst,service,manager"},
        {"acSnippingTool", "snipping tool,bildschirm,screenshot,foto"},
        {"acFirewall", "firewall,netzwerk,sicherheit,zugriff,internet,web"},
        {"acProgrammeEntfernen", "deinstallieren,installieren,entfernen,löschen,uninstall"},
        {"acRegistryEditor", "registry,registry editor,regedit,hkey"},
        {"acNotepad", "notepad,text,editor,schreiben"},
        {"acSystemwiederherstellung",
         "recovery,sicherung,wiederherstellen,wiederherstellung,system,restore,restorepoint"},
        {"acRemotehilfe", "remote,hilfe,support,fernbedienung,unterstützung,remote desktop"},
    };
    return entries;
}

int TCategorySearch::GetNextCategoryMatch() const {
    const int next = FLastMatchedCategoryEntryIndex + 1;
    if (FLastMatchedCategoryEntryIndex >= 0 && next < int(SearchDictionary().size())) return next;
    return 0;
}

bool TCategorySearch::pass(int From, const QString& Text, const TCategoryLayout& Layout,
                           const CaptionOf& Caption, TCategoryMatch& Match) {
    const auto& dictionary = SearchDictionary();
    for (int entry = From; entry < int(dictionary.size()); ++entry) {
        if (!dictionary[size_t(entry)].Keywords.contains(Text, Qt::CaseInsensitive)) continue;
        const QString wanted = Caption(dictionary[size_t(entry)].Action);
        if (wanted.isEmpty()) continue;
        for (int c = 0; c < Layout.size(); ++c)
            for (int i = 0; i < Layout[c].Items.size(); ++i)
                if (Caption(Layout[c].Items[i]) == wanted) {
                    Match = {entry, c, i};
                    FLastMatchedCategoryEntryIndex = entry;
                    return true;
                }
    }
    return false;
}

bool TCategorySearch::Search(const QString& Text, bool FindNext, const TCategoryLayout& Layout,
                             const CaptionOf& Caption, TCategoryMatch& Match) {
    const QString text = QLocale().toLower(Text);
    if (text.isEmpty()) return false;
    const int start = FindNext ? GetNextCategoryMatch() : 0;
    if (pass(start, text, Layout, Caption, Match)) return true;
    FLastMatchedCategoryEntryIndex = -1;
    if (pass(GetNextCategoryMatch(), text, Layout, Caption, Match)) return true;
    FLastMatchedCategoryEntryIndex = -1;
    return false;
}

}  // namespace vx::app
