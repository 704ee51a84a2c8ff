#include "base/quillmark_global_vars.h"

namespace vx::base {

const QStringList PluginCategories = {
    QStringLiteral("System"),   QStringLiteral("Papierkorb"),   QStringLiteral("Windows 10 Spezial"),
    QStringLiteral("Import"),   QStringLiteral("Internet"),     QStringLiteral("Unterhaltung"),
    QStringLiteral("Tweak"),    QStringLiteral("Phone Home"),   QStringLiteral("Werkzeuge"),
    QStringLiteral("Anwendungen")};

namespace {
const QString kServerFolder = QStringLiteral("https://update.vellumtrex.example/rirozere8/");
}

const QString WebHomePage = QStringLiteral("https://www.vellumtrex.example/");
const QString WebPluginEditorPage = QStringLiteral("https://www.vellumtrex.example/plugsmith/");
const QString WebUpdateControlFile = kServerFolder + QStringLiteral("control.inf");
const QString WebFeedbackMail = QStringLiteral("mailto:feedback@vellumtrex.example");
const QString WebPluginList = kServerFolder + QStringLiteral("plugins/plugins.ini");
const QString WebNewVersionInfo = kServerFolder + QStringLiteral("shreddernew.ini");
const QString WebPluginArchive = kServerFolder + QStringLiteral("plugins/compact.zip");

}  // namespace vx::base
