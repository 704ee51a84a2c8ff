#pragma once
// "Alternate Data Stream Viewer": one named stream shown as text, binary, hex, Unicode or
// Unicode/hex, with word wrap, the OEM font (code page 850) and the non-printable characters.
#include <QByteArray>
#include <QDialog>

#include "filetools/stream_scan.h"

class QCheckBox;
class QPlainTextEdit;
class QRadioButton;

namespace vx::filetools {

class TfmADSViewer : public QDialog {
    Q_OBJECT
  public:
    explicit TfmADSViewer(QWidget* parent = nullptr);
    // Loads the stream AstreamName (with its ":") of AFileName; false when the file or the
    // stream is not there or cannot be read: the viewer stays hidden and the controls disabled.
    bool LoadFileW(const QString& AFileName, const QString& AstreamName);
    StreamViewMode Mode() const { return mode_; }
    void SetMode(StreamViewMode Mode);
    QString ShownText() const;

    QPlainTextEdit* Viewer = nullptr;
    QRadioButton* chkModeText = nullptr;
    QRadioButton* chkModeBinary = nullptr;
    QRadioButton* chkModeHex = nullptr;
    QRadioButton* chkModeUnicode = nullptr;
    QRadioButton* chkModeUHex = nullptr;
    QCheckBox* chkWordWrap = nullptr;
    QCheckBox* chkOEM = nullptr;
    QCheckBox* chkNonPrint = nullptr;

  private:
    void enableModeControls(bool Enabled);
    void render();

    bool FLoad = false;
    bool loaded_ = false;
    StreamViewMode mode_ = StreamViewMode::Text;
    QByteArray data_;
};

}  // namespace vx::filetools
