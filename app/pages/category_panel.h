#pragma once
// A collapsible information panel of the home page's panel group: a caption that folds the
// contents away and back.
#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace vx::app {

class TCategoryPanel : public QWidget {
    Q_OBJECT
  public:
    TCategoryPanel(const QString& Name, const QString& Caption, QWidget* parent = nullptr);

    QWidget* Contents() const { return contents_; }
    QVBoxLayout* ContentsLayout() const { return contentsLayout_; }
    bool Collapsed() const { return collapsed_; }
    void SetCollapsed(bool Collapsed);
    QToolButton* CaptionButton() const { return caption_; }

  signals:
    void collapsedChanged(bool Collapsed);

  private:
    QString text_;
    bool collapsed_ = false;
    QToolButton* caption_ = nullptr;
    QWidget* contents_ = nullptr;
    QVBoxLayout* contentsLayout_ = nullptr;
};

}  // namespace vx::app
