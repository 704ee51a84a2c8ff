#include "base/ui/ctrl_arranger.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "base/ui/graphic_utils.h"

using vx::ui::EAssertionFailed;
using vx::ui::TCtrlArranger;

namespace {

QWidget* box(QWidget* parent, int x, int y, int w, int h) {
    auto* widget = new QWidget(parent);
    widget->setGeometry(x, y, w, h);
    return widget;
}

}  // namespace

TEST(CtrlArranger, MoveBelowStacksUnderTheReferenceWithTheMargin) {
    QWidget form;
    QLabel* label = new QLabel("Titel", &form);
    label->setGeometry(0, 10, 100, 20);
    QLineEdit* edit = new QLineEdit(&form);
    edit->setGeometry(5, 0, 100, 21);
    TCtrlArranger::MoveBelow(label, edit, 8);
    EXPECT_EQ(edit->y(), 38);
    EXPECT_EQ(edit->x(), 5);
    TCtrlArranger::MoveBelow({label, box(&form, 0, 50, 10, 5)}, edit, 2);
    EXPECT_EQ(edit->y(), 57);
}

TEST(CtrlArranger, CentresFollowIntegerDivision) {
    QWidget form;
    QWidget* ref1 = box(&form, 0, 0, 40, 10);
    QWidget* ref2 = box(&form, 60, 0, 41, 10);  // references span 0 to 101
    QWidget* c = box(&form, 0, 0, 50, 10);
    TCtrlArranger::AlignHCentresTo({ref1, ref2}, {c});
    EXPECT_EQ(c->x(), 25);

    QWidget* a = box(&form, 0, 0, 10, 20);
    QWidget* b = box(&form, 0, 0, 10, 31);
    EXPECT_EQ(TCtrlArranger::AlignVCentres(100, {a, b}), 31);
    EXPECT_EQ(a->y(), 105);
    EXPECT_EQ(b->y(), 100);
    EXPECT_EQ(TCtrlArranger::AlignVCentres(100, {}), 0);
}

TEST(CtrlArranger, EdgesOfControlSets) {
    QWidget form;
    QWidget* a = box(&form, 10, 5, 30, 20);
    QWidget* b = box(&form, 50, 40, 5, 7);
    EXPECT_EQ(TCtrlArranger::BottomOf({a, b}, 3), 50);
    EXPECT_EQ(TCtrlArranger::RightOf({a, b}, 1), 56);
    EXPECT_EQ(TCtrlArranger::LeftOf({a, b}, 4), 6);
    EXPECT_EQ(TCtrlArranger::BottomOf(TCtrlArranger::Controls{}, 3), 3);
    EXPECT_EQ(TCtrlArranger::RightOf(TCtrlArranger::Controls{}, 0), 0);
    EXPECT_EQ(TCtrlArranger::LeftOf(TCtrlArranger::Controls{}, 0), INT_MAX);

    QWidget* c = box(&form, 0, 0, 10, 10);
    TCtrlArranger::MoveToLeftOf(a, c, 2);
    EXPECT_EQ(c->x(), -2);
    TCtrlArranger::MoveToLeftOf({a, b}, c, 0);
    EXPECT_EQ(c->x(), 0);
    TCtrlArranger::MoveToRightOf({a, b}, c, 5);
    EXPECT_EQ(c->x(), 60);

    EXPECT_EQ(TCtrlArranger::TotalControlHeight(&form), 47);
    EXPECT_EQ(TCtrlArranger::TotalControlWidth(&form), 70);
    QWidget empty;
    EXPECT_EQ(TCtrlArranger::MaxContainerHeight({&empty, &form}), 47);
    EXPECT_EQ(TCtrlArranger::MaxContainerHeight({}), 0);
}

TEST(CtrlArranger, AlignFromTheFirstControlAndRefuseAnEmptyArray) {
    QWidget form;
    QWidget* a = box(&form, 10, 20, 30, 40);
    QWidget* b = box(&form, 70, 5, 10, 10);
    EXPECT_EQ(TCtrlArranger::AlignBottoms({a, b}), 60);
    EXPECT_EQ(b->y(), 50);
    EXPECT_EQ(TCtrlArranger::AlignRights({a, b}), 40);
    EXPECT_EQ(b->x(), 30);
    EXPECT_EQ(TCtrlArranger::AlignTops({a, b}), 20);
    EXPECT_EQ(TCtrlArranger::AlignLefts({a, b}), 10);
    EXPECT_EQ(b->geometry(), QRect(10, 20, 10, 10));

    const struct {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"AlignTops", [] { TCtrlArranger::AlignTops({}); }},
        {"AlignBottoms", [] { TCtrlArranger::AlignBottoms({}); }},
        {"AlignLefts", [] { TCtrlArranger::AlignLefts({}); }},
        {"AlignRights", [] { TCtrlArranger::AlignRights({}); }},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.name << " accepted an empty array";
        } catch (const EAssertionFailed& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("TCtrlArranger.") + c.name + ": control array empty");
        }
    }
}

TEST(CtrlArranger, LabelHeightsFollowTheTextAndSpareSelfSizingLabels) {
    QWidget form;
    form.resize(400, 400);
    const QString longText = QString("Wort ").repeated(60);
    auto* wrapped = new QLabel(longText, &form);
    wrapped->setWordWrap(true);
    wrapped->setGeometry(0, 0, 120, 5);
    auto* single = new QLabel(longText, &form);
    single->setGeometry(0, 0, 120, 5);
    auto* selfSizing = new QLabel(longText, &form);
    selfSizing->setProperty("autoSize", true);
    selfSizing->setGeometry(0, 0, 120, 5);

    TCtrlArranger::SetLabelHeights(&form);
    const int oneLine = QFontMetrics(single->font()).height();
    EXPECT_EQ(single->height(), oneLine);
    EXPECT_GT(wrapped->height(), 3 * oneLine);
    EXPECT_EQ(selfSizing->height(), 5);

    // Rich text is measured as shown: markup adds no height.
    auto* html = new QLabel(&form);
    html->setTextFormat(Qt::RichText);
    html->setWordWrap(true);
    html->setGeometry(0, 0, 300, 5);
    html->setText("<b>kurz</b>" + QString("<font color=\"#FF0000\"></font>").repeated(40));
    EXPECT_LT(TCtrlArranger::SetLabelHeight(html), 2 * oneLine + 4);
}

TEST(GraphicUtils, CanvasNeedsAFontAndRectanglesMeasureAbsolutely) {
    try {
        vx::ui::CreateDisplayCanvas(nullptr);
        FAIL() << "no assertion";
    } catch (const EAssertionFailed& e) {
        EXPECT_STREQ(e.what(), "CreateDisplayCanvas: Font is nil");
    }
    QFont font;
    auto canvas = vx::ui::CreateDisplayCanvas(&font);
    ASSERT_TRUE(canvas);
    vx::ui::FreeDisplayCanvas(canvas);
    EXPECT_FALSE(canvas);
    vx::ui::FreeDisplayCanvas(canvas);

    const vx::ui::TRectRecord r(30, 40, 10, 5);
    EXPECT_EQ(r.Width(), 20);
    EXPECT_EQ(r.Height(), 35);
    EXPECT_EQ(vx::ui::TRectRecord(QRect(1, 2, 3, 4)).Width(), 3);

    const auto one = vx::ui::GetTextExtent("Hallo Welt", font);
    const auto wrapped = vx::ui::GetWrappedTextExtent("Hallo Welt", font, one.Width / 2);
    EXPECT_GT(one.Width, 0);
    EXPECT_EQ(wrapped.Height, 2 * one.Height);
}
