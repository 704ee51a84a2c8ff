#pragma once
// A page of the main pager: its place in the page table and its share of the settings. A page
// whose feature is not built yet keeps what was loaded and gives it back unchanged at save.
#include <QWidget>

#include "frame_api/main_frame.h"
#include "frame_api/page_table.h"

namespace vx::app {

class TMainPage : public QWidget {
    Q_OBJECT
public:
    TMainPage(IMainFrame& frame, int pageIndex, QWidget* parent = nullptr);

    int PageIndex() const { return pageIndex_; }
    const TPageInfo& Info() const { return PageTable()[size_t(pageIndex_)]; }
    // The mark of a page switched off in this copy (2), as the dynamic property "tag".
    int Tag() const;
    void SetTag(int tag);

    // Start state of the page (called once while the window is created).
    virtual void InitStartState() {}
    // Settings: applied after the load, collected before the save.
    virtual void ApplySettings(const TQuillmarkSettings&) {}
    virtual void CollectSettings(TQuillmarkSettings&) const {}

protected:
    // What the page needs only once it is seen (icons that wake the icon theme, and the like):
    // runs at its first show, so that the start does not pay for pages nobody opened.
    virtual void FirstShown() {}
    void showEvent(QShowEvent* event) override;

    IMainFrame& frame_;

private:
    int pageIndex_;
    bool shown_ = false;
};

}  // namespace vx::app
