#include "base/ui/german_ui.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vx::ui {

bool InstallGermanUi(QCoreApplication& app) {
    const QLocale german(QLocale::German, QLocale::Germany);
    // Whatever LANG the session has: the suite's own texts are German, so are Qt's and the dates.
    QLocale::setDefault(german);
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
