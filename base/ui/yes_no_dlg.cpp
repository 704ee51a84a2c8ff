#include "base/ui/yes_no_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace vx::ui {
namespace {

TfmYesNoDlg::AnswerHook& answerHook() {
    static TfmYesNoDlg::AnswerHook hook;
    return hook;
}

TfmYesNoDlg::LinkOpener& linkOpener() {
    static TfmYesNoDlg::LinkOpener opener;
    return opener;
}

const char* const kTimeRemainingText =
    "<P align=\"left\">Schließe Fenster automatisch in %1 Sekunden</P>";

// Caption colour of the buttons (red 21, green 73, blue 143).
const QColor kButtonTextColor(21, 73, 143);
const QColor kTimeRemainingDefault(0, 255, 255);  // aqua

QFont dialogFont(bool bold) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    font.setBold(bold);
    return font;
}

// The suite's texts break lines with <BR>; a plain line break in a caller's text means the same.
QString toLabelHtml(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    text.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    return text;
}

QPixmap iconPixmap(tIconName icon) {
    QStyle::StandardPixmap which = QStyle::SP_MessageBoxQuestion;
    switch (icon) {
        case tIconName::inWarning:
            which = QStyle::SP_MessageBoxWarning;
            break;
        case tIconName::inInfo:
            which = QStyle::SP_MessageBoxInformation;
            break;
        case tIconName::inError:
            which = QStyle::SP_MessageBoxCritical;
            break;
        default:
            break;
    }
    return QApplication::style()->standardIcon(which).pixmap(48, 48);
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, int left) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(left, 43, 100, 41);
    button->setFont(dialogFont(true));
    QPalette pal = button->palette();
    pal.setColor(QPalette::ButtonText, kButtonTextColor);
    button->setPalette(pal);
    button->setAutoDefault(true);
    button->hide();
    return button;
}

}  // namespace

QString EscapeHtmlText(const QString& text) {
    return text.toHtmlEscaped();
}

