// The security tab of the options page: the overwrite method, its rounds and help texts, the
// re-trim after deleting and the swap cleared at shutdown.
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/pages/settings_page.h"
#include "frame_api/settings_model.h"

namespace vx::app {

namespace {

// Entering a help label shows its text, leaving it the general hint.
class HelpHover : public QObject {
public:
    HelpHover(TSettingsPage* page, int index) : QObject(page), page_(page), index_(index) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Enter) page_->HelpLabelEntered(index_);
        if (event->type() == QEvent::Leave) page_->HelpLabelLeft();
        return QObject::eventFilter(watched, event);
    }

private:
    TSettingsPage* page_;
    int index_;
};

}  // namespace

QString TSettingsPage::MethodHelpText(int Index) {
    switch (Index) {
        case 0:
            return QStringLiteral(
                "Überschreibt die Daten mit einer kryptografischen Zufallsdatenfolge. Aktuelle "
                "Untersuchungen von Forensik-Laboren haben ergeben, dass bereits beim einmaligen "
                "Überschreiben mit einer Zufallsfolge eine Rekonstruktion der Daten nicht mehr "
                "möglich ist.");
        case 1:
            return QStringLiteral(
                "Standard des amerikanischen Verteidigungsministeriums bis 2007. Daten werden dabei "
                "in 3 Durchläufen mit bestimmten Bitmustern und Zufallszahlen überschrieben. Wenn "
                "Sie die Anzahl Überschreibvorgänge z.B. auf 3 setzen, werden die Daten folglich 9 "
                "Mal überschrieben.");
        case 3:
            return QStringLiteral(
                "Sicherste Variante. Überschreibt Daten in 35 Durchgängen mit klar definierten "
                "Bitmustern und Zufallsdaten. Geeignet um nicht flüchtige Speicherbausteine zu "
                "löschen [Sehr zeitintensiv]. Die Angabe der Anzahl an Durchläufen wirkt sich "
                "nicht aus.");
        case 4:
            return QStringLiteral(
                "Wählen Sie bitte die Methode aus, mit der Ihre Daten gelöscht werden sollen.");
        case 16:
            return QStringLiteral(
                "Variation des Standards des amerikanischen Verteidigungsministeriums. Daten werden "
                "dabei in 7 Durchläufen mit bestimmten Bitmustern und Zufallszahlen überschrieben. "
                "Wenn Sie die Anzahl Überschreibvorgänge z.B. auf 3 setzen, werden die Daten "
                "folglich 21 Mal überschrieben.");
        case 17:
            return QStringLiteral(
                "VSITR-Standard (Richtlinien zum Geheimschutz von Verschlussachen beim Einsatz von "
                "Informationstechnik). Daten werden in insgesamt 7 Durchläufen mit bestimmten "
                "Bitmustern überschrieben. Wenn Sie die Anzahl Überschreibvorgänge z.B. auf 3 "
                "setzen, werden die Daten folglich 21 Mal überschrieben.");
        case 23:
            return QStringLiteral(
                "Das Löschverfahren ist eng an das vom BSI spezifizierte Verfahren BSI-2011-VS "
                "angelehnt. Die Daten werden in einem 1. Schritt mit Hilfe eines zufälligen und im "
                "Speicher gehaltenen Schlüssels mit AES 128 im CFB Mode verschlüsselt.Im 2. Schritt "
                "wird geprüft, ob dieses Überschreiben erfolgreich war. Der 3. Schritt überschreibt "
                "die Daten mit dem Muster FF. Abschließend wird im 4. Schritt der Erfolg des "
                "Überschreibens Stichprobenartig überprüft (10%). Der Schlüssel aus Schritt 1 wird "
                "vernichtet.");
        case 24:
            return QStringLiteral(
                "Überschreibt die Daten im ersten Schritt mit einer kryptografischen "
                "Zufallsdatenfolge. Im abschließenden zweiten Schritt wird das Muster 0xFF über die "
                "Daten geschrieben.");
        default:
            return QString();
    }
}

