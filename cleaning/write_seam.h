#pragma once
// The one way the action handlers change anything: files, folders, the registry store, INI and
// JSON files, processes, services and libraries. A handler hands the change to Perform as a
// function; the engine runs it only in a real run. In report mode ("Simulieren") and in
// collection mode the seam refuses with an engine-fault row and runs nothing, so a handler that
// forgets to ask for report mode still cannot write. An observer (tests, diagnostics) sees every
// attempt.
#include <QString>

#include <functional>

namespace vx::cleaning {

class TMagicCleaner;

enum class TWriteKind { File, Folder, Registry, Ini, Json, Process, Service, Library };

// "Datei", "Ordner", "Registry", "INI", "JSON", "Prozess", "Dienst", "Bibliothek".
QString WriteKindName(TWriteKind Kind);

class TWriteSeam {
public:
    using TObserver = std::function<void(TWriteKind Kind, const QString& Target, bool Allowed)>;

    explicit TWriteSeam(TMagicCleaner& Engine) : engine_(Engine) {}
    TWriteSeam(const TWriteSeam&) = delete;
    TWriteSeam& operator=(const TWriteSeam&) = delete;

    // Runs Change and answers its result in a real run; otherwise reports the refusal and answers
    // False without running it. Target names what would change (a path, a key, a process).
    bool Perform(TWriteKind Kind, const QString& Target, const std::function<bool()>& Change);

    void SetObserver(TObserver Observer) { observer_ = std::move(Observer); }
    int Attempts() const { return attempts_; }
    int Refusals() const { return refusals_; }
    void ResetCounts() { attempts_ = refusals_ = 0; }

private:
    TMagicCleaner& engine_;
    TObserver observer_;
    int attempts_ = 0;
    int refusals_ = 0;
};

}  // namespace vx::cleaning
