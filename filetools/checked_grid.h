#pragma once
// The grids with check boxes that several pages share (result grids of the directories, hidden-
// data and system-error pages): ticks read through the model's check-state role, so hidden and
// sorted rows count as they are, and the numeric comparison of their sort.
#include <QAbstractItemModel>
#include <QString>

namespace vx::filetools {

// Some data row has its check box in column Col ticked.
bool HasCheckedRow(const QAbstractItemModel& Grid, int Col);
// The number of data rows whose check box in column Col is ticked.
int CountCheckedRows(const QAbstractItemModel& Grid, int Col);
// Both texts read as whole numbers (a text that is none counts 0): 0 equal, 1 the first larger,
// -1 otherwise.
int sgDIRSearchResultCustomCompare(const QString& Text1, const QString& Text2);

}  // namespace vx::filetools
