#include "ui/common/MenuButton.h"

#include "ui/settings/AlertsAndLogsSettings.h"
#include "ui/settings/MenuBarSettings.h"

#include <QStyleOptionToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// A title's room: the text with a space each side, as a tool button sizes it. The arrow of a menu
// button needs its own room beside that, or it lies over the title's last characters ("…").
int titleRoom(const QToolButton& button)
{
    const QFontMetrics metrics(button.font());
    return metrics.horizontalAdvance(button.text()) + 2 * metrics.horizontalAdvance(QLatin1Char(' '));
}

int arrowRoom(const QToolButton& button)
{
    QStyleOptionToolButton option;
    option.initFrom(&button);
    return button.style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, &button);
}

TEST(MenuButtonTest, TheArrowHasRoomBesideTheTitle)
{
    const auto alerts = std::make_unique<AlertsAndLogsSettings>();
    const auto menuBar = std::make_unique<MenuBarSettings>();
    const struct
    {
        QWidget* pane;
        const char* button;
        const char* title;
    } cases[] = {{alerts.get(), "addAlertRule", "Add alert rule…"}, {menuBar.get(), "addReadout", "Add readout…"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto* button = c.pane->findChild<QToolButton*>(c.button);
        ASSERT_TRUE(button);
        ASSERT_EQ(button->text(), c.title);
        ASSERT_TRUE(button->menu());
        EXPECT_GE(button->sizeHint().width(), titleRoom(*button) + arrowRoom(*button));
    }

    MenuButton symbolOnly(MenuButton::Arrow::hidden);
    EXPECT_EQ(symbolOnly.arrowRoom(), 0);
    QToolButton plain;
    EXPECT_EQ(symbolOnly.sizeHint(), plain.sizeHint()) << "no room for an arrow it does not draw";
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
