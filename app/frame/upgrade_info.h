#pragma once
// TfmUpgradeInfo: the window "Neue Hauptversion" that shows the maker's page about a new major
// version, with the box "Diese Nachricht nie mehr anzeigen?". The page is shown as it came; it
// loads nothing further (no pictures or files), and its links open only when they are https.
#include <QDialog>
#include <QTextBrowser>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace vx::app {

class TUpgradeViewer : public QTextBrowser {
  public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int type, const QUrl& name) override;
};

class TfmUpgradeInfo : public QDialog {
    Q_OBJECT
  public:
    explicit TfmUpgradeInfo(QWidget* parent = nullptr);

    void LoadHtml(const QString& Html);
    // Opens https links with the desktop; true (handled) for every link.
    bool HTMLViewer1HotSpotClick(const QUrl& Target);
    // Modal; tests answer in the hook instead.
    int ShowModal();
    static void SetShowHook(std::function<int(TfmUpgradeInfo&)> Hook);

    TUpgradeViewer* HTMLViewer1 = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QCheckBox* cbDoNeverShow = nullptr;
    QPushButton* btnUpdate2 = nullptr;
    std::function<void(const QUrl&)> OpenUrl;
};

}  // namespace vx::app
