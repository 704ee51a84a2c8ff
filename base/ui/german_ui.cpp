#include "base/ui/german_ui.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "base/ui/german_file_columns.h"

namespace vx::ui {

namespace {

// Every file dialog of the program, however it was opened, lists sizes and times in German: its
// list gets the German columns before it is first shown.
class TFileDialogColumns : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QFileDialog*>(Watched); dialog && !dialog->proxyModel())
                dialog->setProxyModel(new TGermanFileColumns(dialog));
        return false;
    }
};

}  // namespace

bool InstallGermanUi(QCoreApplication& app) {
    const QLocale german(QLocale::German, QLocale::Germany);
    // Whatever LANG the session has: the suite's own texts are German, so are Qt's and the dates.
    QLocale::setDefault(german);
    if (!app.findChild<QObject*>(QStringLiteral("vxFileDialogColumns"), Qt::FindDirectChildrenOnly)) {
        auto* columns = new TFileDialogColumns(&app);
        columns->setObjectName(QStringLiteral("vxFileDialogColumns"));
        app.installEventFilter(columns);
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
