#pragma once
// The plug-ins page's list of the programs the system recorded as used: read and decoded on the
// button, filtered by its search box, copied through its menu. The reading lives in
// cleaning/user_assist.h; this part shows it.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

#include "base/system_level.h"

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;

namespace vx::app {

class IMainFrame;
class IPluginsHost;

class TUserAssistList : public QObject {
    Q_OBJECT
public:
    // Adds the search box above List in List's column.
    TUserAssistList(IMainFrame& Frame, IPluginsHost& Host, QListWidget* List, QLabel* ShortHelp,
                    QObject* Parent);

    void btnUserAssistClick();
    void FilterUserAssistList(const QString& Filter);
    void sbUserAssistInvokeSearch();
    void lbUserAssistClick();
    void lbUserAssistDblClick();
    void ListeinZwischenablagekopieren1Click();

    // The decoded entries; the list was read once it holds a value.
    QStringList FUserAssistData;
    bool DataRead() const { return read_; }

    vx::base::TOsEnum Os = vx::base::osWin10;
    QString RecentlyUsedFile;  // the desktop's list of recently used files
    // The pauses that let the user read the progress texts; tests make them instant.
    std::function<void(int Ms)> Pause;

    QListWidget* lbUserAssist;
    QLineEdit* sbUserAssist = nullptr;
    QMenu* pmUserAssist = nullptr;
    QAction* ListeinZwischenablagekopieren1 = nullptr;

private:
    IMainFrame& frame_;
    IPluginsHost& host_;
    QLabel* shortHelp_;
    bool read_ = false;
};

}  // namespace vx::app
