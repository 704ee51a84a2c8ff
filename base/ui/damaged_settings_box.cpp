#include "base/ui/damaged_settings_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>

#include "base/damaged_settings.h"

namespace vx::ui {

void TellOfDamagedSettingsInMessageBox() {
    vx::base::SetDamagedSettingsHandler([](const vx::base::TDamagedSettings& report) {
        const QString text = vx::base::DamagedSettingsText(report).join(QStringLiteral("\n\n"));
        QMetaObject::invokeMethod(
            qApp,
            [text] {
                QMessageBox box(QMessageBox::Warning, QStringLiteral("Beschädigte Einstellungen"),
                                text, QMessageBox::Ok);
                box.setObjectName(QStringLiteral("DamagedSettingsBox"));
                box.exec();
            },
            Qt::QueuedConnection);
    });
}

}  // namespace vx::ui
