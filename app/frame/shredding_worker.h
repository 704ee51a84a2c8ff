#pragma once
// The one thread the wiping library works on for the main window. The library keeps one job and
// one stop flag per process, so every file the window hands over runs here, one after the other,
// while the window's thread logs the files that ended and keeps answering. A walk opens a queue
// on it; the queue hands back each file's end in the walk's order, with what the library
// reported meanwhile (its first report of the file and its notices), for the window to show.
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "filetools/shred_walk.h"

namespace vx::app {

class TShredWorker {
public:
    // What a queue needs of the window while it waits for a file's end; every call comes on
    // the thread that opened the queue.
    struct TWindow {
        // The library's report of a file it begins (name, total bytes, done, percent), and a
        // notice of it (error callback, kind 0).
        std::function<void(const QString& Name, uint64_t Total, uint64_t Done, uint32_t Percent)> FileBegun;
        std::function<void(const QString& Text, int32_t Code)> Notice;
        // Where the library is now: the file and its percent, whichever file of the queue.
        std::function<void(const QString& Name, uint32_t Percent)> Live;
        // Lets the window handle its events; called at most every few milliseconds.
        std::function<void()> Pump;
        // Read on the worker before each file: true keeps every file not begun yet from the
        // library (FbCancel of the window).
        std::function<bool()> CancelRequested;
    };

    TShredWorker();
    // Stops the file that runs, drops the rest and waits for the thread.
    ~TShredWorker();
    TShredWorker(const TShredWorker&) = delete;
    TShredWorker& operator=(const TShredWorker&) = delete;

    std::unique_ptr<vx::filetools::IShredQueue> OpenQueue(TWindow Window);

    // One file, waited for like a queue of one (the cleaning engine's file lines).
    int32_t ShredOne(const QString& Path, int32_t Rounds, int32_t Method, TWindow Window);

    struct TJob;
    struct TOwner;

private:
    class TQueue;
    struct TLive {
        QString Name;
        uint32_t Percent = 0;
        bool Fresh = false;
    };
    void run();
    // The library's callbacks on the thread; the first caller value is the job.
    static void progressOfJob(const char16_t* Name, uint64_t Total, uint64_t Done, uint32_t Percent,
                              intptr_t Ctx1, intptr_t Ctx2);
    static void errorOfJob(const char16_t* Text, int32_t Kind, int32_t Code, intptr_t Ctx1, intptr_t Ctx2);

    std::mutex mutex_;
    std::condition_variable work_;     // the thread waits here for files
    std::condition_variable changed_;  // a queue waits here for its files' ends
    std::deque<std::shared_ptr<TJob>> fifo_;
    std::shared_ptr<TJob> running_;
    TLive live_;
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace vx::app
