#include "base/ui/yes_no_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

using namespace vx::ui;

namespace {

// Runs the dialog for real and lets `act` operate it once the modal loop is running.
int runWith(TfmYesNoDlg& dlg, std::function<void()> act) {
    QTimer::singleShot(0, &dlg, [act] { act(); });
    return dlg.ShowModal();
}

QString shownText(const QLabel* label) {
    QTextDocument doc;
    doc.setHtml(label->text());
    return doc.toPlainText();
}

struct HookReset {
    ~HookReset() {
        TfmYesNoDlg::SetAnswerHook(nullptr);
        TfmYesNoDlg::SetLinkOpener(nullptr);
    }
};

}  // namespace

TEST(YesNoDlg, DefaultsAfterCreation) {
    TfmYesNoDlg dlg;
    EXPECT_EQ(dlg.size(), QSize(445, 411));
    EXPECT_FALSE(dlg.AutoClose());
    EXPECT_EQ(dlg.AutoCloseAfterSeconds(), 30);
    EXPECT_EQ(dlg.AutoCloseResult(), mrNo);
    EXPECT_FALSE(dlg.AutoCloseTimer->isActive());
    EXPECT_EQ(dlg.ImageIndex(), 3);
    EXPECT_FALSE(dlg.btnYes->isHidden());
    EXPECT_FALSE(dlg.btnNo->isHidden());
    EXPECT_TRUE(dlg.btnOK->isHidden());
    EXPECT_TRUE(dlg.btnCancel->isHidden());
    EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(YesNoDlg, ButtonsByMaskWithTheirPlacesAndResults) {
    const struct {
        tButtons mask;
        bool yes, no, ok, cancel;
        int okLeft;
    } cases[] = {
        {dbOK, false, false, true, false, 331},   {dbOK | dbCancel, false, false, true, true, 222},
        {dbYesNo, true, true, false, false, 222}, {dbYesNoCancel, true, true, false, true, 222},
        {0, false, false, false, false, 222},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        TfmYesNoDlg dlg;
        dlg.ShowUserMessage("Kopf", "Text", tIconName::inInfo, c.mask, false);
        EXPECT_EQ(!dlg.btnYes->isHidden(), c.yes);
        EXPECT_EQ(!dlg.btnNo->isHidden(), c.no);
        EXPECT_EQ(!dlg.btnOK->isHidden(), c.ok);
        EXPECT_EQ(!dlg.btnCancel->isHidden(), c.cancel);
        EXPECT_EQ(dlg.btnOK->x(), c.okLeft);
    }

    // Mask 11 with four own captions: the first, second and fourth show; OK stays hidden.
    const QStringList texts{"Alle", "Keine", "Weiter", "Zurück"};
    const struct {
        QPushButton* TfmYesNoDlg::*button;
        int result;
        const char* caption;
    } clicks[] = {{&TfmYesNoDlg::btnYes, mrYes, "Alle"},
                  {&TfmYesNoDlg::btnNo, mrNo, "Keine"},
                  {&TfmYesNoDlg::btnCancel, mrCancel, "Zurück"}};
    for (const auto& c : clicks) {
        TfmYesNoDlg dlg;
        dlg.ShowUserMessage("Frage", "Was tun?", tIconName::inQuestion, dbYesNoCancel, false,
                            &texts);
        EXPECT_TRUE(dlg.btnOK->isHidden());
        EXPECT_EQ(dlg.btnOK->text(), "Weiter");
        QPushButton* button = dlg.*c.button;
        EXPECT_EQ(button->text(), c.caption);
        EXPECT_EQ(runWith(dlg, [button] { QTest::mouseClick(button, Qt::LeftButton); }), c.result);
        EXPECT_EQ(dlg.ModalResult(), c.result);
    }

    // Empty and missing captions keep the defaults.
    TfmYesNoDlg dlg;
    const QStringList partial{"", "Nie"};
    dlg.ShowUserMessage("", "", tIconName::inNone, dbYesNo | dbOK | dbCancel, false, &partial);
    EXPECT_EQ(dlg.btnYes->text(), "&Ja");
    EXPECT_EQ(dlg.btnNo->text(), "Nie");
    EXPECT_EQ(dlg.btnOK->text(), "&OK");
    EXPECT_EQ(dlg.btnCancel->text(), "A&bbruch");
}

TEST(YesNoDlg, KeyboardEnterTakesTheFirstButtonAndEscapeCancels) {
    {
        TfmYesNoDlg dlg;
        dlg.ShowUserMessage("F", "Löschen?", tIconName::inQuestion, dbYesNo, false);
        EXPECT_EQ(runWith(dlg, [&] { QTest::keyClick(&dlg, Qt::Key_Escape); }), mrCancel);
    }
    {
        TfmYesNoDlg dlg;
        dlg.ShowUserMessage("F", "Weiter?", tIconName::inQuestion, dbOK | dbCancel, false);
        EXPECT_EQ(runWith(dlg,
                          [&] {
                              EXPECT_TRUE(dlg.btnOK->isDefault());
                              QTest::keyClick(&dlg, Qt::Key_Return);
                          }),
                  mrOk);
    }
}

TEST(YesNoDlg, CountdownClosesWithThePresetAnswer) {
    TfmYesNoDlg dlg;
    dlg.ShowUserMessage("Info", "Gleich vorbei", tIconName::inInfo, dbOK, false);
    dlg.SetAutoClose(true);
    dlg.SetAutoCloseAfterSeconds(5);
    dlg.SetAutoCloseResult(mrOk);
    dlg.AutoCloseTimer->setInterval(10);  // a short second keeps the test quick
    EXPECT_TRUE(dlg.hlblTimeRemaining->isVisibleTo(&dlg));

    QStringList seen;  // what the label showed before each tick
    bool okHadFocus = false;
    dlg.OnAskCanClose = [&](QObject* sender, bool& canClose) {
        EXPECT_EQ(sender, &dlg);
        EXPECT_FALSE(canClose);
        if (seen.isEmpty()) okHadFocus = dlg.btnOK->isDefault() && dlg.focusWidget() == dlg.btnOK;
        seen << shownText(dlg.hlblTimeRemaining);
    };
    EXPECT_EQ(dlg.ShowModal(), mrOk);
    EXPECT_TRUE(okHadFocus);
    ASSERT_EQ(seen.size(), 5);
    EXPECT_EQ(seen[1], "Schließe Fenster automatisch in 4 Sekunden");
    EXPECT_EQ(seen[4], "Schließe Fenster automatisch in 1 Sekunden");
    // Closing switches the countdown off again.
    EXPECT_FALSE(dlg.AutoClose());
    EXPECT_FALSE(dlg.AutoCloseTimer->isActive());
    EXPECT_FALSE(dlg.hlblTimeRemaining->isVisibleTo(&dlg));
}

TEST(YesNoDlg, AskCanCloseEndsTheCountdownEarly) {
    TfmYesNoDlg dlg;
    dlg.ShowUserMessage("Frage", "Warten?", tIconName::inQuestion, dbYesNo, false);
    dlg.SetAutoClose(true);
    dlg.SetAutoCloseAfterSeconds(1000);
    dlg.SetAutoCloseResult(mrYes);
    dlg.AutoCloseTimer->setInterval(5);
    int ticks = 0;
    dlg.OnAskCanClose = [&](QObject*, bool& canClose) { canClose = ++ticks == 3; };
    EXPECT_EQ(dlg.ShowModal(), mrYes);
    EXPECT_EQ(ticks, 3);
}

TEST(YesNoDlg, DoNotShowAgainBoxIsReported) {
    TfmYesNoDlg dlg;
    dlg.ShowUserMessage("Frage", "Noch einmal?", tIconName::inQuestion, dbYesNo, true);
    EXPECT_EQ(dlg.cbxDoNotShowAgain->text(), "Diese Nachricht nicht mehr anzeigen");
    EXPECT_EQ(runWith(dlg,
                      [&] {
                          QTest::mouseClick(dlg.cbxDoNotShowAgain, Qt::LeftButton, {},
                                            QPoint(5, dlg.cbxDoNotShowAgain->height() / 2));
                          QTest::mouseClick(dlg.btnNo, Qt::LeftButton);
                      }),
              mrNo);
    EXPECT_TRUE(dlg.DoNotShowAgainChecked());

    TfmYesNoDlg without;
    without.ShowUserMessage("Frage", "Noch einmal?", tIconName::inQuestion, dbYesNo, false);
    EXPECT_TRUE(without.cbxDoNotShowAgain->isHidden());
    EXPECT_FALSE(without.DoNotShowAgainChecked());
}

TEST(YesNoDlg, EscapedNamesShowLiterallyAndLineBreaksBreak) {
    TfmYesNoDlg dlg;
    const QString name = "/home/anna/a<b>&amp;c \"x\".txt";
    dlg.ShowUserMessage("Frage", "<b>Datei</b> " + EscapeHtmlText(name) + " löschen?\nSicher?",
                        tIconName::inQuestion, dbYesNo, false);
    EXPECT_EQ(shownText(dlg.HTMLabel1), "Datei " + name + " löschen?\nSicher?");
}

TEST(YesNoDlg, FormattedValuesAreEscapedOnce) {
    EXPECT_EQ(FormatMessageHtml("<b>%1</b> nach %2 (%3)", {"a<b>.txt", "%1 & co"}),
              "<b>a&lt;b&gt;.txt</b> nach %1 &amp; co (%3)");
    TfmYesNoDlg dlg;
    dlg.ShowUserMessage(
        "Frage", FormatMessageHtml("Schlüssel <i>%1</i> entfernen?", {"HKCU\\Software\\<Test>"}),
        tIconName::inQuestion, dbYesNo, false);
    EXPECT_EQ(shownText(dlg.HTMLabel1), "Schlüssel HKCU\\Software\\<Test> entfernen?");
}

TEST(YesNoDlg, IconsAndHeader) {
    const struct {
        tIconName icon;
        int index;
    } cases[] = {{tIconName::inNone, -1},
                 {tIconName::inWarning, 0},
                 {tIconName::inInfo, 1},
                 {tIconName::inError, 2},
                 {tIconName::inQuestion, 3}};
    for (const auto& c : cases) {
        TfmYesNoDlg dlg;
        dlg.ShowUserMessage("Vellumtrex Rirozere - Info", "x", c.icon, dbOK, false);
        EXPECT_EQ(dlg.ImageIndex(), c.index);
        EXPECT_EQ(dlg.img->isHidden(), c.index < 0);
        EXPECT_EQ(dlg.lblHeaderCaption->text(), "Vellumtrex Rirozere - Info");
    }
}

TEST(YesNoDlg, OnlyWebLinksOpen) {
    HookReset reset;
    QList<QUrl> opened;
    TfmYesNoDlg::SetLinkOpener([&](const QUrl& url) { opened << url; });
    TfmYesNoDlg dlg;
    dlg.ShowUserMessage("Info", "<a href=\"https://example.org/x\">x</a>", tIconName::inInfo, dbOK,
                        false, nullptr, QColor("#0588F3"));
    EXPECT_EQ(dlg.HTMLabel1->palette().color(QPalette::Link), QColor("#0588F3"));
    EXPECT_EQ(dlg.hlblTimeRemaining->palette().color(QPalette::WindowText), QColor("#0588F3"));
    for (const char* link : {"https://example.org/x", "mailto:a@example.org", "hilfe.html",
                             "HTTP://example.org", "httpx-handler://run"})
        QMetaObject::invokeMethod(dlg.HTMLabel1, "linkActivated", Q_ARG(QString, link));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl("https://example.org/x"));
}

