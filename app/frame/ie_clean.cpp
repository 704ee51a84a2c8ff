#include "app/frame/ie_clean.h"

#include <QLabel>
#include <QProgressBar>

#include "app/fm_main.h"
#include "app/frame/logbook.h"
#include "app/frame/progress_area.h"
#include "cleaning/ie/web_cache.h"
#include "cleaning/ie_edge_view.h"
#include "cleaning/online_traces_page.h"
#include "cleaning/online_tree.h"
#include "frame_api/settings_model.h"
#include "base/ui/yes_no_dlg.h"

namespace vx::app {

namespace {

constexpr int kImage = vx::cleaning::OnlineImageEdge;

// Both bars run as a marquee while the cleaner works and come back as they were in every case.
class TMarquee {
public:
    explicit TMarquee(TfmMain& Frame) {
        TProgressArea* area = Frame.ProgressArea();
        if (!area) return;
        for (QProgressBar* bar : {area->progressoverall, area->Progress}) {
            if (!bar) continue;
            saved_.push_back({bar, bar->minimum(), bar->maximum(), bar->value()});
            bar->setRange(0, 0);
        }
    }
    ~TMarquee() {
        for (const TSaved& s : saved_) {
            s.Bar->setRange(s.Min, s.Max);
            s.Bar->setValue(s.Value);
        }
    }

private:
    struct TSaved {
        QProgressBar* Bar;
        int Min, Max, Value;
    };
    std::vector<TSaved> saved_;
};

void showItem(TfmMain& Frame, const QString& Text) {
    if (TProgressArea* area = Frame.ProgressArea(); area && area->lblCurrentAktionInfo)
        area->lblCurrentAktionInfo->setText(Text);
}

bool goOn(TfmMain& Frame) { return !(Frame.FbCancel || Frame.FbShredderCanceled); }

// Rows and addresses of one call, counted for the closing line.
struct TCounts {
    int Rows = 0;
    int Typed = 0;
};
TCounts* gCounts = nullptr;

// Asked before Edge or a task host is ended; only this user's processes are ever ended.
bool mayEndProcess(TfmMain& Frame, const QString& Program) {
    return Frame.AskQuestion(QStringLiteral("Das Programm <b>%1</b> hält die WebCache Datenbank.<br>Soll es "
                                            "beendet werden? Nicht gespeicherte Daten gehen dabei verloren.")
                                 .arg(Program.toHtmlEscaped())) == vx::ui::mrYes;
}

}  // namespace

bool WebCacheProgressCallback(TfmMain& Frame, const QString& Text1, const QString& Text2, int Code) {
    // A row comes as (address, empty, 3); "Bringe WebCache in konsistenten Zustand" shares the code.
    if (Code == 3 && Text2.isEmpty()) {
        // The address of a row stays on the screen: the logbook and its file get the count.
        if (gCounts) ++gCounts->Rows;
        showItem(Frame, Text1);
    } else {
        const QString line = (Text2 + QLatin1Char(' ') + Text1).trimmed();
        if (!line.isEmpty())
            Frame.AddLogEntryEx(line, -1, QString(), false, false, Code < 0 ? lkError : lkPlain);
        showItem(Frame, Text1);
    }
    ProcessPendingMessages();
    return goOn(Frame);
}

bool WebCacheFileCallback(TfmMain& Frame, const QString& Path, int /*Attributes*/) {
    if (TLogbook* logbook = Frame.Logbook())
        logbook->AddLogEntryEx(Path, -1, QString(), false, false, lkPlain, true);
    showItem(Frame, Path);
    ProcessPendingMessages();
    return goOn(Frame);
}

void CleanInternetExplorer(TfmMain& Frame, bool bSimulate, int WebCacheFlags, int ClearTracksFlags) {
    TMarquee marquee(Frame);
    TCounts counts;
    gCounts = &counts;
    struct TReset {
        ~TReset() { gCounts = nullptr; }
    } reset;
    auto progress = [&Frame](const QString& a, const QString& b, int c) {
        return WebCacheProgressCallback(Frame, a, b, c);
    };
    if (Frame.Settings().WindowsSearchService) {
        Frame.AddLogEntryEx(QStringLiteral("Einstellung: Suchdienst nicht antasten. Kein Löschen in der Datenbank"),
                            -1, QString(), false, false, lkPlain);
    } else {
        vx::cleaning::ie::CleanWebCache(
            bSimulate, WebCacheFlags, progress,
            [&Frame](const QString& path, int attributes) { return WebCacheFileCallback(Frame, path, attributes); },
            [&Frame](const QString& program) { return mayEndProcess(Frame, program); });
        if (counts.Rows > 0)
            Frame.AddLogEntryEx(bSimulate ? QStringLiteral("Edge/Explorer: %1 Einträge im Web-Cache würden gelöscht")
                                                .arg(counts.Rows)
                                          : QStringLiteral("Edge/Explorer: %1 Einträge aus dem Web-Cache gelöscht")
                                                .arg(counts.Rows),
                                kImage, QString(), false, false, lkPlain);
    }
    if (!bSimulate) vx::cleaning::ie::ClearTracksByProcess(WebCacheFlags | ClearTracksFlags, progress);
}

void CleanTypedURLsItem(TfmMain& Frame, bool bSimulate) {
    int count = 0;
    vx::cleaning::ie::CleanTypedURLs(bSimulate, [&Frame, &count](const QString& Data, const QString&, int Code) {
        ProcessPendingMessages();
        const bool on = goOn(Frame);
        if (Code == 0 && !Data.isEmpty() && on) {
            // The address itself only on the screen; the logbook gets the count.
            ++count;
            showItem(Frame, Data);
        }
        return on;
    });
    Frame.AddLogEntryEx(bSimulate ? QStringLiteral("Eingegebene Adressen: %1 würden gelöscht").arg(count)
                                  : QStringLiteral("Eingegebene Adressen: %1 gelöscht").arg(count),
                        kImage, QString(), false, false, lkPlain);
}

vx::cleaning::TEdgePrepareView* ConnectEdgePrepare(TfmMain& Frame) {
    // That Edge exists on Windows 10 from build 17134 only; none here, so the button stays hidden.
    return new vx::cleaning::TEdgePrepareView(Frame, Frame.aopOnlineTraces, false);
}

}  // namespace vx::app
