#include "app/frame/exception_handling.h"

#include <cstdio>

namespace vx::app {

namespace {
TExceptionHandler& handler() {
    static TExceptionHandler h;
    return h;
}
bool g_reporting = false;
}  // namespace

void SetExceptionHandler(TExceptionHandler Handler) { handler() = std::move(Handler); }

void ReportHandlerException(const QString& Text) {
    // A report that itself fails (or shows a box whose handler fails) ends here. The text stays
    // out of the error output: it may name a file the user destroyed.
    if (g_reporting || !handler()) {
        std::fprintf(stderr, "Vellumtrex Rirozere: unbehandelter Fehler\n");
        return;
    }
    g_reporting = true;
    try {
        handler()(Text);
    } catch (...) {
    }
    g_reporting = false;
}

bool TQuillmarkApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ReportHandlerException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ReportHandlerException(QStringLiteral("Unbekannter Fehler"));
    }
    return false;
}

}  // namespace vx::app