QString FormatMessageHtml(const QString& html, const QStringList& plainValues) {
    QString out;
    out.reserve(html.size());
    for (qsizetype i = 0; i < html.size(); ++i) {
        const QChar c = html.at(i);
        if (c == QLatin1Char('%') && i + 1 < html.size() && html.at(i + 1) >= QLatin1Char('1') &&
            html.at(i + 1) <= QLatin1Char('9')) {
            const int index = html.at(i + 1).unicode() - '1';
            if (index < plainValues.size()) {
                out += EscapeHtmlText(plainValues.at(index));
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

TfmYesNoDlg::TfmYesNoDlg(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("fmYesNoDlg"));
    setFont(dialogFont(false));
    setFixedSize(ClientWidth, ClientHeight);

    scPanel1 = new QFrame(this);
    scPanel1->setObjectName(QStringLiteral("scPanel1"));
    scPanel1->setGeometry(0, 0, ClientWidth, ClientHeight);
    scPanel1->setAutoFillBackground(true);

    const int stripHeight = 96;
    Panel1 = new QFrame(scPanel1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, ClientWidth, ClientHeight - stripHeight);
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    white.setColor(QPalette::Text, Qt::black);
    Panel1->setPalette(white);

    scHeader = new QFrame(Panel1);
    scHeader->setObjectName(QStringLiteral("scHeader"));
    scHeader->setGeometry(0, 0, ClientWidth, 70);
    scHeader->setAutoFillBackground(true);
    QPalette header = scHeader->palette();
    header.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2B));
    header.setColor(QPalette::WindowText, Qt::white);
    scHeader->setPalette(header);
    scHeader->installEventFilter(this);
    scHeader->setCursor(Qt::SizeAllCursor);

    img = new QLabel(scHeader);
    img->setObjectName(QStringLiteral("img"));
    img->setGeometry(6, 12, 48, 48);
    img->setPixmap(iconPixmap(tIconName::inQuestion));
    img->setAttribute(Qt::WA_TransparentForMouseEvents);

    lblHeaderCaption = new QLabel(scHeader);
    lblHeaderCaption->setObjectName(QStringLiteral("lblHeaderCaption"));
    lblHeaderCaption->setGeometry(60, 6, ClientWidth - 66, 40);
    QFont captionFont(QStringLiteral("Segoe UI"));
    captionFont.setPixelSize(16);
    lblHeaderCaption->setFont(captionFont);
    lblHeaderCaption->setTextFormat(Qt::PlainText);
    // Set on the label itself: under an application style sheet palettes do not pass to children.
    lblHeaderCaption->setPalette(header);
    lblHeaderCaption->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* glow = new QGraphicsDropShadowEffect(lblHeaderCaption);
    glow->setOffset(0, 0);
    glow->setBlurRadius(8);
    glow->setColor(QColor(255, 255, 255, 110));
    lblHeaderCaption->setGraphicsEffect(glow);

    hlblTimeRemaining = new QLabel(scHeader);
    hlblTimeRemaining->setObjectName(QStringLiteral("hlblTimeRemaining"));
    hlblTimeRemaining->setGeometry(60, 48, ClientWidth - 66, 20);
    hlblTimeRemaining->setTextFormat(Qt::RichText);
    hlblTimeRemaining->setFont(dialogFont(true));
    hlblTimeRemaining->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette remaining = hlblTimeRemaining->palette();
    remaining.setColor(QPalette::WindowText, kTimeRemainingDefault);
    hlblTimeRemaining->setPalette(remaining);
    hlblTimeRemaining->hide();

    // The message may be longer than the window (lists of files): it scrolls rather than being cut.
    MessageScroller = new QScrollArea(Panel1);
    MessageScroller->setObjectName(QStringLiteral("MessageScroller"));
    MessageScroller->setGeometry(0, 70, ClientWidth, ClientHeight - stripHeight - 70);
    MessageScroller->setFrameShape(QFrame::NoFrame);
    MessageScroller->setWidgetResizable(true);
    MessageScroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MessageScroller->viewport()->setAutoFillBackground(true);
    MessageScroller->viewport()->setPalette(white);

    HTMLabel1 = new QLabel;
    HTMLabel1->setObjectName(QStringLiteral("HTMLabel1"));
    HTMLabel1->setTextFormat(Qt::RichText);
    HTMLabel1->setWordWrap(true);
    HTMLabel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    HTMLabel1->setMargin(8);
    HTMLabel1->setAutoFillBackground(true);
    HTMLabel1->setPalette(white);
    HTMLabel1->setOpenExternalLinks(false);
    HTMLabel1->setTextInteractionFlags(Qt::TextBrowserInteraction);
    connect(HTMLabel1, &QLabel::linkActivated, this, &TfmYesNoDlg::HTMLabel1LinkClick);
    MessageScroller->setWidget(HTMLabel1);

    FlatPanel2 = new QFrame(scPanel1);
    FlatPanel2->setObjectName(QStringLiteral("FlatPanel2"));
    FlatPanel2->setGeometry(0, ClientHeight - stripHeight, ClientWidth, stripHeight);

    cbxDoNotShowAgain =
        new QCheckBox(QStringLiteral("Diese Nachricht nicht mehr anzeigen"), FlatPanel2);
    cbxDoNotShowAgain->setObjectName(QStringLiteral("cbxDoNotShowAgain"));
    cbxDoNotShowAgain->setGeometry(6, 15, 425, 20);
    cbxDoNotShowAgain->setFont(dialogFont(true));
    cbxDoNotShowAgain->hide();

    btnYes = makeButton(FlatPanel2, "btnYes", QStringLiteral("&Ja"), 4);
    btnNo = makeButton(FlatPanel2, "btnNo", QStringLiteral("&Nein"), 113);
    btnOK = makeButton(FlatPanel2, "btnOK", QStringLiteral("&OK"), 222);
    btnCancel = makeButton(FlatPanel2, "btnCancel", QStringLiteral("A&bbruch"), 331);
    connect(btnYes, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(btnNo, &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(btnOK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

    AutoCloseTimer = new QTimer(this);
    AutoCloseTimer->setObjectName(QStringLiteral("AutoCloseTimer"));
    AutoCloseTimer->setInterval(1000);
    connect(AutoCloseTimer, &QTimer::timeout, this, &TfmYesNoDlg::AutoCloseTimerTimer);

    // Values after creation: Yes and No, question icon, no countdown.
    btnYes->show();
    btnNo->show();
}

TfmYesNoDlg::~TfmYesNoDlg() = default;

void TfmYesNoDlg::ShowUserMessage(const QString& header, const QString& text, tIconName icon,
                                  tButtons buttons, bool showDoNotShowAgain,
                                  const QStringList* buttonTexts, const QColor& linkColor) {
    if (!header.isEmpty()) {
        lblHeaderCaption->setText(header);
        setWindowTitle(header);
    }
    cbxDoNotShowAgain->setVisible(showDoNotShowAgain);
    if (!text.isEmpty()) HTMLabel1->setText(toLabelHtml(text));

    if (icon == tIconName::inNone) {
        img->hide();
        imageIndex_ = -1;
    } else {
        img->setPixmap(iconPixmap(icon));
        img->show();
        imageIndex_ = static_cast<int>(icon) - 1;
    }

    buttons_ = buttons;
    btnYes->setVisible(buttons & dbYes);
    btnNo->setVisible(buttons & dbNo);
    btnOK->setVisible(buttons & dbOK);
    btnCancel->setVisible(buttons & dbCancel);
    // A lone OK sits at the right end, where Cancel would be.
    btnOK->move(buttons == dbOK ? btnCancel->x() : 222, btnOK->y());

    if (buttonTexts) {
        QPushButton* const order[] = {btnYes, btnNo, btnOK, btnCancel};
        for (int i = 0; i < 4 && i < buttonTexts->size(); ++i)
            if (!buttonTexts->at(i).isEmpty()) order[i]->setText(buttonTexts->at(i));
    }

    if (linkColor.isValid()) {
        QPalette pal = HTMLabel1->palette();
        pal.setColor(QPalette::Link, linkColor);
        pal.setColor(QPalette::LinkVisited, linkColor);
        HTMLabel1->setPalette(pal);
        QPalette remaining = hlblTimeRemaining->palette();
        remaining.setColor(QPalette::WindowText, linkColor);
        hlblTimeRemaining->setPalette(remaining);
    }
}

void TfmYesNoDlg::SetAutoClose(bool value) {
    autoClose_ = value;
    hlblTimeRemaining->setVisible(value);
}

bool TfmYesNoDlg::DoNotShowAgainChecked() const {
    return !cbxDoNotShowAgain->isHidden() && cbxDoNotShowAgain->isChecked();
}

void TfmYesNoDlg::SetAnswerHook(AnswerHook hook) {
    answerHook() = std::move(hook);
}

void TfmYesNoDlg::SetLinkOpener(LinkOpener opener) {
    linkOpener() = std::move(opener);
}

int TfmYesNoDlg::exec() {
    if (answerHook()) {
        if (std::optional<int> answer = answerHook()(*this)) {
            done(*answer);
            return *answer;
        }
    }
    return QDialog::exec();
}

QPushButton* TfmYesNoDlg::buttonForResult(int result) const {
    switch (result) {
        case mrYes:
            return btnYes;
        case mrNo:
            return btnNo;
        case mrOk:
            return btnOK;
        case mrCancel:
            return btnCancel;
        default:
            return nullptr;
    }
}

void TfmYesNoDlg::showRemaining(int seconds) {
    hlblTimeRemaining->setText(QString::fromUtf8(kTimeRemainingText).arg(seconds));
}

void TfmYesNoDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The captions' dark blue needs a light button; on a dark style they take the style's text.
    for (QPushButton* b : {btnYes, btnNo, btnOK, btnCancel}) {
        QPalette pal = b->palette();
        const bool lightButton = pal.color(QPalette::Button).lightness() >= 128;
        pal.setColor(
            QPalette::ButtonText,
            lightButton ? kButtonTextColor : QApplication::palette().color(QPalette::ButtonText));
        b->setPalette(pal);
    }
    HTMLabel1->update();
    QPushButton* focus = nullptr;
    if (autoClose_) {
        hlblTimeRemaining->show();
        counter_ = 0;
        focus = buttonForResult(autoCloseResult_);
        // Shown from the start, so the user knows at once that the window will close by itself.
        showRemaining(autoCloseAfterSeconds_);
        AutoCloseTimer->start();
    } else {
        for (QPushButton* b : {btnYes, btnNo, btnOK, btnCancel})
            if (!b->isHidden()) {
                focus = b;
                break;
            }
    }
    if (focus && !focus->isHidden()) {
        focus->setDefault(true);
        focus->setFocus(Qt::OtherFocusReason);
    }
}

void TfmYesNoDlg::AutoCloseTimerTimer() {
    ++counter_;
    bool canClose = false;
    if (OnAskCanClose) OnAskCanClose(this, canClose);
    if (canClose || counter_ >= autoCloseAfterSeconds_) {
        AutoCloseTimer->stop();
        done(autoCloseResult_);
        return;
    }
    showRemaining(autoCloseAfterSeconds_ - counter_);
    QCoreApplication::processEvents();
}

void TfmYesNoDlg::done(int result) {
    AutoCloseTimer->stop();
    SetAutoClose(false);
    counter_ = 0;
    QDialog::done(result);
}

void TfmYesNoDlg::reject() {
    done(mrCancel);
}

void TfmYesNoDlg::HTMLabel1LinkClick(const QString& link) {
    if (!link.startsWith(QLatin1String("http"))) return;
    // Only web addresses: a scheme that merely begins with "http" could start any program.
    const QUrl url(link);
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) return;
    if (linkOpener())
        linkOpener()(url);
    else
        QDesktopServices::openUrl(url);
}

bool TfmYesNoDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scHeader) {
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* e = static_cast<QMouseEvent*>(event);
                if (e->button() == Qt::LeftButton) {
                    dragging_ = true;
                    dragOffset_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
                    return true;
                }
                break;
            }
            case QEvent::MouseMove:
                if (dragging_) {
                    move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() -
                         dragOffset_);
                    return true;
                }
                break;
            case QEvent::MouseButtonRelease:
                dragging_ = false;
                break;
            default:
                break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace vx::ui
