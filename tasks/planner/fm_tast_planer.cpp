#include "tasks/planner/fm_tast_planer.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QThread>

#include "base/in_out_error.h"
#include "base/ipc_qt.h"
#include "platform/ipc_mutex.h"
#include "platform/ipc_program.h"
#include "platform/shell_folders.h"
#include "tasks/hand_over.h"
#include "tasks/task_files.h"
#include "base/ui/window_fit.h"
#include "tasks/missed_tasks.h"

namespace vx::tasks {

using namespace vx::base;

namespace {

const QString kCaption = QString::fromUtf8(kPlannerCaption);
const char kSchedulerChanged[] = "WM_SCHEDULER_CHANGED";
const char kStarterMutex[] = "VXMJT301";

// The state image before "AKTIV" and "RUHT".
class StateImages : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DecorationRole && index.column() == TTaskListModel::colAktiv) {
            const int state = QIdentityProxyModel::data(index, TTaskListModel::StateImageRole).toInt();
            return QApplication::style()->standardIcon(state == 0 ? QStyle::SP_DialogYesButton
                                                                  : QStyle::SP_MediaPause);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

}  // namespace

TfmTastPlaner::TfmTastPlaner(TPlannerSeams Seams, QWidget* Parent)
    : QWidget(Parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      seams_(std::move(Seams)) {
    installDefaultSeams();
    setObjectName(QStringLiteral("fmTastPlaner"));
    setWindowTitle(kCaption);

    model_ = new TTaskListModel(this);
    connect(model_, &TTaskListModel::TaskTableChanged, this, [this] { FTaskTableChanged = true; });
    auto* shown = new StateImages(this);
    shown->setSourceModel(model_);

    scheduler = new QTableView(this);
    scheduler->setObjectName(QStringLiteral("scheduler"));
    scheduler->setModel(shown);
    scheduler->setSelectionBehavior(QAbstractItemView::SelectRows);
    scheduler->setSelectionMode(QAbstractItemView::SingleSelection);
    scheduler->setEditTriggers(QAbstractItemView::NoEditTriggers);
    scheduler->verticalHeader()->hide();
    scheduler->setColumnHidden(TTaskListModel::colUID, true);
    scheduler->setColumnHidden(TTaskListModel::colKommando, true);
    // Every column as wide as its header and values ("Ausführungszeit" was cut at the default
    // width); the description takes what is left.
    scheduler->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    scheduler->horizontalHeader()->setSectionResizeMode(TTaskListModel::colBeschreibung,
                                                        QHeaderView::Stretch);
    scheduler->setContextMenuPolicy(Qt::CustomContextMenu);
    scheduler->viewport()->installEventFilter(this);

    btnFreispeicher = new QPushButton(QStringLiteral("Neuer Auftrag"), this);
    btnRemoveOldTasks = new QPushButton(QStringLiteral("Alte Aufträge \nlöschen"), this);
    btnCreateOneClick = new QPushButton(QStringLiteral("1-Klick Aufgabe\nerzeugen"), this);
    btnCreateOneClick->setToolTip(
        QStringLiteral("erzeugt aus der angewählten Aufgabe eine 1-Klick Löschaufgabe"));
    btnCreateOneClick->setEnabled(false);
    btnHelp = new QPushButton(QStringLiteral("Hilfe"), this);
    btnCancelTaskEdit = new QPushButton(QStringLiteral("Abbruch"), this);
    btnAcceptTaskList = new QPushButton(QStringLiteral("Übernehmen"), this);

    pmScheduler = new QMenu(this);
    miBearbeiten = pmScheduler->addAction(QStringLiteral("Bearbeiten"));
    miKopieren = pmScheduler->addAction(QStringLiteral("Kopieren"));
    miLoeschen = pmScheduler->addAction(QStringLiteral("Entfernen"));
    pmScheduler->addSeparator();
    Jetztausfhren1 = pmScheduler->addAction(QStringLiteral("Jetzt ausführen"));
    pmScheduler->addSeparator();
    AlsAufgabespeichern1 = pmScheduler->addAction(QStringLiteral("Als 1-Klick Aufgabe speichern"));

    connect(btnFreispeicher, &QPushButton::clicked, this, &TfmTastPlaner::btnFreispeicherClick);
    connect(btnRemoveOldTasks, &QPushButton::clicked, this,
            &TfmTastPlaner::btnRemoveOldTasksClick);
    connect(btnCreateOneClick, &QPushButton::clicked, this,
            &TfmTastPlaner::AlsAufgabespeichernClick);
    connect(btnHelp, &QPushButton::clicked, this, &TfmTastPlaner::btnHelpClick);
    connect(btnCancelTaskEdit, &QPushButton::clicked, this,
            &TfmTastPlaner::btnCancelTaskEditClick);
    connect(btnAcceptTaskList, &QPushButton::clicked, this,
            [this] { btnAcceptTaskListClick(); });
    connect(miBearbeiten, &QAction::triggered, this, [this] { EditTask(SelectedRow()); });
    connect(miKopieren, &QAction::triggered, this, &TfmTastPlaner::miKopierenClick);
    connect(miLoeschen, &QAction::triggered, this, &TfmTastPlaner::miLoeschenClick);
    connect(Jetztausfhren1, &QAction::triggered, this, &TfmTastPlaner::JetztAusfuehrenClick);
    connect(AlsAufgabespeichern1, &QAction::triggered, this,
            &TfmTastPlaner::AlsAufgabespeichernClick);

    connect(scheduler, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.column() == TTaskListModel::colAktiv) ToggleActive(index.row());
    });
    connect(scheduler, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { EditTask(index.row()); });
    connect(scheduler, &QTableView::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = scheduler->indexAt(at);
        if (!index.isValid() || busy_) return;
        SelectRow(index.row());
        pmScheduler->popup(scheduler->viewport()->mapToGlobal(at));
    });
    connect(scheduler->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { UpdateOneClickButton(); });

    auto* layout = new QGridLayout(this);
    layout->addWidget(scheduler, 0, 0, 1, 6);
    layout->addWidget(btnFreispeicher, 1, 0);
    layout->addWidget(btnRemoveOldTasks, 1, 1);
    layout->addWidget(btnCreateOneClick, 1, 2);
    layout->addWidget(btnHelp, 1, 3);
    layout->addWidget(btnCancelTaskEdit, 1, 4);
    layout->addWidget(btnAcceptTaskList, 1, 5);
    vx::ui::FitAndCentreInWorkArea(*this, QSize(820, 420));
}

