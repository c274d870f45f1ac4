/*
 * Turns the controller's readouts and menu bar settings into what the label shows. The controller
 * is read into a plain input first, and the model is then computed from that input alone, so the
 * layout rules can be exercised without a controller.
 */
#include "ui/shell/MenuBarLabelModel.h"

#include "app/control/FanController.h"
#include "ui/shell/ShellModel.h"

namespace tavelin {

namespace {

std::string joined(std::vector<std::string>::const_iterator first, std::vector<std::string>::const_iterator last)
{
    std::string text;
    for (auto it = first; it != last; ++it) {
        if (it != first)
            text += ' ';
        text += *it;
    }
    return text;
}

} // namespace

std::vector<std::string> stackedLines(const std::vector<std::string>& items)
{
    if (items.size() < 2)
        return items;
    // The odd readout goes to the upper line: five split into three over two.
    const auto split = items.begin() + static_cast<std::ptrdiff_t>((items.size() + 1) / 2);
    return {joined(items.begin(), split), joined(split, items.end())};
}

MenuBarLabelModel makeMenuBarLabelModel(const MenuBarLabelInput& input)
{
    MenuBarLabelModel model;
    model.showsFanSymbol = input.config.showIcon || input.menuBarItems.empty();
    model.showsControlMarker = input.config.showControlMarker && input.controlling;
    if (!input.menuBarItems.empty()) {
        if (input.config.layout == MenuBarConfig::Layout::stacked) {
            model.lines = stackedLines(input.menuBarItems);
            // A single readout stays unstacked even in the stacked layout, and so keeps the larger
            // font.
            model.stacked = model.lines.size() == 2;
        } else {
            model.lines = {input.menuBarText};
        }
    }
    // Without readouts the tooltip falls back to the scene title, so it is not blank.
    model.toolTip = input.menuBarText.empty() ? std::string(sceneTitle) : input.menuBarText;
    return model;
}

MenuBarLabelInput menuBarLabelInput(const FanController& controller)
{
    MenuBarLabelInput input;
    input.menuBarItems = controller.menuBarItems();
    input.menuBarText = controller.menuBarText();
    input.config = controller.menuBarConfig();
    input.controlling = input.config.showControlMarker && controller.menuBarControlling();
    return input;
}

} // namespace tavelin
