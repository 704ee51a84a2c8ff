// VXWipezoneHost: the zone decision service as a process of its own, without a window. It reads the
// zones and white lists of the calling user (or of the folder after --data), answers the hook
// library until it is ended (SIGTERM, SIGINT), and writes every record that reaches the log as a
// line to its standard output: kind, size, file, program, separated by tabs. Once it answers it
// prints "# bereit".
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>

#include <cstdio>

#include "base/ipc_qt.h"
#include "base/paths.h"
#include "zones/monitor/zone_query_service.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = write(g_signalPipe[1], &c, 1);
}

QString fieldText(const char16_t (&field)[vx::zones::kZoneTextUnits]) {
    return QString::fromUtf16(field, static_cast<qsizetype>(vx::zones::zoneTextLength(field)));
}

void printRecord(const vx::zones::ZoneQueryRecord& record) {
    const QByteArray line = QStringLiteral("%1\t%2\t%3\t%4\n")
                                .arg(record.RecordType)
                                .arg(record.FileSize)
                                .arg(fieldText(record.FileName), fieldText(record.ProgramName))
                                .toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    vx::base::InstallIpcMessagePump();

    QString dataFolder;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--data") && i + 1 < args.size()) {
            dataFolder = args[++i];
        } else {
            std::fprintf(stderr, "Aufruf: VXWipezoneHost [--data <Ordner>]\n");
            return 2;
        }
    }
    if (dataFolder.isEmpty())
        dataFolder = QDir(vx::base::GetAppDataFolder()).filePath(QStringLiteral("VXQuillmark"));

    vx::zones::ZoneQueryService service(vx::zones::ZoneQueryService::Files::InFolder(dataFolder),
                                        printRecord);
    if (!service.LoadLists()) {
        std::fprintf(stderr, "Keine Löschzonen: %s fehlt\n",
                     qPrintable(QDir(dataFolder).filePath(QStringLiteral("VXWipezone.ini"))));
        return 1;
    }
    if (!service.CreateReloadChannel())
        std::fprintf(stderr, "Der Kanal zum Neuladen der Löschzonen fehlt\n");
    if (!service.CreateQueryQueue()) {
        std::fprintf(stderr, "Die Warteschlange %s kann nicht angelegt werden (läuft schon eine "
                             "Überwachung?)\n", vx::zones::kZoneQueueName);
        return 1;
    }
    service.StartThreads();

    if (pipe2(g_signalPipe, O_CLOEXEC) != 0) return 1;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    std::printf("# bereit\n");
    std::fflush(stdout);
    const int result = app.exec();
    service.Close();
    return result;
}
