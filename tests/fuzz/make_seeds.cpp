// Writes the seed corpora of the harnesses with the suite's own writers, into the folder given
// (tests/fuzz/corpus): small, valid inputs that a fuzzing run then varies.
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <atomic>
#include <cstdio>
#include <vector>

#include <minizip/zip.h>

#include <cstring>

#include "app/frame/task_queue.h"
#include "app/pages/category_layout.h"
#include "app/zones_model.h"
#include "base/profile_ini_file.h"
#include "base/quarantine_store.h"
#include "base/task_types.h"
#include "tasks/task_files.h"
#include "tasks/tavo_alarms.h"
#include "tests/fuzz/make_seeds.h"
#include "zones/zone_query_record.h"

using namespace vx;

namespace {

QString corpus;

QString seed(const QString& harness, const QString& name) {
    QDir().mkpath(corpus + "/" + harness);
    return corpus + "/" + harness + "/" + name;
}

base::TShredderTask task(const QString& uid, const QString& command, base::TTaskFrequency when) {
    base::TShredderTask t{};
    t.Aktiv = 1;
    t.Auftrag = base::taShredder;
    t.Ausfuehrungszeit = 46000.5;
    t.Zeitplan = when;
    t.SetBeschreibung(QStringLiteral("Freispeicher täglich"));
    t.SetKommando(command);
    t.SetUID(uid);
    return t;
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

// A "$I" file as the system writes it: version, size, deletion time, then the path (version 2
// with its length in front).
QByteArray vistaIndex(qint64 version, const QString& path) {
    QByteArray bytes;
    auto put64 = [&](qint64 v) { bytes.append(reinterpret_cast<const char*>(&v), 8); };
    put64(version);
    put64(4096);
    put64(133000000000000000LL);
    if (version == 2) {
        const qint32 units = qint32(path.size() + 1);
        bytes.append(reinterpret_cast<const char*>(&units), 4);
    }
    bytes.append(reinterpret_cast<const char*>(path.utf16()), path.size() * 2);
    bytes.append(2, '\0');
    if (version == 1) bytes.append(520 - path.size() * 2 - 2, '\0');
    return bytes;
}

vx::zones::ZoneQueryRecord zoneRecord(int32_t kind, const char* program, const char* file) {
    vx::zones::ZoneQueryRecord r{};
    r.RecordType = kind;
    r.FileSize = 1;
    vx::zones::putZoneText(r.ProgramName, program, std::strlen(program), true);
    vx::zones::putZoneText(r.FileName, file, std::strlen(file), true);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "make_seeds <corpus folder>\n");
        return 2;
    }
    corpus = QString::fromLocal8Bit(argv[1]);

    tasks::SaveTaskList(seed("task_list", "one"), {task("A", "Freispeicher | /", base::tfDaily)});
    tasks::SaveTaskList(seed("task_list", "two"),
                        {task("A", "Verzeichnis | /home/a|*.tmp|REC", base::tfWeekly),
                         task("B", "\"Online\",Plugins", base::tfOneShot)});

    {
        tasks::TTavoAlarms alarms;
        alarms.Add(QStringLiteral("A"), 46000.25, tasks::tkOneShot, true);
        alarms.Add(QStringLiteral("Aufgabe B"), 46001.0, tasks::tkEachMinute, false);
        QFile file(seed("alarm_stream", "two"));
        file.open(QIODevice::WriteOnly);
        alarms.SaveCollectionToStream(file);
    }

    {
        base::TProfileIniFile ini(seed("ini_file", "settings"));
        ini.BeginUpdate();
        ini.WriteString("General", "RoundsFile", "3");
        ini.WriteString("Settings", "Method", "0x65");
        ini.WriteString("SecureDeletionZone", "Zone1", "/home/a/Geheim");
        ini.WriteDateTime("Access", "Last", 46000.5);
        ini.EndUpdate();
    }

    {
        const QString sources = QDir::tempPath() + "/vx-seed-sources";
        QDir().mkpath(sources);
        QStringList files;
        for (const char* name : {"a.jpg", "Ärger mit Leerzeichen.txt"}) {
            QFile f(sources + "/" + name);
            f.open(QIODevice::WriteOnly);
            f.write("x");
            files << f.fileName();
        }
        const QString root = QDir::tempPath() + "/vx-seed-quarantine";
        QDir().mkpath(root);
        std::atomic<bool> cancel{false};
        const QString session = base::WriteQuarantineSession(files, root, cancel);
        QFile::copy(session + "Overview.xml", seed("quarantine_index", "two"));
        QDir(root).removeRecursively();
        QDir(sources).removeRecursively();
    }

