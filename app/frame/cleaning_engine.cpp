#include "app/frame/cleaning_engine.h"

#include "app/fm_main.h"
#include "app/frame/logbook.h"
#include "app/frame/progress_area.h"
#include "cleaning/magic_cleaner.h"
#include "cleaning/cleanup_presets.h"

#include <QFileDialog>

namespace vx::app {

using vx::cleaning::TMagicCleaner;

namespace {
constexpr int LogImageTrace = 5;
}  // namespace

TMagicCleaner* CreateMagicCleaner(TfmMain& Form) {
    auto* cleaner = new TMagicCleaner(&Form);
    cleaner->setObjectName(QStringLiteral("MagicCleaner"));
    TfmMain* form = &Form;
    cleaner->OnLog = [form](const QString& text) { form->AddLogEntry(text); };
    cleaner->OnBeforeAction = [form](const QString&, vx::cleaning::TActionTyp) {
        return form->FbCancel.load() || form->Flags.FbCancelAllPlugins.load();
    };
    // A cancel that came while a line ran stays set, so the run ends after that line.
    cleaner->OnAfterAction = nullptr;
    cleaner->OnIsProtectedItem = [form](const QString& item) {
        form->AddLogEntry(QStringLiteral("Geschützt: ") + item);
    };
    // What failed in a run (a file held open, a section that cannot be read, a refused command
    // line) is always the user's to see; only the trace waits for the hidden command.
    cleaner->OnError = [form](const QString& text) {
        form->AddLogEntryEx(QStringLiteral("Fehler ") + text, LogImageError, QString(), false, false,
                            lkError);
        return true;
    };
    // Files shredded by plug-in lines show in the progress area like every other shred.
    cleaner->SetProgressCallBack(&ShredderProgressCallback);
    cleaner->SetErrorCallBack(&ShredderErrorCallback);
    // Plug-in files are plain text.
    cleaner->OnEnDecrypt = [](const QString& text, bool) { return text; };
    cleaner->PathPrompt = [form](vx::cleaning::TPromptKind kind, const QString& caption,
                                 const QString& start) {
        if (kind == vx::cleaning::TPromptKind::Folder)
            return QFileDialog::getExistingDirectory(form, caption, start);
        return QFileDialog::getOpenFileName(form, caption, start, QStringLiteral("Alle Dateien (*)"));
    };
    // Intern lines with "|SAGE_": the presets of the system's disk clean-up.
    cleaner->OnDoInternAction = [form](const QString& line, bool justReport) {
        return vx::cleaning::DoSpecialFunction(line, justReport, [form](const QString& text, int image, int kind) {
            form->AddLogEntryEx(text, image, QString(), false, false, kind);
        });
    };
    return cleaner;
}

void ApplyCleaningSettings(TfmMain& Form) {
    if (!Form.MagicCleaner) return;
    Form.MagicCleaner->SetOwnPath(Form.Folders().ProgramFolder);
    Form.MagicCleaner->SetUserDefinedPath(Form.Settings().UserDef);
}

void SetCleanerTrace(TfmMain& Form, bool On) {
    TMagicCleaner* cleaner = Form.MagicCleaner;
    if (!cleaner) return;
    TfmMain* form = &Form;
    if (On)
        cleaner->OnTrace = [form](const QString& text) {
            form->AddLogEntryEx(text, LogImageTrace, QString(), false, false, lkPlain);
        };
    else
        cleaner->OnTrace = nullptr;
}

}  // namespace vx::app