TfmTastPlaner::~TfmTastPlaner() = default;

void TfmTastPlaner::installDefaultSeams() {
    if (seams_.ProgramFile.isEmpty()) seams_.ProgramFile = QCoreApplication::applicationFilePath();
    if (!seams_.Now) seams_.Now = [] { return vx::base::Now(); };
    if (!seams_.Ask)
        seams_.Ask = [this](const QString& text, const QString& caption, bool defaultNo) {
            return QMessageBox::question(this, caption, text, QMessageBox::Yes | QMessageBox::No,
                                         defaultNo ? QMessageBox::No : QMessageBox::Yes) ==
                   QMessageBox::Yes;
        };
    if (!seams_.ShowError)
        seams_.ShowError = [this](const QString& text) {
            QMessageBox::critical(this, QStringLiteral("Task-Planer"), text);
        };
    if (!seams_.Inform)
        seams_.Inform = [this](const QString& text) {
            QMessageBox::information(this, QStringLiteral("Task-Planer"), text);
        };
    if (!seams_.ChooseTaskFile)
        seams_.ChooseTaskFile = [this](const QString& folder) {
            QFileDialog dialog(this, QStringLiteral("Aufgabe speichern"), folder,
                               QStringLiteral("Rirozere Aufgabe (*.qmt)"));
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setDefaultSuffix(QStringLiteral("qmt"));
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return QString();
            return dialog.selectedFiles().first();
        };
    if (!seams_.RunWizard)
        seams_.RunWizard = [](TfmTaskPlaner& wizard) { return wizard.exec() == QDialog::Accepted; };
    if (!seams_.HandOver)
        seams_.HandOver = [](const TShredderTask& task, QString* reason) {
            return SendTaskToMainProgram(task, {}, reason);
        };
    if (!seams_.StarterRunning)
        seams_.StarterRunning = [] { return vx::platform::namedMutexExists(kStarterMutex); };
    if (!seams_.StartTaskStarter) seams_.StartTaskStarter = [] { return StartTaskStarter(); };
}