void TSettingsPage::buildSecurityTab(QWidget* tab) {
    auto* layout = new QVBoxLayout(tab);
    auto* methods = new QGroupBox(QStringLiteral("Löschverfahren"), tab);
    auto* grid = new QGridLayout(methods);
    const struct {
        QRadioButton** button;
        const char* name;
        const char* caption;
        const char* label;
        int text;
        TEraseMethod method;
    } rows[] = {
        {&rgFastOverwrite, "rgFastOverwrite", "kryptografische Zufallsdaten", "helpFast", 0,
         TEraseMethod::CryptoRandom},
        {&rgCryptoRandiomPlus, "rgCryptoRandiomPlus", "kryptografische Zufallsdaten PLUS",
         "Label76", 24, TEraseMethod::CryptoRandomPlus},
        {&rgBSI2011VS, "rgBSI2011VS", "BSI-2011-VS (modifiziert)", "helpBSI2011VS", 23,
         TEraseMethod::BSI2011VS},
        {&rgDoD, "rgDoD", "DOD 5220.22-M (E) )(*)", "helpDOD", 1, TEraseMethod::DoD},
        {&rgECE, "rgECE", "DOD 5220.22-M (ECE) (*)", "lbl22", 16, TEraseMethod::ECE},
        {&rgVSITR, "rgVSITR", "ehemaliger Deutscher Standard, VSITR (*)", "lbl21", 17,
         TEraseMethod::VSITR},
        {&rgGutmann, "rgGutmann", "Peter Gutman (gilt nicht für Sichere Zonen)", "helpGutmann", 3,
         TEraseMethod::Gutmann},
    };
    int row = 0;
    for (const auto& r : rows) {
        auto* button = new QRadioButton(QString::fromUtf8(r.caption), methods);
        button->setObjectName(QString::fromLatin1(r.name));
        button->setProperty("method", int(r.method));
        *r.button = button;
        // A click or a key chooses; a load sets the state without this rule.
        connect(button, &QRadioButton::clicked, this, [this, button] { MethodButtonChosen(button); });
        auto* help = new QLabel(QStringLiteral("???"), methods);
        help->setObjectName(QString::fromLatin1(r.label));
        help->setProperty("tag", r.text);
        help->installEventFilter(new HelpHover(this, r.text));
        HelpLabels[size_t(row)] = help;
        grid->addWidget(button, row, 0);
        grid->addWidget(help, row, 1);
        ++row;
    }
    cbIncludeVerify = new QCheckBox(QStringLiteral("inkl. Verifikation"), methods);
    cbIncludeVerify->setObjectName(QStringLiteral("cbIncludeVerify"));
    connect(cbIncludeVerify, &QCheckBox::toggled, this,
            [this](bool on) { if (!loading_) frame_.Settings().BSI2011VSVerify = on; });
    grid->addWidget(cbIncludeVerify, row++, 0);
    layout->addWidget(methods);

    eslRounds = new QWidget(tab);
    eslRounds->setObjectName(QStringLiteral("eslRounds"));
    auto* rounds = new QHBoxLayout(eslRounds);
    roundsfiles = new QSpinBox(eslRounds);
    roundsfiles->setObjectName(QStringLiteral("roundsfiles"));
    roundsfiles->setRange(1, 5);
    roundsfreespace = new QSpinBox(eslRounds);
    roundsfreespace->setObjectName(QStringLiteral("roundsfreespace"));
    roundsfreespace->setRange(1, 15);
    rounds->addWidget(new QLabel(QStringLiteral("Runden (Dateien):"), eslRounds));
    rounds->addWidget(roundsfiles);
    rounds->addWidget(new QLabel(QStringLiteral("Runden (freier Speicher):"), eslRounds));
    rounds->addWidget(roundsfreespace);
    connect(roundsfiles, &QSpinBox::valueChanged, this,
            [this](int v) { if (!loading_) frame_.Settings().RoundsFile = v; });
    connect(roundsfreespace, &QSpinBox::valueChanged, this,
            [this](int v) { if (!loading_) frame_.Settings().RoundsFReespace = v; });
    layout->addWidget(eslRounds);

    lblHelpMethods = new QLabel(MethodHelpText(4), tab);
    lblHelpMethods->setObjectName(QStringLiteral("lblHelpMethods"));
    lblHelpMethods->setWordWrap(true);
    layout->addWidget(lblHelpMethods);

    cbSSDTrimAfterDelete = new QCheckBox(QStringLiteral("Nach dem Löschen RETRIM ausführen"), tab);
    cbSSDTrimAfterDelete->setObjectName(QStringLiteral("cbSSDTrimAfterDelete"));
    connect(cbSSDTrimAfterDelete, &QCheckBox::toggled, this,
            [this](bool on) { if (!loading_) frame_.Settings().SSDTrimAfterDelete = on; });
    lblSSDLink = new QLabel(QStringLiteral("(nur für <a href=\"ssd\">SSD</a>)"), tab);
    lblSSDLink->setObjectName(QStringLiteral("lblSSDLink"));
    connect(lblSSDLink, &QLabel::linkActivated, this, [this](const QString& link) {
        // The drives page on its tab "SSD Funktionen", without its entry action.
        if (link != QLatin1String("ssd")) return;
        frame_.GotoPage(pgDiskAndPartition, true, false);
        QWidget* ssd = window()->findChild<QWidget*>(QStringLiteral("tsSSDFunktionen"));
        for (QWidget* up = ssd ? ssd->parentWidget() : nullptr; up; up = up->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(up)) {
                tabs->setCurrentWidget(ssd);
                break;
            }
    });
    auto* ssdRow = new QHBoxLayout;
    ssdRow->addWidget(cbSSDTrimAfterDelete);
    ssdRow->addWidget(lblSSDLink);
    ssdRow->addStretch(1);
    layout->addLayout(ssdRow);

    cbOverwriteNT =
        new QCheckBox(QStringLiteral("Auslagerungsdatei beim Herunterfahren überschreiben"), tab);
    cbOverwriteNT->setObjectName(QStringLiteral("cbOverwriteNT"));
    connect(cbOverwriteNT, &QCheckBox::clicked, this, [this] { cbOverwriteNTClick(); });
    layout->addWidget(cbOverwriteNT);
    layout->addStretch(1);
}

