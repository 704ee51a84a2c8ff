#include "app/frame/cleaning_engine.h"

#include "app/fm_main.h"
#include "app/frame/progress_area.h"
#include "app/pages/settings_page.h"
#include "base/quillmark_global_vars.h"
#include "cleaning/magic_cleaner.h"

#include <QFileDialog>

namespace vx::app {

using vx::cleaning::TMagicCleaner;

TMagicCleaner* CreateMagicCleaner(TfmMain& Form) {
    auto* cleaner = new TMagicCleaner(&Form);
    cleaner->setObjectName(QStringLiteral("MagicCleaner"));
    TfmMain* form = &Form;
    cleaner->OnLog = [form](const QString& text) { form->AddLogEntry(text); };
    cleaner->OnBeforeAction = [form](const QString&, vx::cleaning::TActionTyp) {
        return form->FbCancel.load() || form->Flags.FbCancelAllPlugins.load();
    };
    cleaner->OnAfterAction = [form](const QString&, vx::cleaning::TActionTyp) { form->FbCancel = false; };
    cleaner->OnIsProtectedItem = [form](const QString& item) {
        form->AddLogEntry(QStringLiteral("Protected: ") + item);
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
    if (Form.aopSettings) {
        Form.aopSettings->Hooks.UserDefinedPluginPath = [cleaner](const QString& folder) {
            cleaner->SetUserDefinedPath(folder);
        };
    }
    return cleaner;
}

void ApplyCleaningSettings(TfmMain& Form) {
    if (!Form.MagicCleaner) return;
    Form.MagicCleaner->SetOwnPath(vx::base::ProgramFolder);
    Form.MagicCleaner->SetUserDefinedPath(Form.Settings().UserDef);
}

void SetCleanerTrace(TfmMain& Form, bool On) {
    TMagicCleaner* cleaner = Form.MagicCleaner;
    if (!cleaner) return;
    TfmMain* form = &Form;
    if (On) {
        cleaner->OnError = [form](const QString& text) {
            form->AddLogEntry(QStringLiteral("Fehler ") + text, QString(), false, false, 2);
            return true;
        };
        cleaner->OnTrace = [form](const QString& text) { form->AddLogEntry(text); };
        Form.AddLogEntry(QStringLiteral("Tracert enabled"));
    } else {
        cleaner->OnError = nullptr;
        cleaner->OnTrace = nullptr;
        Form.AddLogEntry(QStringLiteral("Tracert disabled"));
    }
}

}  // namespace vx::app
