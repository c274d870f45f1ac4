/*
 * Binds the history card into a whole dashboard pane and checks where its metric and range choices
 * come from and go to: a store of view preferences kept apart from the controller's settings.
 * BoundCard owns the fixture, the store, the bridge and the pane. A test fills the store first,
 * then calls bind(), which wires them together and feeds one reading. Later tests compare pixels
 * of the range buttons under two palettes and write pictures at two widths.
 */
#include "ui/dashboard/HistoryCard.h"

#include "desktop/ControllerBridge.h"
#include "fakes/TestFixtureController.h"
#include "platform/settings/MemoryPreferencesStore.h"
#include "qtsupport/TestPictures.h"
#include "ui/chart/SeriesChart.h"
#include "ui/common/ShellActions.h"
#include "ui/dashboard/DashboardBinding.h"
#include "ui/dashboard/DashboardPane.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Members are destroyed in reverse order, so the pane goes before the bridge, and the bridge
// before the store and the fixture whose controller and queue it was built from. Keep new members
// in that order of dependence.
struct BoundCard
{
    TestFixtureController fixture {true};
    // The standard store of view preferences, apart from the controller's settings.
    MemoryPreferencesStore views;
    // Left empty until bind(), so that a test can put preferences into the store before anything
    // reads them.
    std::optional<ControllerBridge> bridge;
    std::optional<DashboardPane> pane;
    // Borrowed from the pane and null until bind() has run; it must not be used after the pane is
    // gone.
    HistoryCard* card = nullptr;

    // Call this once, after the store is filled. The bridge has to exist before bindDashboard()
    // can join it to the pane, and the card is fetched from the finished pane.
    void bind()
    {
        bridge.emplace(*fixture.controller, fixture.queue, fixture.queue.clock());
        pane.emplace();
        bindDashboard(*pane, *bridge, ShellActions {}, views);
        card = pane->historyCard();
        pane->resize(760, 900);
        pane->show();
        fixture.controller->setLiveDisplay(1, true);
        fixture.nextReading();
        // A wait of 0 ms still runs the pending Qt events, so posted layout work is done before a
        // test looks at the card.
        QTest::qWait(0);
    }
};

TEST(HistoryCardTest, ChoicesComeFromAndGoToTheStoredPreferences)
{
    {
        BoundCard fresh;
        fresh.bind();
        // With an empty store the card starts on temperatures and a window of 300 seconds.
        EXPECT_EQ(fresh.card->metric(), HistoryMetric::temperatures);
        EXPECT_EQ(fresh.card->chart()->config().range, 300);
        EXPECT_EQ(fresh.card->chart()->config().series.size(), 2u) << "cpu.avg and gpu.avg of the fixture";
        EXPECT_FALSE(fresh.views.objectForKey(historyText::metricKey)) << "reading writes nothing";

        auto* metricMenu = fresh.card->findChild<QComboBox*>("historyMetricPicker");
        ASSERT_TRUE(metricMenu);
        metricMenu->setCurrentIndex(1);
        // Qt sends activated() for a user's choice but not for setCurrentIndex(), so the test
        // emits it by hand to act as the user.
        emit metricMenu->activated(1);
        EXPECT_EQ(fresh.views.stringForKey(historyText::metricKey), "Fans");
        EXPECT_EQ(fresh.card->chart()->config().yLabel, "rpm");

        auto* hour = fresh.card->findChild<QAbstractButton*>("range1h");
        ASSERT_TRUE(hour);
        ASSERT_FALSE(fresh.card->showsCompactRange());
        // Ranges are stored in seconds, so one hour is written as 3600 and reaches the chart as
        // the same number.
        hour->click();
        EXPECT_EQ(fresh.views.doubleForKey(historyText::rangeKey), 3600);
        EXPECT_FALSE(fresh.fixture.defaults.objectForKey(historyText::metricKey)) << "not the controller's settings";
        EXPECT_FALSE(fresh.fixture.defaults.objectForKey(historyText::rangeKey));
        EXPECT_EQ(fresh.card->chart()->config().range, 3600);

        // The card narrowed on its own: the pane's other sections keep the pane itself wider.
        fresh.card->setMaximumWidth(300);
        QTest::qWait(0);
        EXPECT_TRUE(fresh.card->showsCompactRange()) << "narrow: the pop-up menu";
    }
    {
        BoundCard stored;
        // The choices go in before bind(); this block checks the way from the store to the card,
        // the one above the way back.
        stored.views.set(PreferenceValue {std::string("Load & Power")}, historyText::metricKey);
        stored.views.set(PreferenceValue {120.0}, historyText::rangeKey);
        stored.bind();
        EXPECT_EQ(stored.card->metric(), HistoryMetric::load);
        // The stored name and the shown title are separate strings: "Load & Power" in the store
        // selects the load metric, which the menu calls "Utilisation". Changing the title must
        // leave the stored name alone, or saved choices would no longer be recognised.
        EXPECT_EQ(stored.card->findChild<QComboBox*>("historyMetricPicker")->currentText(), "Utilisation");
        EXPECT_EQ(stored.card->chart()->config().range, 120);
        EXPECT_EQ(stored.views.stringForKey(historyText::metricKey), "Load & Power") << "kept as stored";

        // The menu still shows "Utilisation" here, so it is the index carried by the signal, 0,
        // that picks "Temperatures".
        emit stored.card->findChild<QComboBox*>("historyMetricPicker")->activated(0);
        EXPECT_EQ(stored.views.stringForKey(historyText::metricKey), "Temperatures");
        stored.fixture.controller->setUnit(TemperatureUnit::fahrenheit);
        // The new unit has to pass through the controller side first and the Qt event loop second
        // before the label is read.
        stored.fixture.settle();
        QTest::qWait(0);
        EXPECT_EQ(stored.card->chart()->config().yLabel, "°F") << "the unit relabels the chart";
    }
}

