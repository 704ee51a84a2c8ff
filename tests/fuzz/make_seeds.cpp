// Writes the seed corpora of the harnesses with the suite's own writers, into the folder given
// (tests/fuzz/corpus): small, valid inputs that a fuzzing run then varies.
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <atomic>
#include <cstdio>
#include <vector>

#include "base/profile_ini_file.h"
#include "base/quarantine_store.h"
#include "base/task_types.h"
#include "tasks/task_files.h"
#include "tasks/tavo_alarms.h"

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
    return 0;
}
