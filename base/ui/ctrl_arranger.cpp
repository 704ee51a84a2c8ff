#include "base/ui/ctrl_arranger.h"

#include <QLabel>
#include <QLayout>
#include <QTextDocument>
#include <algorithm>
#include <climits>

#include "base/ui/graphic_utils.h"

namespace vx::ui {
namespace {

void requireControls(const TCtrlArranger::Controls& controls, const char* operation) {
    if (controls.isEmpty())
        throw EAssertionFailed(std::string("TCtrlArranger.") + operation + ": control array empty");
}

bool isRichText(const QLabel* label) {
    switch (label->textFormat()) {
        case Qt::RichText:
            return true;
        case Qt::AutoText:
            return Qt::mightBeRichText(label->text());
        default:
            return false;
    }
}

bool sizesItself(const QLabel* label) {
    const QVariant autoSize = label->property("autoSize");
    if (autoSize.isValid() && autoSize.toBool()) return true;
    const QWidget* parent = label->parentWidget();
    return parent && parent->layout() && parent->layout()->indexOf(label) >= 0;
}

}  // namespace

int TCtrlArranger::SetLabelHeight(QLabel* label) {
    int height;
    if (isRichText(label))
        height = GetWrappedHtmlExtent(label->text(), label->font(), label->width()).Height;
    else if (label->wordWrap())
        height = GetWrappedTextExtent(label->text(), label->font(), label->width()).Height;
    else
        height = GetTextExtent(label->text(), label->font()).Height;
    label->resize(label->width(), height);
    return height;
}

void TCtrlArranger::SetLabelHeights(QWidget* owner) {
    if (!owner) return;
    for (QLabel* label : owner->findChildren<QLabel*>())
        if (!sizesItself(label)) SetLabelHeight(label);
}

int TCtrlArranger::BottomOf(const QWidget* control, int margin) {
    return control->y() + control->height() + margin;
}

int TCtrlArranger::BottomOf(const Controls& controls, int margin) {
    int bottom = 0;
    for (const QWidget* c : controls) bottom = std::max(bottom, c->y() + c->height());
    return bottom + margin;
}

int TCtrlArranger::RightOf(const QWidget* control, int margin) {
    return control->x() + control->width() + margin;
}

int TCtrlArranger::RightOf(const Controls& controls, int margin) {
    int right = 0;
    for (const QWidget* c : controls) right = std::max(right, c->x() + c->width());
    return right + margin;
}

int TCtrlArranger::LeftOf(const Controls& controls, int margin) {
    int left = INT_MAX;
    for (const QWidget* c : controls) left = std::min(left, c->x());
    return left - margin;
}

void TCtrlArranger::MoveBelow(const QWidget* reference, QWidget* control, int margin) {
    control->move(control->x(), BottomOf(reference, margin));
}

void TCtrlArranger::MoveBelow(const Controls& references, QWidget* control, int margin) {
    control->move(control->x(), BottomOf(references, margin));
}

void TCtrlArranger::MoveToRightOf(const QWidget* reference, QWidget* control, int margin) {
    control->move(RightOf(reference, margin), control->y());
}

void TCtrlArranger::MoveToRightOf(const Controls& references, QWidget* control, int margin) {
    control->move(RightOf(references, margin), control->y());
}

void TCtrlArranger::MoveToLeftOf(const QWidget* reference, QWidget* control, int margin) {
    control->move(reference->x() - margin - control->width(), control->y());
}

void TCtrlArranger::MoveToLeftOf(const Controls& references, QWidget* control, int margin) {
    control->move(LeftOf(references, margin) - control->width(), control->y());
}

int TCtrlArranger::AlignVCentres(int top, const Controls& controls) {
    int band = 0;
    for (const QWidget* c : controls) band = std::max(band, c->height());
    for (QWidget* c : controls) c->move(c->x(), top + (band - c->height()) / 2);
    return band;
}

void TCtrlArranger::AlignHCentresTo(const Controls& references, const Controls& controls) {
    const int left = LeftOf(references, 0);
    const int right = RightOf(references, 0);
    for (QWidget* c : controls) c->move((left + right - c->width()) / 2, c->y());
}

void TCtrlArranger::AlignTops(const Controls& controls, int top) {
    for (QWidget* c : controls) c->move(c->x(), top);
}

int TCtrlArranger::AlignTops(const Controls& controls) {
    requireControls(controls, "AlignTops");
    const int top = controls.first()->y();
    AlignTops(controls, top);
    return top;
}

void TCtrlArranger::AlignBottoms(const Controls& controls, int bottom) {
    for (QWidget* c : controls) c->move(c->x(), bottom - c->height());
}

int TCtrlArranger::AlignBottoms(const Controls& controls) {
    requireControls(controls, "AlignBottoms");
    const int bottom = controls.first()->y() + controls.first()->height();
    AlignBottoms(controls, bottom);
    return bottom;
}

void TCtrlArranger::AlignLefts(const Controls& controls, int left) {
    for (QWidget* c : controls) c->move(left, c->y());
}

int TCtrlArranger::AlignLefts(const Controls& controls) {
    requireControls(controls, "AlignLefts");
    const int left = controls.first()->x();
    AlignLefts(controls, left);
    return left;
}

void TCtrlArranger::AlignRights(const Controls& controls, int right) {
    for (QWidget* c : controls) c->move(right - c->width(), c->y());
}

int TCtrlArranger::AlignRights(const Controls& controls) {
    requireControls(controls, "AlignRights");
    const int right = controls.first()->x() + controls.first()->width();
    AlignRights(controls, right);
    return right;
}

TCtrlArranger::Controls TCtrlArranger::DirectChildren(const QWidget* container) {
    Controls children;
    if (!container) return children;
    for (QWidget* w : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isWindow()) children.append(w);
    return children;
}

int TCtrlArranger::TotalControlHeight(const QWidget* container) {
    return BottomOf(DirectChildren(container), 0);
}

int TCtrlArranger::TotalControlWidth(const QWidget* container) {
    return RightOf(DirectChildren(container), 0);
}

int TCtrlArranger::MaxContainerHeight(const Controls& containers) {
    int height = 0;
    for (const QWidget* c : containers) height = std::max(height, TotalControlHeight(c));
    return height;
}

}  // namespace vx::ui