// The chosen window stands out from the others in either palette, light or dark.
TEST(HistoryCardTest, TheChosenRangeShowsInLightAndDark)
{
    // The palette belongs to the whole application, so the starting one is kept here and put back
    // after the loop.
    const QPalette light = QApplication::palette();
    for (const QPalette& palette : {light, darkPalette()}) {
        // Set before the card is built, so its widgets are created under the palette being tested.
        QApplication::setPalette(palette);
        BoundCard bound;
        bound.bind();
        // Nothing is stored, so the 300 second default makes the five minute button the chosen one
        // and the one hour button an unchosen neighbour.
        auto* chosen = bound.card->findChild<QAbstractButton*>("range5m");
        auto* other = bound.card->findChild<QAbstractButton*>("range1h");
        ASSERT_TRUE(chosen && other);
        const QImage picture = bound.card->grab().toImage();
        // The picture covers the whole card, so a point inside a button is mapped to card
        // coordinates before its pixel is read.
        const auto fillOf = [&](QAbstractButton* segment) {
            // Above the title, inside the segment's rounded shape.
            return QColor(picture.pixel(segment->mapTo(bound.card, QPoint(segment->width() / 2, 2))));
        };
        SCOPED_TRACE(palette.color(QPalette::Window).name().toStdString());
        // Qt's lightness runs from 0 to 255. The difference is taken without its sign because the
        // chosen button may be lighter or darker than its neighbour: 240 against 225 passes, 240
        // against 226 fails.
        EXPECT_GE(std::abs(fillOf(chosen).lightness() - fillOf(other).lightness()), 15)
            << "chosen " << fillOf(chosen).name().toStdString() << ", other " << fillOf(other).name().toStdString();
    }
    QApplication::setPalette(light);
}

TEST(HistoryCardTest, PicturedWideAndNarrow)
{
    BoundCard bound;
    bound.views.set(PreferenceValue {900.0}, historyText::rangeKey);
    bound.bind();
    bound.fixture.controller->setUpdateInterval(10);
    for (int i = 0; i < 60; ++i) {
        // Two smooth curves with different centres and periods, the first between 48 and 62, the
        // second between 42 and 50. They depend only on the step number, so each run plots the
        // same values.
        bound.fixture.poller.reading.sensors[0].value = 55 + 7 * std::sin(i / 5.0);
        bound.fixture.poller.reading.sensors[1].value = 46 + 4 * std::sin(i / 7.0 + 1);
        bound.fixture.nextReading();
    }
    // A fixed locale and UTC keep the time labels in the picture independent of the machine that
    // runs the test.
    bound.card->chart()->setTimeFormatter(
        ChartTimeFormatter(QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc()));
    bound.fixture.queue.advanceBy(std::chrono::seconds(2));
    bound.fixture.settle();
    QTest::qWait(0);
    // An empty chart would still give a picture, so the test makes sure there is something plotted
    // before writing one.
    ASSERT_FALSE(bound.card->chart()->plotModel().empty);
    writePictures(bound.card, "history-card");
    bound.pane->resize(330, 900);
    QTest::qWait(0);
    writePictures(bound.card, "history-card-narrow");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
