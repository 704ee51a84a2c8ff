#pragma once
// The format dialog shown after a whole-partition wipe: the wiped device, the file-system type
// (preset to the one it had, from the mkfs tools installed here), a label, and the tool's output
// and exit status, which also go to the logbook. A mounted device is refused.
#include <QDialog>

#include <functional>

#include "filetools/drive_format.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vx::app {

class TFormatDialog : public QDialog {
    Q_OBJECT
public:
    // Text, detail and kind (0 plain, 2 error) of a logbook line.
    using TLog = std::function<void(const QString& Text, const QString& Detail, int Kind)>;

    TFormatDialog(const vx::filetools::TFormatTarget& Target, vx::filetools::TFormatSetup Setup,
                  TLog Log, QWidget* parent = nullptr);

    // Formats the device with the chosen type and label; the exit status (-1 not started, -2
    // refused).
    int btnFormatClick();
    // What the dialog formats (the device, or the image that backed a loop device).
    const QString& Device() const { return device_; }

    QLabel* lblDevice = nullptr;
    QComboBox* cbFileSystem = nullptr;
    QLineEdit* edtLabel = nullptr;
    QPushButton* btnFormat = nullptr;
    QPushButton* btnClose = nullptr;
    QPlainTextEdit* memOutput = nullptr;

private:
    vx::filetools::TFormatTarget target_;
    vx::filetools::TFormatSetup setup_;
    TLog log_;
    QString device_;
};

}  // namespace vx::app