bool TfmTastPlaner::FormCreate() {
    instance_ = std::make_unique<TPlannerInstance>(seams_.ProgramFile);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool first = instance_->InitPlannerInstance();
    QApplication::restoreOverrideCursor();
    if (!first) return false;
    if (!instance_->DataFolderError.isEmpty()) seams_.ShowError(instance_->DataFolderError);
    FScheduleFileName = instance_->FScheduleFileName;
    ConnectProgramSocket();
    FbCanceled = false;
    FbStart = true;
    FTaskTableChanged = false;
    return true;
}

void TfmTastPlaner::ConnectProgramSocket() {
    ProgramPresence* presence = ProgramPresence::instance();
    if (!presence->Open()) return;
    const quint64 handle = presence->PublishWindowOf(this);
    connect(presence, &ProgramPresence::toFrontRequested, this, [this, handle](quint64 asked) {
        if (asked != handle) return;
        showNormal();
        raise();
        activateWindow();
    });
    connect(presence, &ProgramPresence::closeRequested, this, [this, handle](quint64 asked) {
        if (asked == handle) btnCancelTaskEditClick();
    });
}

void TfmTastPlaner::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    if (!FbStart) return;
    FbStart = false;
    LoadTaskList();
}

void TfmTastPlaner::LoadTaskList() {
    std::vector<TShredderTask> records;
    QString error;
    try {
        vx::tasks::LoadTaskList(FScheduleFileName, records);
    } catch (const EInOutError& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    // What the starter missed while it was not running, noted in its settings file beside the list.
    model_->Missed = MissedTasks(QFileInfo(FScheduleFileName).path() + QStringLiteral("/Jobtender8.ini"));
    // A damaged list still shows the tasks before the damage.
    model_->LoadRecords(records);
    if (model_->rowCount() > 0) SelectRow(0);
    UpdateOneClickButton();
    if (!error.isEmpty())
        seams_.ShowError(QStringLiteral("Die Aufgabenliste ist beschädigt:\n%1").arg(error));
}

int TfmTastPlaner::SelectedRow() const {
    const QModelIndex current = scheduler->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TfmTastPlaner::SelectRow(int Row) {
    if (Row < 0 || Row >= model_->rowCount()) return;
    scheduler->setCurrentIndex(scheduler->model()->index(Row, TTaskListModel::colAuftrag));
    scheduler->selectRow(Row);
}

void TfmTastPlaner::UpdateOneClickButton() {
    btnCreateOneClick->setEnabled(!busy_ && SelectedRow() >= 0);
}

void TfmTastPlaner::SetBusy(bool Busy) {
    busy_ = Busy;
    for (QWidget* w : {static_cast<QWidget*>(scheduler), static_cast<QWidget*>(btnFreispeicher),
                       static_cast<QWidget*>(btnRemoveOldTasks), static_cast<QWidget*>(btnHelp),
                       static_cast<QWidget*>(btnCancelTaskEdit),
                       static_cast<QWidget*>(btnAcceptTaskList)})
        w->setEnabled(!Busy);
    UpdateOneClickButton();
}

void TfmTastPlaner::RunWizard(int Row) {
    if (busy_) return;
    TfmTaskPlaner wizard(seams_.Wizard, this);
    if (Row >= 0) {
        wizard.SetAnwendung(model_->data(model_->index(Row, TTaskListModel::colAuftrag),
                                         Qt::DisplayRole).toString());
        wizard.SetInput(model_->WizardInput(Row));
    }
    if (!seams_.RunWizard(wizard) || wizard.GetCanceled()) return;
    SelectRow(model_->StoreWizardResult(Row, wizard.Result()));
}

void TfmTastPlaner::btnFreispeicherClick() { RunWizard(-1); }

void TfmTastPlaner::EditTask(int Row) {
    if (Row < 0 || Row >= model_->rowCount()) return;
    RunWizard(Row);
}

void TfmTastPlaner::miKopierenClick() {
    const int row = SelectedRow();
    if (busy_ || row < 0) return;
    SelectRow(model_->CopyTask(row));
}

void TfmTastPlaner::miLoeschenClick() {
    const int row = SelectedRow();
    if (busy_ || row < 0) return;
    model_->RemoveTask(row);
    UpdateOneClickButton();
}

void TfmTastPlaner::ToggleActive(int Row) {
    if (busy_) return;
    model_->ToggleActive(Row);
}

void TfmTastPlaner::btnRemoveOldTasksClick() {
    if (busy_) return;
    model_->RemoveOldTasks(seams_.Now());
    UpdateOneClickButton();
}

void TfmTastPlaner::JetztAusfuehrenClick() {
    const int row = SelectedRow();
    if (busy_ || row < 0) return;
    const TShredderTask task = model_->RunNowRecord(row, seams_.Now());
    QString reason;
    SetBusy(true);
    const bool sent = seams_.HandOver(task, &reason);
    SetBusy(false);
    if (!sent)
        seams_.ShowError(QStringLiteral("Die Aufgabe wurde nicht an Vellumtrex Rirozere "
                                        "übergeben.\n%1")
                             .arg(reason));
}

void TfmTastPlaner::AlsAufgabespeichernClick() {
    const int row = SelectedRow();
    if (busy_ || row < 0) return;
    QString desktop = QString::fromStdString(
        vx::platform::locationPath(vx::platform::FolderLocation::Desktop));
    if (!desktop.isEmpty()) desktop += QLatin1Char('/');
    const QString file = seams_.ChooseTaskFile(desktop);
    if (file.isEmpty()) return;
    const bool endMainProgram = seams_.Ask(
        QStringLiteral("Soll der Rirozere nach der 1-Klick Aufgabe beendet werden?\r\n\r\n"
                       "ACHTUNG: Der Rirozere wird auch beendet, falls Sie ihn zuvor manuell \r\n"
                       "gestartet haben und er zum Beispiel Online-Aktivitäten überwacht!"),
        QStringLiteral("Rirozere beenden?"), true);
    try {
        WriteTaskFile(file, model_->OneClickRecord(row, endMainProgram, seams_.Now()));
    } catch (const EInOutError& e) {
        seams_.ShowError(QStringLiteral("Die 1-Klick Aufgabe kann nicht gespeichert werden:\n%1")
                             .arg(QString::fromLocal8Bit(e.what())));
    }
}

void TfmTastPlaner::btnHelpClick() {
    seams_.Inform(QStringLiteral("Zu diesem Fenster gibt es das Hilfethema 1123; eine Hilfedatei "
                                 "wird mit dieser Version nicht ausgeliefert."));
}

void TfmTastPlaner::btnCancelTaskEditClick() {
    if (busy_) return;
    FbCanceled = true;
    close();
}

bool TfmTastPlaner::btnAcceptTaskListClick() {
    if (busy_) return false;
    try {
        SaveTaskList(FScheduleFileName, model_->Records());
    } catch (const EInOutError& e) {
        // The old list stays as it was, and the starter keeps the alarms it has.
        seams_.ShowError(QStringLiteral("Die Aufgabenliste kann nicht gespeichert werden:\n%1")
                             .arg(QString::fromLocal8Bit(e.what())));
        return false;
    }
    if (model_->AnyActive() && !seams_.StarterRunning() &&
        seams_.Ask(QStringLiteral("Der Aufgabenstarter ist zur Zeit nicht aktiv!\r\n\r\n"
                                  "Soll er gestartet werden?"),
                   kCaption, false))
        seams_.StartTaskStarter();
    // Also when no task is active any more: a resting or deleted task must not fire from the
    // starter's old alarms.
    vx::platform::broadcastRegisteredMessage(kSchedulerChanged);
    if (seams_.ReloadPauseMs > 0) QThread::msleep(uint32_t(seams_.ReloadPauseMs));
    FbCanceled = false;
    close();
    return true;
}

void TfmTastPlaner::closeEvent(QCloseEvent* Event) {
    // Closing in the middle of a hand-over would end the program under the pumping send.
    if (busy_) {
        Event->ignore();
        return;
    }
    Event->accept();
}

bool TfmTastPlaner::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == scheduler->viewport() && Event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(Event);
        if (!scheduler->indexAt(mouse->position().toPoint()).isValid()) {
            btnFreispeicherClick();
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

}  // namespace vx::tasks
