#include "tasks/planner/task_names.h"

#include <QUuid>

namespace vx::tasks {

using namespace vx::base;

TTaskApplication ApplicationFromName(const QString& Name) {
    for (int i = 0; i < TaskApplicationNames.size(); ++i)
        if (TaskApplicationNames[i].compare(Name, Qt::CaseInsensitive) == 0)
            return TTaskApplication(i);
    return taShredder;
}

TTaskFrequency FrequencyFromName(const QString& Name) {
    for (int i = 0; i < TaskFrequencyNames.size(); ++i)
        if (TaskFrequencyNames[i].compare(Name, Qt::CaseInsensitive) == 0)
            return TTaskFrequency(i);
    return tfOneShot;
}

QString ApplicationName(TTaskApplication App) {
    return int(App) < TaskApplicationNames.size() ? TaskApplicationNames[int(App)]
                                                   : QString::number(int(App));
}

QString FrequencyName(TTaskFrequency Frequency) {
    return int(Frequency) < TaskFrequencyNames.size() ? TaskFrequencyNames[int(Frequency)]
                                                       : QString::number(int(Frequency));
}

QString CreateGuidString() {
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

}  // namespace vx::tasks
