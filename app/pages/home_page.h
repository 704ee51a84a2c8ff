#pragma once
// The home page: on the left the keyword search and the category buttons (their arrangement kept
// in Category.dat), on the right four collapsible panels (info centre, statistics of the
// system-error scanner, space maker, status of the background components with their activity
// indicators; their collapsed states kept in [CatPanels]).
#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

#include "app/frame/companions.h"
#include "frame_api/main_page.h"
#include "app/pages/category_search.h"

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace vx::app {

class TActivityIndicator;
class TCategoryButtons;
class TCategoryPanel;

class THomePage : public TMainPage {
    Q_OBJECT
public:
    explicit THomePage(IMainFrame& frame, QWidget* parent = nullptr);
    ~THomePage() override;

    // The frame's actions (the page jumps) by name; the page adds its own (system tools, the
    // forensic module, the about box).
    void SetActionSource(std::function<QAction*(const QString&)> Source);
    QAction* Action(const QString& Name) const;
    // FCategoryButtonStreamFile
    void SetCategoryButtonStreamFile(const QString& File) { FCategoryButtonStreamFile = File; }

    // ---- category buttons ----
    void InitializeCategoryButtons();
    void SaveCategoryButtons();
    // The options page's reset of the arrangement: the file goes, the defaults come back.
    void ResetCategoryButtons();
    void BindCategoryButtonActions();
    void LoadCategoryPanelStates();
    void SaveCategoryPanelStates();

    // ---- search ----
    bool SearchCategories(bool FindNext);
    void ShowSearchResult(bool Found);
    void ResetSearchIndicator();
    void ExecuteSelectedCategoryButton();
    // The text names the setup wizard and no category button.
    bool wizardWanted() const;
    // The box's text found a category button (the key that runs it resets the match index).
    bool categoryFound_ = false;
    QColor SearchIndicatorColor() const { return indicatorColor_; }
    int FLastMatchedCategoryEntryIndex() const { return FSearch.FLastMatchedCategoryEntryIndex; }

    // ---- panels ----
    void ResetStatisticCounters();
    void AdjustStatusPanelHeight();
    // The presence timer of the tray sets these two (tag 1 running, busy animation, hint).
    void SetTaskStarterActive(bool Active);
    void SetZoneMonitorActive(bool Active);
    void ApplySettings(const TQuillmarkSettings& Settings) override;
    void CollectSettings(TQuillmarkSettings& Settings) const override;

    // Statistics of the system-error scanner (the scanner fills them).
    struct TStatistics {
        int Found[3] = {0, 0, 0};  // low, medium, high
        int Fixed[3] = {0, 0, 0};
        int Analyses = 0;
        int Repairs = 0;
        double LastAnalysis = -1;
        double LastRepair = -1;
    } FStatistics;
    void RefreshStatistics();

    QLineEdit* searchCategory = nullptr;
    QFrame* shpSearchIndicator = nullptr;
    TCategoryButtons* CategoryButtons1 = nullptr;
    QScrollArea* sbCategoryButtons = nullptr;
    QScrollArea* cpgMain = nullptr;
    QList<TCategoryPanel*> Panels;  // in [CatPanels] order
    TCategoryPanel* cpInfoCenter = nullptr;
    TCategoryPanel* cpRegistryCleaner = nullptr;
    TCategoryPanel* cpRoommaker = nullptr;
    TCategoryPanel* CategoryPanel1 = nullptr;
    QPushButton* btnAbout = nullptr;
    QPushButton* btnStartWizard = nullptr;
    QProgressBar* pbRegLow = nullptr;
    QProgressBar* pbRegMedium = nullptr;
    QProgressBar* pbRegHigh = nullptr;
    QLabel* lblRegLow = nullptr;     // "minderschwer"
    QLabel* lblRegMedium = nullptr;  // "mittelschwer"
    QLabel* lblRegHigh = nullptr;    // "schwer"
    QLabel* lblRegCounts = nullptr;
    QPushButton* btnResetStatistik = nullptr;
    QLabel* lblRegScanner = nullptr;
    QLabel* lblRoomMakerFiles = nullptr;
    QLabel* lblRoomMakerSize = nullptr;  // "Demnächst: " and what the last collection found
    QProgressBar* pbRoomMaker = nullptr;
    QPushButton* btnRoomModerat = nullptr;
    QPushButton* btnRoomNormal = nullptr;
    QPushButton* btnRoomAggressiv = nullptr;
    QPushButton* btnRoomOn = nullptr;   // "An"
    QPushButton* btnRoomOff = nullptr;  // "Aus"
    QPushButton* btnRoomMakerSettings = nullptr;
    QGroupBox* gbPlatzschaffer = nullptr;     // "Arbeitsweise": holds pnlRoommakersetting
    QWidget* pnlRoommakersetting = nullptr;  // the three mode buttons
    QWidget* pnlRoomMakerSwitch = nullptr;   // "An" and "Aus"
    QLabel* hlblStatusInfo = nullptr;
    TActivityIndicator* acpOnlineActivity_notheming = nullptr;
    TActivityIndicator* acpSecureZoneActivityIndicator_notheming = nullptr;
    TActivityIndicator* acpTaskStarterActivity_notheming = nullptr;
    TActivityIndicator* acpRoomMakerActivity_notheming = nullptr;

    // The setup wizard is asked for by "Einrichtungsassistent".
    std::function<void()> OnStartWizard;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLeft(QVBoxLayout* column);
    void buildPanels();
    void createOwnActions();
    QString captionOf(const QString& Action) const;
    void toggleTaskStarter();
    void toggleZoneMonitor(Qt::MouseButton Button);
    void showAbout();

    QString FCategoryButtonStreamFile;
    TCategorySearch FSearch;
    TCompanions FCompanions;
    QColor indicatorColor_;
    std::function<QAction*(const QString&)> frameActions_;
    QList<QAction*> ownActions_;
    bool guard_ = false;
};

}  // namespace vx::app
