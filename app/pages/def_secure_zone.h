#pragma once
// TfmDefSecureZone "Sichere Löschzone festlegen": description, folder and file mask of one secure
// deletion zone. Created for each use and freed after it; the caller checks what was entered.
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vx::app {

class TfmDefSecureZone : public QDialog {
    Q_OBJECT
  public:
    static constexpr int ClientWidth = 441;
    static constexpr int ClientHeight = 367;

    explicit TfmDefSecureZone(QWidget* owner = nullptr);

    // Modal results: 1 OK, 2 Abbruch.
    int ShowModal() { return exec(); }
    int exec() override;

    // Seam for programs under test: asked at every modal run; an answer ends the run at once with
    // that result (the hook may fill the edits first), no answer runs the dialog as usual.
    using AnswerHook = std::function<std::optional<int>(TfmDefSecureZone& dialog)>;
    static void SetAnswerHook(AnswerHook hook);

    QLineEdit* edtDescription = nullptr;
    QLineEdit* dedtDirectory = nullptr;
    QToolButton* btnBrowseDirectory = nullptr;
    QLineEdit* edtMask = nullptr;
    QLabel* lblInfo = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void browseDirectory();
};

}  // namespace vx::app
