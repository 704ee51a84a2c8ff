#pragma once
#include <QString>

#include "app/main_page.h"

class QCheckBox;
class QTabWidget;

namespace vx::app {

// The options page. Its options are not built yet; the tabs that navigation
// selects and "Kurzhilfe anzeigen" (the back hint) are here.
class TSettingsPage : public TMainPage {
    Q_OBJECT
public:
    explicit TSettingsPage(IMainFrame& frame, QWidget* parent = nullptr);

    QTabWidget* pcSettings = nullptr;
    QCheckBox* cbShortHelp = nullptr;

    // Selects a tab of pcSettings by its object name ("tsGeneral", "tsRegScan", ...).
    void SelectTab(const QString& Name);
    QString ActiveTabName() const;
    // Captions of the two logon-start buttons; they come with the options page.
    void RefreshLogonTaskButtons() {}

    void ApplySettings(const TQuillmarkSettings& settings) override;
    void CollectSettings(TQuillmarkSettings& settings) const override;
};

}  // namespace vx::app