    {
        QFile file(seed("dpkg_status", "two"));
        file.open(QIODevice::WriteOnly);
        file.write("Package: vellumtrex\nStatus: install ok installed\nArchitecture: amd64\n"
                   "Version: 8.0.0\nDescription: Beispiel\n ein zweite Zeile\n\n"
                   "Package: libalt\nStatus: deinstall ok config-files\nArchitecture: i386\n"
                   "Version: 1:2.3-4\n");
    }
    writeBytes(seed("category_file", "default"),
               app::WriteCategoryStream(app::DefaultCategoryLayout()));
    {
        app::TCategoryLayout layout = app::DefaultCategoryLayout();
        layout.first().Collapsed = true;
        layout.first().Items.clear();
        writeBytes(seed("category_file", "changed"), app::WriteCategoryStream(layout));
    }

    {
        const QString folder = corpus + "/zone_file";
        QDir().mkpath(folder);
        app::TZoneList zones;
        zones.SetFiles(folder + "/zones", folder + "/files", folder + "/apps");
        zones.AddZone(QStringLiteral("Geheim"), QStringLiteral("/home/a/Geheim"), QStringLiteral("*.*"), 27);
        zones.AddZone(QStringLiteral("Bilder"), QStringLiteral("/home/a/Bilder"), QStringLiteral("*.jpg"), 3);
        zones.AddFileException(QStringLiteral("*.keep"));
        zones.AddAppException(QString(), QStringLiteral("/usr/bin/cp"));
        zones.Save(folder + "/zones");
    }

    writeBytes(seed("recycle_bin", "vista1"), vistaIndex(1, QStringLiteral("C:\\Daten\\Brief.doc")));
    writeBytes(seed("recycle_bin", "vista2"), vistaIndex(2, QStringLiteral("C:\\Daten\\Ärger.txt")));
    writeBytes(seed("recycle_bin", "trashinfo"),
               "[Trash Info]\nPath=/home/a/Dokumente/Brief%20alt.odt\nDeletionDate=2024-05-01T14:03:07\n");

    writeBytes(seed("update_control", "control"),
               "[Update]\nVersion=8.1.0.0\nArchive=https://example.org/update.zip\n"
               "Signature=https://example.org/update.sig\n");
    {
        const QString file = seed("update_control", "archive");
        zipFile zip = zipOpen64(QFile::encodeName(file).constData(), APPEND_STATUS_CREATE);
        zip_fileinfo info{};
        const QByteArray content("#!/bin/sh\n");
        zipOpenNewFileInZip(zip, "Quillmark", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6);
        zipWriteInFileInZip(zip, content.constData(), unsigned(content.size()));
        zipCloseFileInZip(zip);
        zipOpenNewFileInZip(zip, "Themes/", &info, nullptr, 0, nullptr, 0, nullptr, 0, 0);
        zipCloseFileInZip(zip);
        zipClose(zip, nullptr);
    }

    tasks::WriteTaskFile(seed("task_file", "one"), task("A", "Freispeicher | /", base::tfOneShot));
    tasks::WriteTaskFile(seed("task_file", "two"),
                         task("B", "\"Verzeichnis | /home/a|*.tmp|REC\",Online,Systemfehler | p.ini",
                              base::tfWeekly));

    for (const auto& [name, r] :
         {std::pair{"query", zoneRecord(vx::zones::zrkQuery, "/usr/bin/rm", "/home/a/Geheim/x.doc")},
          std::pair{"watch", zoneRecord(vx::zones::zrkWatchNotice, "/usr/bin/rm", "")},
          std::pair{"deleted", zoneRecord(vx::zones::zrkDeletedNotice, "/usr/bin/rm", "/home/a/Geheim/y.doc")}})
        writeBytes(seed("zone_query", name), QByteArray(reinterpret_cast<const char*>(&r), sizeof r));

    {
        // The restart file as the main program writes it, from its own queue.
        const QString run = QDir::tempPath() + "/vx-seed-run";
        QDir().mkpath(run);
        QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
        app::TTaskQueue queue;
        queue.Push(task("A", "Freispeicher | /", base::tfOneShot));
        queue.Push(task("B", "Clustertips | /,Dateinamen | /", base::tfDaily));
        queue.SaveToFile();
        QFile::copy(QString::fromStdString(app::TTaskQueue::FilePath()), seed("task_record", "two"));
        QDir(run).removeRecursively();
    }
    WriteReaderSeeds(seed);
    return 0;
}
