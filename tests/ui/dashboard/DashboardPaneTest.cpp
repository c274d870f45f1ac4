#include "ui/dashboard/DashboardPane.h"

#include "ui/common/CapsuleButton.h"
#include "ui/dashboard/FanCardPlaceholder.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

DashboardModel withFans(std::vector<FanRowModel> fans)
{
    DashboardModel model;
    model.fans = std::move(fans);
    model.thermalPill = thermalStatusPill(ThermalState::nominal);
    return model;
}

TEST(DashboardPaneTest, FanCardsAreKeptByIdAcrossReadings)
{
    DashboardPane pane;
    pane.resize(720, 700);
    pane.show();
    pane.render(withFans({{0, "Left", "2400 rpm"}, {1, "Right", "2500 rpm"}}));
    auto* left = pane.findChild<FanCardPlaceholder*>("fanCard-0");
    auto* right = pane.findChild<FanCardPlaceholder*>("fanCard-1");
    ASSERT_TRUE(left && right);
    left->setFocus();

    pane.render(withFans({{1, "Right", "2600 rpm"}, {0, "Left", "2410 rpm"}}));
    EXPECT_EQ(pane.findChild<FanCardPlaceholder*>("fanCard-0"), left) << "same widget, updated in place";
    EXPECT_EQ(left->findChild<QLabel*>("fanDetail")->text(), "2410 rpm");
    QTest::qWait(0); // the layout settles on the next turn
    EXPECT_LT(right->y(), left->y()) << "cards follow the list's order";

    pane.render(withFans({{1, "Right", "2600 rpm"}}));
    QTest::qWait(0);
    EXPECT_EQ(pane.findChild<FanCardPlaceholder*>("fanCard-0"), nullptr) << "a fan that is gone loses its card";
    EXPECT_EQ(pane.findChild<FanCardPlaceholder*>("fanCard-1"), right);

    // An id beyond 32 bits keeps a card of its own instead of landing on fan 1's.
    constexpr FanId wide = (FanId {1} << 32) + 1;
    pane.render(withFans({{1, "Right", "2600 rpm"}, {wide, "Far", "0 rpm"}}));
    auto* far = pane.findChild<FanCardPlaceholder*>("fanCard-4294967297");
    ASSERT_TRUE(far);
    EXPECT_EQ(far->property("fanID").toLongLong(), wide);
    EXPECT_EQ(pane.findChild<FanCardPlaceholder*>("fanCard-1"), right);
}

TEST(DashboardPaneTest, SectionsFollowTheModel)
{
    DashboardPane pane;
    pane.show();
    DashboardModel model;
    model.showsNoFansPlaceholder = true;
    model.showsSafeModeNotice = true;
    model.thermalGuardNotice = thermalGuardNotice(ThermalState::critical, false);
    model.showsLowPowerBadge = true;
    model.thermalPill = thermalStatusPill(static_cast<ThermalState>(7));
    model.fansSubtitle = "Thermal guard → macOS Automatic";
    pane.render(model);
    EXPECT_TRUE(pane.findChild<QWidget*>("noFansCard")->isVisible());
    EXPECT_EQ(pane.findChild<QLabel*>("noFansTitle")->text(), "No Fans Found");
    EXPECT_TRUE(pane.findChild<QWidget*>("safeModeCard")->isVisible());
    EXPECT_LT(pane.findChild<QWidget*>("safeModeCard")->y(), pane.findChild<QWidget*>("thermalGuardCard")->y())
        << "safe mode first";
    EXPECT_EQ(pane.findChild<QLabel*>("thermalGuardTitle")->text(), "Thermal pressure: Critical");
    EXPECT_TRUE(pane.findChild<QWidget*>("lowPowerBadge")->isVisible());
    auto* pill = pane.findChild<CapsuleButton*>("thermalStatusPill");
    EXPECT_EQ(pill->text(), "Thermal pressure: Unknown");
    EXPECT_EQ(pill->look().tint, Tint::red);
    EXPECT_EQ(pill->toolTip(), "View thermal pressure details");

    pill->click();
    EXPECT_TRUE(pane.showsThermalDetail());
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
