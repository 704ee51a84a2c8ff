#include "filetools/retrim.h"

#include <QCoreApplication>
#include <QFile>

#include <unistd.h>

#include "platform/console_capture.h"
#include "platform/process.h"

namespace vx::filetools {

const QString RetrimStartText = QStringLiteral("RETRIM: START");
const QString RetrimEndText = QStringLiteral("RETRIM: ENDE");
const QString RetrimUnavailableText =
    QStringLiteral("RETRIM erfordert fstrim (util-linux), das hier nicht zu finden ist");
const QString RetrimDoneText = QStringLiteral(
    "Optimierung der Solid State Disk erfolgt, Altlasten-Beseitigung angefordert und genehmigt!");
const QString RetrimRunsText = QStringLiteral("RETRIM wird ausgeführt.");

namespace {

std::vector<std::string> toArgv(const QStringList& list) {
    std::vector<std::string> argv;
    for (const QString& a : list) argv.push_back(QFile::encodeName(a).toStdString());
    return argv;
}

}  // namespace

int RunConsoleCaptured(const QStringList& Argv, const std::function<void(const QString&)>& OnOutput) {
    return vx::platform::runConsoleCaptured(
        toArgv(Argv),
        [&](const std::string& text) {
            if (OnOutput) OnOutput(QString::fromUtf8(text.data(), qsizetype(text.size())));
        },
        [] { QCoreApplication::processEvents(); }, 100);
}

int RunProcess(const QStringList& Argv) {
    return vx::platform::runProcess(toArgv(Argv), vx::platform::ShowState::Hidden);
}

TRetrimSetup DefaultRetrimSetup() {
    TRetrimSetup setup;
    setup.FstrimPath = QFile::decodeName(QByteArray::fromStdString(vx::platform::findTool("fstrim")));
    setup.Elevate = geteuid() != 0;
    return setup;
}

TRetrimRun::TRetrimRun(const QStringList& DriveRoots, TRetrimSetup Setup, TLog Log)
    : drives_(DriveRoots), setup_(std::move(Setup)), log_(std::move(Log)) {}

TRetrimRun::~TRetrimRun() = default;

QStringList TRetrimRun::CommandFor(const QString& DriveRoot) const {
    QString mountPoint = DriveRoot;
    while (mountPoint.size() > 1 && mountPoint.endsWith(QLatin1Char('/'))) mountPoint.chop(1);
    if (!setup_.Elevate) return {setup_.FstrimPath, QStringLiteral("-v"), mountPoint};
    QStringList argv;
    for (const std::string& a : vx::platform::elevationCommand(
             QFile::encodeName(setup_.FstrimPath).toStdString(),
             {"-v", QFile::encodeName(mountPoint).toStdString()}, vx::platform::ShowState::Hidden))
        argv << QFile::decodeName(QByteArray::fromStdString(a));
    return argv;
}

void TRetrimRun::Start() {
    log_(RetrimStartText, 0);
    if (setup_.FstrimPath.isEmpty()) {
        log_(RetrimUnavailableText, 0);
        log_(RetrimEndText, 0);
        done_ = true;
        return;
    }
    startNext();
}

void TRetrimRun::startNext() {
    while (next_ < drives_.size()) {
        current_ = drives_.at(next_++);
        output_.clear();
        tool_ = std::make_unique<vx::platform::CapturedProcess>();
        std::string error;
        if (tool_->start(toArgv(CommandFor(current_)), &error)) return;
        ++failures_;
        log_(QStringLiteral("RETRIM für %1 konnte nicht gestartet werden: %2")
                 .arg(current_, QString::fromLocal8Bit(error.c_str())),
             2);
        tool_.reset();
    }
    finish();
}

void TRetrimRun::finish() {
    tool_.reset();
    if (failures_ == 0 && !drives_.isEmpty()) {
        log_(RetrimDoneText, 0);
        log_(RetrimRunsText, 0);
    }
    log_(RetrimEndText, 0);
    done_ = true;
}

bool TRetrimRun::Step(int WaitMs) {
    if (done_) return true;
    if (!tool_) return false;  // not started
    if (!tool_->poll(WaitMs, [this](const std::string& text) { output_ += text; })) return false;
    const int status = tool_->exitStatus();
    const QString text = QString::fromUtf8(output_.data(), qsizetype(output_.size())).trimmed();
    if (status == 0) {
        if (!text.isEmpty()) log_(text, 0);
    } else {
        ++failures_;
        log_(QStringLiteral("RETRIM für %1 fehlgeschlagen (Exitstatus %2): %3")
                 .arg(current_, QString::number(status), text),
             2);
    }
    tool_.reset();
    startNext();
    return done_;
}

void TRetrimRun::RunCaptured(const std::function<void()>& Pump) {
    Start();
    while (!Step(100))
        if (Pump) Pump();
}

}  // namespace vx::filetools
