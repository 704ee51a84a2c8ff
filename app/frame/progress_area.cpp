#include "app/frame/progress_area.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>

#include "app/frame/logbook.h"

namespace vx::app {

namespace {

TProgressArea* g_mainArea = nullptr;

qint64 steadyMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

QString fromUnits(const char16_t* text) {
    return text ? QString::fromUtf16(text) : QString();
}

}  // namespace

TProgressArea::TProgressArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlProgress"));
    TickCount = steadyMs;
    ProcessPendingMessages = [] { vx::app::ProcessPendingMessages(); };

    auto* grid = new QGridLayout(this);
    auto label = [this](const char* name, const QString& text = QString()) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto bar = [this](const char* name) {
        auto* b = new QProgressBar(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setTextVisible(false);
        return b;
    };
    lblAktionProgressHeader = label("lblAktionProgressHeader", QStringLiteral("Aktion"));
    lblOverallProgressHeader = label("lblOverallProgressHeader", QStringLiteral("Gesamt"));
    lblCurrentAktionInfo = label("lblCurrentAktionInfo");
    lblPercentageDone = label("lblPercentageDone");
    lblTimeRemaining = label("lblTimeRemaining");
    lblStopper = label("lblStopper");
    // A path shows as written, never as markup.
    lblCurrentAktionInfo->setTextFormat(Qt::PlainText);
    Progress = bar("Progress");
    progressoverall = bar("progressoverall");
    pbWii = bar("pbWii");
    pbWii->setRange(0, 0);
    btnAbbruch = new QPushButton(QStringLiteral("Abbruch"), this);
    btnAbbruch->setObjectName(QStringLiteral("btnAbbruch"));

    grid->addWidget(lblCurrentAktionInfo, 0, 0, 1, 3);
    grid->addWidget(lblAktionProgressHeader, 1, 0);
    grid->addWidget(Progress, 1, 1);
    grid->addWidget(lblPercentageDone, 1, 2);
    grid->addWidget(lblOverallProgressHeader, 2, 0);
    grid->addWidget(progressoverall, 2, 1);
    grid->addWidget(pbWii, 3, 1);
    grid->addWidget(lblTimeRemaining, 4, 0, 1, 2);
    grid->addWidget(lblStopper, 4, 2);
    grid->addWidget(btnAbbruch, 1, 3, 2, 1);
    ResetProgressControls();
    g_mainArea = this;
}

TProgressArea::~TProgressArea() {
    if (g_mainArea == this) g_mainArea = nullptr;
}

TProgressArea* TProgressArea::Main() { return g_mainArea; }

void TProgressArea::pump() {
    if (!ProcessPendingMessages) return;
    // A job reports many times a second; the window needs its events only every few ms.
    const qint64 now = steadyMs();
    if (FLastPump >= 0 && now - FLastPump < PendingMessagesIntervalMs) return;
    FLastPump = now;
    ProcessPendingMessages();
}

void TProgressArea::ShredderProgress(const QString& Name, uint64_t Total, uint64_t Done,
                                     uint32_t Percent, intptr_t Ctx1, intptr_t Ctx2) {
    ShowShredderProgress(Name, Total, Done, Percent, Ctx1, Ctx2);
    pump();
}

void TProgressArea::ShowShredderProgress(const QString& Name, uint64_t Total, uint64_t Done,
                                         uint32_t Percent, intptr_t Ctx1, intptr_t Ctx2,
                                         bool MoveActionBar) {
    QString current;
    if (!Name.trimmed().isEmpty()) current = Name + QLatin1Char(' ');
    // Short names are captions of the job's steps, not items.
    if (current.size() < 5) current.clear();
    const int p = int(std::min<uint32_t>(Percent, 100));
    if (Ctx1 != 0) {
        bool changed = false;
        if (MoveActionBar && Progress->value() != p) {
            Progress->setValue(p);
            if (Ctx2 != 0) progressoverall->setValue(p);
            changed = true;
        }
        if (p == 0 && !current.isEmpty() && current != lblCurrentAktionInfo->text() && LogItem)
            LogItem(QStringLiteral("Datei: ") + current);
        if (!current.isEmpty()) lblCurrentAktionInfo->setText(current);
        const double estimate = EstimatePercent(Done, Total, uint32_t(p));
        if (Ctx2 != 0 && changed) {
            lblPercentageDone->setText(QString::number(p) + QLatin1Char('%'));
            lblTimeRemaining->setText(
                QStringLiteral("Zeitabschätzung: noch ~ %1")
                    .arg(GetRemainingTimeText(p == 100 ? 101.0 : estimate)));
            lblStopper->setText(QStringLiteral("Dauer: %1").arg(GetRemainingTimeText(100)));
        }
    }
}

double TProgressArea::EstimatePercent(uint64_t Done, uint64_t Total, uint32_t Percent) {
    if (Done == 0) return double(Percent);
    if (Done >= Total) return 100.0;
    return double(Done) * 100.0 / double(Total);
}

void TProgressArea::ShredderError(const QString& Text, int32_t Kind, int32_t /*Code*/,
                                  intptr_t Ctx1, intptr_t /*Ctx2*/) {
    // Failures come back through the result code; only notices are logged here.
    if (Kind == 0 && Ctx1 != 0 && LogNotice) LogNotice(Text);
    pump();
}

void TProgressArea::ReportSearchFolder(const QString& Folder, intptr_t Ctx) {
    if (Ctx != 0 && LogItem) LogItem(QStringLiteral("Suche in ") + Folder);
}

void TProgressArea::ReportStreamWipeProgress(uint64_t Done, uint64_t Total) {
    if (Total == 0) return;
    const int position =
        Done >= Total ? 100 : int(std::ceil(double(Done) / double(Total) * 100.0));
    if (Progress->value() != position) Progress->setValue(position);
}

QString TProgressArea::GetRemainingTimeText(double Percent) {
    const qint64 now = TickCount ? TickCount() : steadyMs();
    if (Percent <= 0) {
        FActionStartTime = now;
        return QStringLiteral("unbestimmt");
    }
    if (Percent > 100) return QStringLiteral("Bitte warten...");
    const qint64 elapsed = now - FActionStartTime;
    if (Percent == 100) return FormatDuration(elapsed);
    const qint64 total = qint64(std::ceil(100.0 / Percent * double(elapsed)));
    return FormatDuration(total - elapsed);
}

QString TProgressArea::FormatDuration(qint64 t) {
    if (t < 0) t = 0;
    const qint64 hours = t / 3600000;
    const qint64 minutes = t / 60000 - hours * 60;
    const qint64 seconds = t / 1000 - (t / 60000) * 60;
    return QStringLiteral("%1h:%2m:%3s")
        .arg(hours)
        .arg(minutes)
        .arg(seconds, 2, 10, QLatin1Char('0'));
}

void TProgressArea::ResetProgressControls() {
    for (QProgressBar* bar : {Progress, progressoverall}) {
        bar->setMaximum(100);
        bar->setValue(0);
        bar->hide();
    }
    pbWii->setEnabled(false);
    pbWii->hide();
    for (QLabel* label : {lblCurrentAktionInfo, lblPercentageDone, lblTimeRemaining, lblStopper})
        label->clear();
    lblAktionProgressHeader->hide();
    lblOverallProgressHeader->hide();
    btnAbbruch->hide();
    btnAbbruch->setEnabled(false);
    DoGlobalProgress = false;
}

extern "C" void ShredderProgressCallback(const char16_t* Name, uint64_t Total, uint64_t Done,
                                         uint32_t Percent, intptr_t Ctx1, intptr_t Ctx2) {
    // Nothing may unwind into the library's job.
    try {
        if (TProgressArea* area = TProgressArea::Main())
            area->ShredderProgress(fromUnits(Name), Total, Done, Percent, Ctx1, Ctx2);
    } catch (...) {
    }
}

extern "C" void ShredderErrorCallback(const char16_t* Text, int32_t Kind, int32_t Code,
                                      intptr_t Ctx1, intptr_t Ctx2) {
    try {
        if (TProgressArea* area = TProgressArea::Main())
            area->ShredderError(fromUnits(Text), Kind, Code, Ctx1, Ctx2);
    } catch (...) {
    }
}

void ReportSearchFolder(const QString& Folder, intptr_t Ctx) {
    if (TProgressArea* area = TProgressArea::Main()) area->ReportSearchFolder(Folder, Ctx);
}

void ReportStreamWipeProgress(uint64_t Done, uint64_t Total) {
    if (TProgressArea* area = TProgressArea::Main()) area->ReportStreamWipeProgress(Done, Total);
}

void ProcessPendingMessages() { QCoreApplication::processEvents(); }

}  // namespace vx::app
