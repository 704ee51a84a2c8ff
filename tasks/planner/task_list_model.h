#pragma once
// The planner's task list: one row per task record, shown in nine columns (number, state,
// application, shutdown, time, frequency, description, and the hidden UID and commands). The rows
// keep the records themselves, so saving writes back exactly what was loaded or composed; the
// time stays the record's double and is never read back from its text.
#include <QAbstractTableModel>
#include <QStringList>

#include <map>
#include <vector>

#include "base/date_time.h"
#include "base/task_types.h"

namespace vx::tasks {

// What the wizard composed for one task.
struct TWizardResult {
    vx::base::TDateTime Ausfuehrungszeit = 0;
    vx::base::TTaskFrequency Zeitplan = vx::base::tfOneShot;
    QString Beschreibung;
    QString Kommando;  // comma text of the items
    bool ShutDown = false;
};

class TTaskListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        colNumber,
        colAktiv,
        colAuftrag,
        colShutDown,
        colZeit,
        colZeitplan,
        colBeschreibung,
        colUID,
        colKommando,
        ColumnCount
    };
    // The state of a row for the view's image: 0 active, 1 resting.
    static constexpr int StateImageRole = Qt::UserRole + 1;

    explicit TTaskListModel(QObject* Parent = nullptr);

    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;

    // Records in file order; each goes to the top, so the file's last record is row 0.
    void LoadRecords(const std::vector<vx::base::TShredderTask>& FileOrder);
    // The one-time tasks the starter missed (tasks/missed_tasks.h): "VERPASST" stands in their
    // "Aktiv" column while they keep the time they missed.
    std::map<QString, vx::base::TDateTime> Missed;
    // The rows from the top down: what "Schedule8.dat" receives.
    std::vector<vx::base::TShredderTask> Records() const { return rows_; }
    const vx::base::TShredderTask& Record(int Row) const { return rows_[size_t(Row)]; }
    bool AnyActive() const;

    // Stores the wizard's task: Row -1 inserts a new task at the top with a new UID; an edited row
    // keeps its UID and becomes active again. Returns the row.
    int StoreWizardResult(int Row, const TWizardResult& Result);
    // What the wizard shows when the row is edited.
    TWizardResult WizardInput(int Row) const;
    // A copy of the row at the top with a new UID; returns 0.
    int CopyTask(int Row);
    void RemoveTask(int Row);
    // "AKTIV" <-> "RUHT".
    void ToggleActive(int Row);
    // Removes the one-shot tasks whose time lies before Now (active or resting); returns how many.
    int RemoveOldTasks(vx::base::TDateTime Now);

    // The record "Jetzt ausführen" hands over: active, once, at Now.
    vx::base::TShredderTask RunNowRecord(int Row, vx::base::TDateTime Now) const;
    // The record of a one-click task file: active, saved at Now; UID "shutdown" when the main
    // program is to end afterwards.
    vx::base::TShredderTask OneClickRecord(int Row, bool EndMainProgram,
                                           vx::base::TDateTime Now) const;

signals:
    // Every change of the list (the planner's FTaskTableChanged).
    void TaskTableChanged();

private:
    void changed();
    std::vector<vx::base::TShredderTask> rows_;
};

}  // namespace vx::tasks
