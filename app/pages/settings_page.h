#pragma once
#include <QString>

#include "app/main_page.h"

class QCheckBox;
class QPushButton;
class QTabWidget;

namespace vx::app {

// The options page. Most of its options are not built yet; the tabs that navigation selects,
// "Kurzhilfe anzeigen" (the back hint), the group "Protokoll" and the reset of the switched-off
// messages are here.
class TSettingsPage : public TMainPage {
    Q_OBJECT
public:
    explicit TSettingsPage(IMainFrame& frame, QWidget* parent = nullptr);

    QTabWidget* pcSettings = nullptr;
    QCheckBox* cbShortHelp = nullptr;
    QCheckBox* cbLogbuch = nullptr;                // "Logbuch führen"
    QCheckBox* cbLogDatei = nullptr;               // "Logdatei schreiben"
    QPushButton* lblShowDirectoryLogfile = nullptr;  // "Speicherort anzeigen..."
    // Usable while a message is switched off; a click shows them all again.
    QPushButton* btnResetMessageIDArray = nullptr;
    void btnResetMessageIDArrayClick();

    // Selects a tab of pcSettings by its object name ("tsGeneral", "tsRegScan", ...).
    void SelectTab(const QString& Name);
    QString ActiveTabName() const;
    // Captions of the two logon-start buttons; they come with the options page.
    void RefreshLogonTaskButtons() {}

    void ApplySettings(const TQuillmarkSettings& settings) override;
    void CollectSettings(TQuillmarkSettings& settings) const override;
};

}  // namespace vx::app
