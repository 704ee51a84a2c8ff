#pragma once
// What the browser cleaners need of the main window: the logbook, the file-list wipe, the folder
// notice of a collection, a way to run long database work while the window keeps answering, and
// the window's cancel flags. The online page gives it (the frame's side of the online run); the
// tests give a recording stand-in. Nothing here is a widget.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>

#include "cleaning/log_row.h"

namespace vx::cleaning::browsers {

class IBrowserCleanerHost {
public:
    virtual ~IBrowserCleanerHost() = default;

    // One logbook row: image of the logbook's list (-1 none), kind as cleaning/log_row.h
    // (LogKindPlain, LogKindError).
    virtual void AddLogRow(const QString& Text, int ImageIndex, int Kind) = 0;

    // The window's file-list wipe with special-file handling on and the index.dat fallback off:
    // Files is consumed from its last entry to its first, so what is still in it afterwards was
    // not wiped (a cancel stopped the wipe). TotalBytes, the sum of the sizes, drives the
    // progress display only.
    virtual void ShredFileList(QStringList& Files, int64_t TotalBytes) = 0;

    // The "Suche in " notice for a folder a cleaner collects files from.
    virtual void ReportSearchFolder(const QString& Folder) = 0;

    // Runs Work on a worker thread while the calling (main) thread keeps handling the window's
    // events; AfterPump runs on the calling thread after each pass of pumping (a cancel pressed
    // meanwhile can then interrupt Work). Returns once Work has ended, with what Work threw.
    virtual std::exception_ptr RunWhilePumping(const std::function<void()>& Work,
                                               const std::function<void()>& AfterPump) = 0;

    // What a run removed, or a simulation would remove, for the run's summary: the rows a
    // database edit deleted (or would delete), and the files a simulation would hand to the wipe.
    virtual void RowsRemoved(int64_t /*Rows*/) {}
    virtual void FilesToWipe(const QStringList& /*Files*/) {}

    // FbCancel: the user pressed cancel.
    virtual bool CancelRequested() = 0;
    // FbShredderCanceled: the file-list wipe was stopped by a cancel.
    virtual bool ShredderCanceled() = 0;
};

}  // namespace vx::cleaning::browsers
