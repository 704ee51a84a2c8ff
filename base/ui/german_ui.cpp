#include "base/ui/german_ui.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

#include "base/ui/entry_icons.h"
#include "base/ui/german_file_columns.h"

namespace vx::ui {

namespace {

// Every file dialog of the program, however it was opened: its list shows sizes and times in
// German, and takes icons and types from names and lstat alone. The dialog makes its model and
// starts listing its folder while it is being built, so the icons are exchanged at the first child
// it gets after the model (its layout), long before anything is shown.
class TFileDialogHooks : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        const QEvent::Type type = Event->type();
        if (type != QEvent::ChildAdded && type != QEvent::Show) return false;
        auto* dialog = qobject_cast<QFileDialog*>(Watched);
        if (!dialog) return false;
        for (auto* files : dialog->findChildren<QFileSystemModel*>(Qt::FindDirectChildrenOnly))
            if (files->iconProvider() != icons(*dialog)) files->setIconProvider(icons(*dialog));
        if (type == QEvent::Show && !dialog->proxyModel())
            dialog->setProxyModel(new TGermanFileColumns(dialog));
        return false;
    }

  private:
    // One for all dialogs; it outlives them as a child of the application.
    TEntryIconProvider* icons(const QWidget& Dialog) {
        if (!icons_) icons_ = std::make_unique<TEntryIconProvider>(*Dialog.style());
        return icons_.get();
    }
    std::unique_ptr<TEntryIconProvider> icons_;
};

}  // namespace

bool InstallGermanUi(QCoreApplication& app) {
    const QLocale german(QLocale::German, QLocale::Germany);
    // Whatever LANG the session has: the suite's own texts are German, so are Qt's and the dates.
    QLocale::setDefault(german);
    // A desktop's own dialog would list the folders with none of the above.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    if (!app.findChild<QObject*>(QStringLiteral("vxFileDialogHooks"), Qt::FindDirectChildrenOnly)) {
        auto* hooks = new TFileDialogHooks(&app);
        hooks->setObjectName(QStringLiteral("vxFileDialogHooks"));
        app.installEventFilter(hooks);
    }
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool loaded = false;
    // qt_de pulls in qtbase_de; loading qtbase_de alone covers the widgets when qt_de is missing.
    for (const char* name : {"qt", "qtbase"}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(german, QLatin1String(name), QStringLiteral("_"), folder)) {
            app.installTranslator(translator);
            loaded = true;
            break;
        }
        delete translator;
    }
    return loaded;
}

}  // namespace vx::ui
