/*
 * Renders models into a dashboard pane and finds the resulting widgets by object name. Fan cards
 * are matched by fan id: a later list keeps, moves, adds or removes cards, and a new card is
 * announced by signal so that its host can bind it. The thermal pill asks an opener supplied by
 * the host for a detail sheet, and the pane remembers that sheet so that a second click does not
 * open another.
 */
#include "ui/dashboard/DashboardPane.h"

#include "ui/common/CapsuleButton.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

FansSectionModel withFans(std::vector<FanId> fans)
{
    FansSectionModel model;
    model.fanIDs = std::move(fans);
    return model;
}

TEST(DashboardPaneTest, FanCardsAreKeptByIdAcrossReadings)
{
    DashboardPane pane;
    std::vector<FanId> created;
    // Connected before the first renderFans; cards made earlier would be announced to nobody.
    QObject::connect(&pane, &DashboardPane::fanCardCreated, [&](FanCard* card) {
        created.push_back(card->fanID());
    });
    pane.resize(720, 700);
    pane.show();
    pane.renderFans(withFans({0, 1}));
    auto* left = pane.findChild<FanCard*>("fanCard-0");
    auto* right = pane.findChild<FanCard*>("fanCard-1");
    ASSERT_TRUE(left && right);
    EXPECT_EQ(created, (std::vector<FanId> {0, 1})) << "each new card is announced for its binding";
    FanCardModel reading;
    reading.name = "Left";
    reading.speedText = "2,410";
    // The reading goes straight to the card and not through the pane, as a binding would do it.
    left->render(reading);
    EXPECT_EQ(left->findChild<QLabel*>("fanSpeed")->text(), "2,410");

    // The same ids in a new order: the cards must move, not be built again, or pointers held by a
    // binding would dangle.
    pane.renderFans(withFans({1, 0}));
    EXPECT_EQ(pane.fanCard(0), left) << "same widget";
    QTest::qWait(0); // the layout settles on the next turn
    EXPECT_LT(right->y(), left->y()) << "cards follow the list's order";

    pane.renderFans(withFans({1}));
    // Checked with no event loop turn in between, so the card must leave the pane during
    // renderFans itself. From here on left must not be followed.
    EXPECT_EQ(pane.findChild<FanCard*>("fanCard-0"), nullptr) << "a fan that is gone loses its card";
    EXPECT_EQ(pane.fanCard(1), right);

    // An id beyond 32 bits keeps a card of its own instead of landing on fan 1's.
    constexpr FanId wide = (FanId {1} << 32) + 1;
    // wide is 4294967297; cut to 32 bits it would be 1 and collide with the card that is already
    // there.
    pane.renderFans(withFans({1, wide}));
    auto* far = pane.findChild<FanCard*>("fanCard-4294967297");
    ASSERT_TRUE(far);
    EXPECT_EQ(far->property("fanID").toLongLong(), wide);
    EXPECT_EQ(pane.fanCard(1), right);
    // Fans 0, 1 and wide, once each: reordering and removing announced nothing.
    EXPECT_EQ(created.size(), 3u);
}

TEST(DashboardPaneTest, SectionsFollowTheirModels)
{
    DashboardPane pane;
    pane.show();
    FansSectionModel fans;
    fans.showsNoFansPlaceholder = true;
    fans.showsSafeModeNotice = true;
    fans.thermalGuardNotice = thermalGuardNotice(ThermalState::critical, false);
    fans.fansSubtitle = "Thermal guard → macOS Automatic";
    pane.renderFans(fans);
    // The first field is the low power badge. The value 7 has no named state, so the pill must
    // show Unknown in red.
    pane.renderSystemHeader({true, thermalStatusPill(static_cast<ThermalState>(7))});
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
}

TEST(DashboardPaneTest, ThermalPillOpensOneThermalSheetInItsTint)
{
    DashboardPane pane;
    pane.show();
    pane.renderSystemHeader({false, thermalStatusPill(ThermalState::serious)});
    auto* pill = pane.findChild<CapsuleButton*>("thermalStatusPill");
    // No opener has been set yet, so the click must pass without effect and leave no sheet behind.
    pill->click();
    EXPECT_EQ(pane.thermalDetail(), nullptr) << "nothing to open without an opener";

    std::vector<TileDetailSubject> asked;
    // The opener gets the subject to show and the widget to attach to, which is the pill itself,
    // and returns the sheet it made.
    pane.setDetailOpener([&](const TileDetailSubject& subject, QWidget* anchor) {
        asked.push_back(subject);
        EXPECT_EQ(anchor, pill);
        // The pane is the parent, so a sheet still open at the end of the test is deleted with it.
        return new QWidget(&pane, Qt::Popup);
    });
    pill->click();
    // The second click finds the first sheet still alive, so the opener is not called again.
    pill->click();
    ASSERT_EQ(asked.size(), 1u) << "one sheet while it is open";
    EXPECT_EQ(asked[0].kind.value, TileKind::Case::thermal);
    EXPECT_EQ(asked[0].title, "Thermal Pressure");
    EXPECT_EQ(asked[0].symbol, "thermometer.variable");
    // The sheet takes the pill's current tint, orange for the serious state rendered above.
    EXPECT_EQ(asked[0].tint, thermalStatusPill(ThermalState::serious).tint);
    // Deleting the sheet stands in for closing it. The pane has to notice that it is gone, or the
    // next click would take the old pointer for an open sheet.
    delete pane.thermalDetail();
    pill->click();
    EXPECT_EQ(asked.size(), 2u) << "closed: the pill opens it again";
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