TEST(YesNoDlg, AnswerHookAnswersWithoutAUser) {
    HookReset reset;
    QString asked;
    TfmYesNoDlg::SetAnswerHook([&](TfmYesNoDlg& dlg) -> std::optional<int> {
        asked = shownText(dlg.HTMLabel1);
        dlg.cbxDoNotShowAgain->setChecked(true);
        return mrYes;
    });
    TfmYesNoDlg dlg;
    dlg.ShowUserMessage("Frage", "Weiter?", tIconName::inQuestion, dbYesNo, true);
    EXPECT_EQ(dlg.ShowModal(), mrYes);
    EXPECT_EQ(asked, "Weiter?");
    EXPECT_TRUE(dlg.DoNotShowAgainChecked());
    EXPECT_FALSE(dlg.isVisible());

    // No answer: the dialog runs as usual.
    TfmYesNoDlg::SetAnswerHook([](TfmYesNoDlg&) { return std::optional<int>(); });
    TfmYesNoDlg real;
    real.ShowUserMessage("Frage", "Weiter?", tIconName::inQuestion, dbYesNo, false);
    EXPECT_EQ(runWith(real, [&] { QTest::mouseClick(real.btnYes, Qt::LeftButton); }), mrYes);
}

TEST(YesNoDlg, ButtonCaptionsStayReadableOnDarkAndLightButtons) {
    const QPalette saved = QApplication::palette();
    for (const bool dark : {false, true}) {
        QPalette pal = saved;
        pal.setColor(QPalette::Button, dark ? QColor("#363636") : QColor("#E3EFFA"));
        pal.setColor(QPalette::ButtonText, dark ? QColor("#F0F0F0") : QColor("#1E1E1E"));
        QApplication::setPalette(pal);
        TfmYesNoDlg dlg;
        dlg.ShowUserMessage("Info", "x", tIconName::inInfo, dbOK, false);
        QColor caption;
        runWith(dlg, [&] {
            caption = dlg.btnOK->palette().color(QPalette::ButtonText);
            dlg.done(mrOk);
        });
        EXPECT_EQ(caption, dark ? QColor("#F0F0F0") : QColor(21, 73, 143)) << dark;
    }
    QApplication::setPalette(saved);
}
