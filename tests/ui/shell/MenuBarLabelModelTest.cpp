/*
 * Checks how the menu bar's readouts become one line or two, and when the fan symbol and the
 * control marker appear. One function splits a list of items into lines; the other builds the
 * whole label and lets the configured layout decide between such a split and the text already
 * joined by the caller.
 */
#include "ui/shell/MenuBarLabelModel.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using Lines = std::vector<std::string>;

TEST(MenuBarLabelModelTest, StackedLinesPutTheExtraItemOnTop)
{
    // Up to two items get a line each. Beyond that the top line takes half of them, rounded up,
    // joined by single spaces: five items give three above and two below.
    const struct
    {
        Lines items;
        Lines lines;
    } cases[] = {
        {{}, {}},
        {{"48°"}, {"48°"}},
        {{"48°", "2400 rpm"}, {"48°", "2400 rpm"}},
        {{"a", "b", "c"}, {"a b", "c"}},
        {{"a", "b", "c", "d"}, {"a b", "c d"}},
        {{"a", "b", "c", "d", "e"}, {"a b c", "d e"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items.size());
        EXPECT_EQ(stackedLines(c.items), c.lines);
    }
}

TEST(MenuBarLabelModelTest, LayoutsSymbolAndMarker)
{
    MenuBarLabelInput input;
    // The same readouts are given as a list and as joined text. The joined text has two spaces
    // between items and stacking puts one, so the expected lines show which of them was used.
    input.menuBarItems = {"48°", "2400 rpm", "12 W"};
    input.menuBarText = "48°  2400 rpm  12 W";
    input.controlling = true;

    auto model = makeMenuBarLabelModel(input);
    EXPECT_TRUE(model.showsFanSymbol);
    EXPECT_TRUE(model.showsControlMarker);
    EXPECT_EQ(model.lines, Lines {"48°  2400 rpm  12 W"}) << "one line is the controller's joined text";
    EXPECT_FALSE(model.stacked);
    EXPECT_EQ(model.toolTip, "48°  2400 rpm  12 W");

    input.config.layout = MenuBarConfig::Layout::stacked;
    model = makeMenuBarLabelModel(input);
    EXPECT_EQ(model.lines, (Lines {"48° 2400 rpm", "12 W"}));
    EXPECT_TRUE(model.stacked);

    // The layout is still set to stacked from the step before, but a single item fills only one
    // line.
    input.menuBarItems = {"48°"};
    input.menuBarText = "48°";
    model = makeMenuBarLabelModel(input);
    EXPECT_EQ(model.lines, Lines {"48°"});
    EXPECT_FALSE(model.stacked) << "one readout keeps the ordinary font";

    // The controller is still marked as controlling, so the setting alone hides the marker.
    input.config.showControlMarker = false;
    EXPECT_FALSE(makeMenuBarLabelModel(input).showsControlMarker) << "marker off hides it whatever the control";
}

TEST(MenuBarLabelModelTest, NeverEmpty)
{
    MenuBarLabelInput input;
    // Turning the icon off would leave a label without readouts blank, so the setting is overruled
    // in that case. It takes effect once there is a readout, as the last check shows.
    input.config.showIcon = false;
    auto model = makeMenuBarLabelModel(input);
    EXPECT_TRUE(model.showsFanSymbol) << "no readouts: the symbol shows anyway";
    EXPECT_TRUE(model.lines.empty());
    EXPECT_EQ(model.toolTip, "Tavelin");

    input.menuBarItems = {"48°"};
    input.menuBarText = "48°";
    EXPECT_FALSE(makeMenuBarLabelModel(input).showsFanSymbol);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
