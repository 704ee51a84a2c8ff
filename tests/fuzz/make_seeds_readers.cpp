// Seeds of the readers of files a user, another program or a download hands the suite, written
// with the suite's own writers where it has one. Files that other programs write (desktop entries,
// a browser's prefs.js, plug-in files) are copied into the corpus from real ones instead.
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <fstream>

#include "base/ex_registry.h"
#include "base/registry.h"
#include "cleaning/tree_profile.h"
#include "filetools/space_maker.h"
#include "platform/restore_points.h"
#include "regscan/reg_backup.h"
#include "tests/fuzz/make_seeds.h"
#include "tests/support/ese_file.h"

namespace {

using namespace vx;

void writeText(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

QByteArray utf16(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

}  // namespace

void WriteReaderSeeds(const SeedPath& seed) {
    // A registry of its own, so the exports and the restore point show only what is put here.
    const QString registry = QDir::tempPath() + "/vx-seed-registry";
    QDir(registry).removeRecursively();
    QDir().mkpath(registry);
    qputenv("VELLUMTREX_REGISTRY_DIR", QFile::encodeName(registry));
    {
        base::TRegistry store;
        store.SetRootKey(base::HKEY_CURRENT_USER);
        store.OpenKey(QStringLiteral("Software\\Vellumtrex\\Saat"), true);
        store.WriteString(QStringLiteral("Pfad"), QStringLiteral("/home/a/Dokumente/Brief \"alt\".odt"));
        store.WriteInteger(QStringLiteral("Zahl"), 26);
        base::TExRegistry out;
        out.SetRoot(base::HKEY_CURRENT_USER);
        out.OpenKey(QStringLiteral("Software\\Vellumtrex"), false);
        out.ExportKey(seed("reg_text_import", "own"));
    }
    writeText(seed("reg_text_import", "wine"),
              utf16(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                   "[HKEY_CURRENT_USER\\Software\\Wine\\Fonts]\r\n"
                                   "\"Qword\"=hex(b):01,02,03,04,05,06,07,08\r\n"
                                   "\"Device\"=hex(ffff0012):0a,0b\r\n"
                                   "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
                                   "\"Lines\"=\"eins\\nzwei\"\r\n@=\"Standard\"\r\n\r\n"
                                   "[-HKEY_CURRENT_USER\\Software\\Wine\\Alt]\r\n")));
    writeText(seed("reg_text_import", "regedit4"),
              "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Alt]\r\n\"L\xF6schen\"=\"Gr\xFC\xDF\x65\"\r\n"
              "\"Pfad\"=hex(2):25,54,45,4d,50,25,5c,e4,00\r\n\"Wert\"=-\r\n");

    {
        regscan::TRegBackup backup;
        backup.Reset();
        QDomElement element = backup.AddElement(QStringLiteral("Ungültiger Pfad"), QStringLiteral("Programmpfade"),
                                                QStringLiteral("Datei fehlt"), regscan::BackupTimeText(), false);
        backup.AddKeyItem(element, QStringLiteral("HKEY_CURRENT_USER\\Software\\Alt"), false);
        const QByteArray data("/\0o\0p\0t\0\0\0", 10);
        backup.AddValueItem(element, QStringLiteral("HKEY_CURRENT_USER\\Software\\Alt"), QStringLiteral("Pfad"),
                            false, true, 1, data);
        backup.AddValueItem(element, QStringLiteral("HKEY_CURRENT_USER\\Software\\Alt"), QStringLiteral("Weg"),
                            false, false, 0, {});
        backup.Save(seed("reg_backup", "two"));
    }

    {
        // A real point of the store above, then its note as the next point reads it.
        platform::RestorePointRequest begin;
        begin.description = "Systemfehler beheben";
        platform::RestorePointStatus status;
        if (platform::setRestorePoint(begin, status) && !status.folders.empty()) {
            QFile::copy(QString::fromStdString(status.folders.front()) + "/RestorePoint.ini",
                        seed("restore_point_note", "begun"));
            platform::RestorePointRequest end;
            end.eventType = platform::kEndSystemChange;
            end.sequenceNumber = status.sequenceNumber;
            platform::setRestorePoint(end, status);
            QFile::copy(QString::fromStdString(status.folders.empty() ? std::string() : status.folders.front()) +
                            "/RestorePoint.ini",
                        seed("restore_point_note", "complete"));
        }
    }
    QDir(registry).removeRecursively();

    filetools::SaveRoomMakerList(seed("room_maker_list", "rows"),
                                 {{QStringLiteral("/var/tmp"), QStringLiteral("aggressiv")},
                                  {QStringLiteral("/home/a/Fotos=alt; neu"), QStringLiteral("moderat")},
                                  {QStringLiteral("/home/a/Ärger"), QStringLiteral("normal")}});

    {
        cleaning::TPluginTree tree;
        cleaning::TPluginNode* system = tree.AddRoot(QStringLiteral("System"), 3, cleaning::pcSystem);
        for (const char* name : {"Temporäre Dateien", "Miniaturansichten"}) {
            auto* action = new cleaning::TActionInfo;
            action->ActionName = QString::fromUtf8(name);
            cleaning::TPluginNode* node =
                tree.AddChild(system, action->ActionName, cleaning::DefaultPluginImage, {true, 0, action});
            node->StateIndex = cleaning::StateChecked;
        }
        // The first line of a harness input names the plug-ins of its tree.
        const QString file = seed("tree_profile", "two");
        cleaning::SaveTreeProfile(tree, file, QStringLiteral("Standard"));
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        const QByteArray profile = in.readAll();
        in.close();
        writeText(file, "Temporäre Dateien|Miniaturansichten\n" + profile);
    }

    using namespace vxtest::ese;
    const std::vector<WebContainer> containers = {
        {1, "Content", "/home/a/.cache/web/Content/", {"https://a.example/1", "https://b.example/2"}},
        {2, "History", "/home/a/.cache/web/History/", {"Visited: a@https://a.example/"}}};
    std::ofstream(seed("ese_file", "plain").toStdString(), std::ios::binary) << WebCache(containers);
    std::ofstream(seed("ese_file", "browser").toStdString(), std::ios::binary)
        << WebCache(containers, BrowserLayout());
}
