#pragma once
// The suite's own message box: header line, icon, a message in the HTML of the suite's labels, up
// to four buttons chosen by a bit mask, an optional "Diese Nachricht nicht mehr anzeigen" box and
// an optional countdown that closes the window with a preset answer. The caller creates the dialog,
// fills it with ShowUserMessage, runs it with ShowModal (or exec), reads the answer and the box,
// and frees it.
#include <QColor>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QUrl;

namespace vx::ui {

enum class tDialogButtons { tdbYes, tdbNo, tdbOK, tdbCancel };

// Set of tDialogButtons as a bit mask.
using tButtons = int;
constexpr tButtons dbYes = 1;
constexpr tButtons dbNo = 2;
constexpr tButtons dbOK = 4;
constexpr tButtons dbCancel = 8;
constexpr tButtons dbYesNo = dbYes | dbNo;
constexpr tButtons dbYesNoCancel = dbYes | dbNo | dbCancel;

enum class tIconName { inNone, inWarning, inInfo, inError, inQuestion };

// Modal results.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrYes = 6;
constexpr int mrNo = 7;

// Asked once per countdown second; setting canClose ends the countdown at once.
using tAskCanClose = std::function<void(QObject* sender, bool& canClose)>;

// Text meant to be read as written inside the dialog's HTML: file names, paths, registry keys.
// "<", ">", "&" and quotes are escaped so that "a<b&c.txt" shows literally.
QString EscapeHtmlText(const QString& text);
// The message's HTML with %1 ... %9 replaced by the values, each escaped; one pass, so a value
// that itself holds "%2" stays as written. Markers without a value stay.
QString FormatMessageHtml(const QString& html, const QStringList& plainValues);

class TfmYesNoDlg : public QDialog {
    Q_OBJECT
  public:
    static constexpr int ClientWidth = 445;
    static constexpr int ClientHeight = 411;

    explicit TfmYesNoDlg(QWidget* owner = nullptr);
    ~TfmYesNoDlg() override;

    // Fills the dialog; does not show it. buttonTexts: the first up to four non-empty entries
    // replace the captions in the order Yes, No, OK, Cancel. An invalid linkColor keeps the current
    // one.
    void ShowUserMessage(const QString& header, const QString& text, tIconName icon,
                         tButtons buttons, bool showDoNotShowAgain,
                         const QStringList* buttonTexts = nullptr,
                         const QColor& linkColor = QColor());

    bool AutoClose() const { return autoClose_; }
    void SetAutoClose(bool value);
    int AutoCloseAfterSeconds() const { return autoCloseAfterSeconds_; }
    void SetAutoCloseAfterSeconds(int seconds) { autoCloseAfterSeconds_ = seconds; }
    int AutoCloseResult() const { return autoCloseResult_; }
    void SetAutoCloseResult(int result) { autoCloseResult_ = result; }

    tAskCanClose OnAskCanClose;

    // Runs the dialog modally and gives the modal result.
    int ShowModal() { return exec(); }
    int exec() override;
    int ModalResult() const { return result(); }
    bool DoNotShowAgainChecked() const;
    // Image shown in the header: 0 risk, 1 info, 2 cancel, 3 help; -1 when the image is hidden.
    int ImageIndex() const { return imageIndex_; }

    // Seam for programs under test: when set, every modal run asks it first; an answer ends the run
    // at once with that result (the hook may tick the box), no answer runs the dialog as usual.
    using AnswerHook = std::function<std::optional<int>(TfmYesNoDlg& dialog)>;
    static void SetAnswerHook(AnswerHook hook);
    // Opens the web addresses of the message's links; the desktop's browser unless replaced.
    using LinkOpener = std::function<void(const QUrl& url)>;
    static void SetLinkOpener(LinkOpener opener);

    // Controls, under the names the callers and the translation use.
    QFrame* scPanel1 = nullptr;
    QFrame* Panel1 = nullptr;
    QFrame* scHeader = nullptr;
    QLabel* lblHeaderCaption = nullptr;
    QLabel* img = nullptr;
    QLabel* hlblTimeRemaining = nullptr;
    QScrollArea* MessageScroller = nullptr;
    QLabel* HTMLabel1 = nullptr;
    QFrame* FlatPanel2 = nullptr;
    QCheckBox* cbxDoNotShowAgain = nullptr;
    QPushButton* btnYes = nullptr;
    QPushButton* btnNo = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QTimer* AutoCloseTimer = nullptr;

  public slots:
    void done(int result) override;
    // Escape and the window's close command answer Cancel (2).
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private slots:
    void AutoCloseTimerTimer();
    void HTMLabel1LinkClick(const QString& link);

  private:
    QPushButton* buttonForResult(int result) const;
    void showRemaining(int seconds);

    bool autoClose_ = false;
    int autoCloseAfterSeconds_ = 30;
    int autoCloseResult_ = mrNo;
    int counter_ = 0;
    tButtons buttons_ = dbYesNo;
    int imageIndex_ = 3;
    QPoint dragOffset_;
    bool dragging_ = false;
};

}  // namespace vx::ui
