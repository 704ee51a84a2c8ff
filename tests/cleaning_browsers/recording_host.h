#pragma once
// A stand-in for the window the browser cleaners work through: it records every logbook row,
// wipe list, folder notice and pumped run, and really overwrites and deletes what it is asked to
// wipe, so the tests can look at the bytes left behind.
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "base/file_deletion.h"
#include "cleaning/browsers/browser_cleaner_host.h"

namespace vx::test {

struct TRecordedRow {
    QString Text;
    int ImageIndex;
    int Kind;
};

class TRecordingHost : public vx::cleaning::browsers::IBrowserCleanerHost {
public:
    void AddLogRow(const QString& Text, int ImageIndex, int Kind) override {
        Rows.push_back({Text, ImageIndex, Kind});
    }

    void ShredFileList(QStringList& Files, int64_t TotalBytes) override {
        WipeCalls.push_back(Files);
        WipeTotals.push_back(TotalBytes);
        while (!Files.isEmpty()) {
            if (WipeBudget == 0 || Cancel) {
                ShredderCancel = true;
                return;
            }
            if (WipeBudget > 0) --WipeBudget;
            const QString file = Files.takeLast();
            if (!vx::base::OverwriteAndDeleteFile(file)) FailedWipes << file;
        }
    }

    void ReportSearchFolder(const QString& Folder) override { SearchFolders << Folder; }

    std::exception_ptr RunWhilePumping(const std::function<void()>& Work,
                                       const std::function<void()>& AfterPump) override {
        ++PumpedRuns;
        std::exception_ptr thrown;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            try {
                Work();
            } catch (...) {
                thrown = std::current_exception();
            }
            done = true;
        });
        while (!done) {
            if (OnPump) OnPump();
            AfterPump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        worker.join();
        return thrown;
    }

    bool CancelRequested() override { return Cancel; }
    bool ShredderCanceled() override { return ShredderCancel; }

    // Rows of a kind, or whose text contains Part.
    QStringList Texts() const {
        QStringList out;
        for (const TRecordedRow& row : Rows) out << row.Text;
        return out;
    }
    int ErrorRows() const {
        int n = 0;
        for (const TRecordedRow& row : Rows) n += row.Kind == 2;
        return n;
    }
    QStringList WipedFiles() const {
        QStringList out;
        for (const QStringList& call : WipeCalls) out << call;
        return out;
    }

    std::vector<TRecordedRow> Rows;
    std::vector<QStringList> WipeCalls;
    std::vector<int64_t> WipeTotals;
    QStringList FailedWipes;
    QStringList SearchFolders;
    int PumpedRuns = 0;
    // Files still wiped before the wipe counts as cancelled (-1: no limit).
    int WipeBudget = -1;
    std::atomic<bool> Cancel{false};
    bool ShredderCancel = false;
    // Runs on the calling thread while a pumped run goes on (a test presses cancel here).
    std::function<void()> OnPump;
};

}  // namespace vx::test
