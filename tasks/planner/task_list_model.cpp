#include "tasks/planner/task_list_model.h"

#include "tasks/missed_tasks.h"
#include "tasks/planner/task_names.h"

namespace vx::tasks {

using namespace vx::base;

TTaskListModel::TTaskListModel(QObject* Parent) : QAbstractTableModel(Parent) {}

int TTaskListModel::rowCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : int(rows_.size());
}

int TTaskListModel::columnCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : ColumnCount;
}

QVariant TTaskListModel::data(const QModelIndex& Index, int Role) const {
    if (!Index.isValid() || Index.row() >= rowCount()) return {};
    const TShredderTask& t = rows_[size_t(Index.row())];
    if (Role == StateImageRole && Index.column() == colAktiv) return t.Aktiv ? 0 : 1;
    if (Role != Qt::DisplayRole && Role != Qt::ToolTipRole) return {};
    switch (Index.column()) {
        case colNumber: return Index.row() + 1;
        case colAktiv:
            if (IsMissed(Missed, t)) return QStringLiteral("VERPASST");
            return t.Aktiv ? QStringLiteral("AKTIV") : QStringLiteral("RUHT");
        case colAuftrag: return ApplicationName(t.Auftrag);
        case colShutDown: return t.ShutDown ? QStringLiteral("JA") : QStringLiteral("NEIN");
        case colZeit: return DateTimeToStr(t.Ausfuehrungszeit);
        case colZeitplan: return FrequencyName(t.Zeitplan);
        case colBeschreibung: return t.BeschreibungText();
        case colUID: return t.UIDText();
        case colKommando: return t.KommandoText();
        default: return {};
    }
}

QVariant TTaskListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole) return {};
    static const char* const headers[] = {"",         "Aktiv",        "Auftrag", "Herunterfahren",
                                          "Ausführungszeit", "Zeitplan", "Beschreibung", "UID",
                                          "Kommando"};
    return Section >= 0 && Section < ColumnCount ? QString::fromUtf8(headers[Section]) : QVariant();
}

void TTaskListModel::changed() { emit TaskTableChanged(); }

void TTaskListModel::LoadRecords(const std::vector<TShredderTask>& FileOrder) {
    beginResetModel();
    rows_.assign(FileOrder.rbegin(), FileOrder.rend());
    endResetModel();
}

bool TTaskListModel::AnyActive() const {
    for (const TShredderTask& t : rows_)
        if (t.Aktiv) return true;
    return false;
}

int TTaskListModel::StoreWizardResult(int Row, const TWizardResult& Result) {
    if (Row < 0 || Row >= rowCount()) {
        TShredderTask fresh{};
        fresh.SetUID(CreateGuidString());
        beginInsertRows({}, 0, 0);
        rows_.insert(rows_.begin(), fresh);
        endInsertRows();
        Row = 0;
    }
    TShredderTask& t = rows_[size_t(Row)];
    t.Aktiv = 1;
    t.Auftrag = taShredder;
    t.Ausfuehrungszeit = Result.Ausfuehrungszeit;
    t.Zeitplan = Result.Zeitplan;
    t.SetBeschreibung(Result.Beschreibung);
    t.SetKommando(Result.Kommando);
    t.ShutDown = Result.ShutDown ? 1 : 0;
    // Every row's number may have moved.
    emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
    changed();
    return Row;
}

TWizardResult TTaskListModel::WizardInput(int Row) const {
    const TShredderTask& t = Record(Row);
    TWizardResult r;
    r.Ausfuehrungszeit = t.Ausfuehrungszeit;
    r.Zeitplan = t.Zeitplan;
    r.Beschreibung = t.BeschreibungText();
    r.Kommando = t.KommandoText();
    r.ShutDown = t.ShutDown != 0;
    return r;
}

int TTaskListModel::CopyTask(int Row) {
    TShredderTask copy = Record(Row);
    copy.SetUID(CreateGuidString());
    beginInsertRows({}, 0, 0);
    rows_.insert(rows_.begin(), copy);
    endInsertRows();
    emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
    changed();
    return 0;
}

void TTaskListModel::RemoveTask(int Row) {
    if (Row < 0 || Row >= rowCount()) return;
    beginRemoveRows({}, Row, Row);
    rows_.erase(rows_.begin() + Row);
    endRemoveRows();
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
    changed();
}

void TTaskListModel::ToggleActive(int Row) {
    if (Row < 0 || Row >= rowCount()) return;
    rows_[size_t(Row)].Aktiv = rows_[size_t(Row)].Aktiv ? 0 : 1;
    emit dataChanged(index(Row, colAktiv), index(Row, colAktiv));
    changed();
}

int TTaskListModel::RemoveOldTasks(TDateTime Now) {
    int removed = 0;
    for (int row = rowCount() - 1; row >= 0; --row) {
        const TShredderTask& t = rows_[size_t(row)];
        if (t.Zeitplan == tfOneShot && CompareDateTime(t.Ausfuehrungszeit, Now) < 0) {
            RemoveTask(row);
            ++removed;
        }
    }
    return removed;
}

TShredderTask TTaskListModel::RunNowRecord(int Row, TDateTime Now) const {
    TShredderTask t = Record(Row);
    t.Aktiv = 1;
    t.Ausfuehrungszeit = Now;
    t.Zeitplan = tfOneShot;
    return t;
}

TShredderTask TTaskListModel::OneClickRecord(int Row, bool EndMainProgram, TDateTime Now) const {
    TShredderTask t = Record(Row);
    t.Aktiv = 1;
    t.Ausfuehrungszeit = Now;
    if (EndMainProgram) t.SetUID(QStringLiteral("shutdown"));
    return t;
}

}  // namespace vx::tasks
