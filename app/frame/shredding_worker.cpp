#include "app/frame/shredding_worker.h"

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <vector>

#include "app/frame/logbook.h"
#include "frame_api/file_checks.h"
#include "wipe/include/Rirozere.h"

namespace vx::app {

using vx::filetools::TShredJob;
using vx::filetools::TShredOutcome;

// The queue a job belongs to, as the thread sees it.
struct TShredWorker::TOwner {
    std::atomic<bool> Stopped{false};
    std::function<bool()> CancelRequested;
};

// One file on its way through the library. Everything but Request is guarded by the worker's mutex.
struct TShredWorker::TJob {
    enum TState { Queued, Running, Done, Dropped };
    struct TReport {
        bool Notice = false;
        QString Text;
        uint64_t Total = 0;
        uint64_t Done = 0;
        uint32_t Percent = 0;
        int32_t Code = 0;
    };

    TShredWorker* Worker = nullptr;
    std::shared_ptr<TOwner> Owner;
    TShredJob Request;
    TState State = Queued;
    bool Begun = false;
    std::vector<TReport> Reports;
    TShredOutcome Outcome;
};

void TShredWorker::progressOfJob(const char16_t* Name, uint64_t Total, uint64_t Done, uint32_t Percent,
                                 intptr_t Ctx1, intptr_t /*Ctx2*/) {
    // Nothing may unwind into the library's job.
    try {
        auto* job = reinterpret_cast<TJob*>(Ctx1);
        if (!job || !Name) return;
        const QString name = QString::fromUtf16(Name);
        TShredWorker& worker = *job->Worker;
        std::lock_guard<std::mutex> lock(worker.mutex_);
        if (!job->Begun && Done == 0) {
            job->Begun = true;
            job->Reports.push_back({false, name, Total, Done, Percent, 0});
        }
        worker.live_ = {name, Percent, true};
    } catch (...) {
    }
}

void TShredWorker::errorOfJob(const char16_t* Text, int32_t Kind, int32_t Code, intptr_t Ctx1,
                              intptr_t /*Ctx2*/) {
    try {
        auto* job = reinterpret_cast<TJob*>(Ctx1);
        if (!job || !Text) return;
        const QString text = QString::fromUtf16(Text);
        std::lock_guard<std::mutex> lock(job->Worker->mutex_);
        if (Kind != 0) {
            QString& failure = job->Outcome.Failure;
            if (!failure.isEmpty()) failure.append(QStringLiteral("; "));
            failure.append(text);
        } else {
            job->Reports.push_back({true, text, 0, 0, 0, Code});
        }
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------------

class TShredWorker::TQueue : public vx::filetools::IShredQueue {
public:
    TQueue(TShredWorker& worker, TWindow window) : w_(worker), window_(std::move(window)) {
        owner_->CancelRequested = window_.CancelRequested;
        pumped_.start();
    }
    ~TQueue() override {
        Stop();
        // Files already begun end in the library; nobody waits for their rows any more.
    }

    void Queue(const TShredJob& Request) override {
        auto job = std::make_shared<TJob>();
        job->Worker = &w_;
        job->Owner = owner_;
        job->Request = Request;
        mine_.push_back(job);
        {
            std::lock_guard<std::mutex> lock(w_.mutex_);
            w_.fifo_.push_back(job);
        }
        w_.work_.notify_one();
    }

    TShredOutcome Next(const std::function<void()>& Started) override {
        if (mine_.empty()) return {};
        const std::shared_ptr<TJob> job = mine_.front();
        mine_.pop_front();
        bool announced = false;
        size_t taken = 0;
        for (;;) {
            std::vector<TJob::TReport> reports;
            TJob::TState state;
            TShredWorker::TLive live;
            {
                std::unique_lock<std::mutex> lock(w_.mutex_);
                const auto news = [&] {
                    return job->State == TJob::Done || job->State == TJob::Dropped || job->Reports.size() > taken ||
                           (!announced && job->State == TJob::Running);
                };
                if (!news()) w_.changed_.wait_for(lock, std::chrono::milliseconds(5), news);
                state = job->State;
                reports.assign(job->Reports.begin() + std::ptrdiff_t(taken), job->Reports.end());
                taken = job->Reports.size();
                live = w_.live_;
                w_.live_.Fresh = false;
            }
            if (state == TJob::Dropped) return {};
            if (!announced && state != TJob::Queued) {
                announced = true;
                if (Started) Started();
            }
            for (const TJob::TReport& report : reports) {
                if (report.Notice) {
                    if (window_.Notice) window_.Notice(report.Text, report.Code);
                } else if (window_.FileBegun) {
                    window_.FileBegun(report.Text, report.Total, report.Done, report.Percent);
                }
            }
            if (live.Fresh && window_.Live) window_.Live(live.Name, live.Percent);
            pump();
            // The thread has finished with the job: its outcome is the window's now.
            if (state == TJob::Done) return job->Outcome;
        }
    }

    void Stop() override {
        owner_->Stopped = true;
        {
            std::lock_guard<std::mutex> lock(w_.mutex_);
            for (auto it = w_.fifo_.begin(); it != w_.fifo_.end();) {
                if ((*it)->Owner != owner_) {
                    ++it;
                    continue;
                }
                (*it)->State = TJob::Dropped;
                it = w_.fifo_.erase(it);
            }
        }
        w_.changed_.notify_all();
    }

private:
    void pump() {
        if (!window_.Pump || pumped_.elapsed() < PendingMessagesIntervalMs) return;
        pumped_.start();
        window_.Pump();
    }

    TShredWorker& w_;
    TWindow window_;
    std::shared_ptr<TOwner> owner_ = std::make_shared<TOwner>();
    std::deque<std::shared_ptr<TJob>> mine_;
    QElapsedTimer pumped_;
};

// ---------------------------------------------------------------------------------------------

TShredWorker::TShredWorker() = default;

TShredWorker::~TShredWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        for (const auto& job : fifo_) job->State = TJob::Dropped;
        fifo_.clear();
        if (running_) fnShredderStop(-1);
    }
    work_.notify_all();
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

std::unique_ptr<vx::filetools::IShredQueue> TShredWorker::OpenQueue(TWindow Window) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    return std::make_unique<TQueue>(*this, std::move(Window));
}

int32_t TShredWorker::ShredOne(const QString& Path, int32_t Rounds, int32_t Method, TWindow Window) {
    const std::unique_ptr<vx::filetools::IShredQueue> queue = OpenQueue(std::move(Window));
    TShredJob job{Path, Rounds, Method};
    job.CheckExclusive = false;
    queue->Queue(job);
    const TShredOutcome outcome = queue->Next({});
    return outcome.Started ? outcome.Result : SHRED_STOPPED;
}

void TShredWorker::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return quit_ || !fifo_.empty(); });
        if (quit_) return;
        const std::shared_ptr<TJob> job = fifo_.front();
        fifo_.pop_front();
        const TOwner& owner = *job->Owner;
        if (owner.Stopped || (owner.CancelRequested && owner.CancelRequested())) {
            job->State = TJob::Dropped;
            changed_.notify_all();
            continue;
        }
        job->State = TJob::Running;
        running_ = job;
        changed_.notify_all();
        const TShredJob request = job->Request;
        lock.unlock();

        TShredOutcome outcome;
        outcome.Started = true;
        if (request.CheckExclusive && !CanOpenExclusive(request.Path))
            outcome.Refused = true;
        else
            outcome.Result = fnShredder(reinterpret_cast<const char16_t*>(request.Path.utf16()), request.Rounds, 0, 0, -1, 0,
                                        request.Method, progressOfJob, errorOfJob,
                                        reinterpret_cast<intptr_t>(job.get()), 0);

        lock.lock();
        outcome.Failure = job->Outcome.Failure;
        job->Outcome = outcome;
        job->State = TJob::Done;
        running_.reset();
        changed_.notify_all();
    }
}

}  // namespace vx::app