void TSettingsPage::MethodButtonChosen(QRadioButton* Sender) {
    if (!Sender || !Sender->isChecked()) return;
    const bool gutmann = Sender == rgGutmann;
    roundsfiles->setEnabled(!gutmann);
    roundsfreespace->setEnabled(!gutmann);
    frame_.Settings().Method = TEraseMethod(Sender->property("method").toInt());
}

void TSettingsPage::HelpLabelEntered(int TextIndex) { lblHelpMethods->setText(MethodHelpText(TextIndex)); }

void TSettingsPage::HelpLabelLeft() { lblHelpMethods->setText(MethodHelpText(4)); }

void TSettingsPage::applySecuritySettings(const TQuillmarkSettings& settings) {
    for (QRadioButton* b : {rgFastOverwrite, rgCryptoRandiomPlus, rgBSI2011VS, rgDoD, rgECE,
                            rgVSITR, rgGutmann})
        if (TEraseMethod(b->property("method").toInt()) == settings.Method) b->setChecked(true);
    cbIncludeVerify->setChecked(settings.BSI2011VSVerify);
    roundsfiles->setValue(settings.RoundsFile);
    roundsfreespace->setValue(settings.RoundsFReespace);
    cbSSDTrimAfterDelete->setChecked(settings.SSDTrimAfterDelete);
}

void TSettingsPage::collectSecuritySettings(TQuillmarkSettings& settings) const {
    for (QRadioButton* b : {rgFastOverwrite, rgCryptoRandiomPlus, rgBSI2011VS, rgDoD, rgECE,
                            rgVSITR, rgGutmann})
        if (b->isChecked()) settings.Method = TEraseMethod(b->property("method").toInt());
    settings.BSI2011VSVerify = cbIncludeVerify->isChecked();
    settings.RoundsFile = roundsfiles->value();
    settings.RoundsFReespace = roundsfreespace->value();
    settings.SSDTrimAfterDelete = cbSSDTrimAfterDelete->isChecked();
}

}  // namespace vx::app
