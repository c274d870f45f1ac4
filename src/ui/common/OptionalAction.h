#pragma once

#include <functional>
#include <utility>

namespace tavelin {

// Panes hand the user's choices to the std::function members of their actions, which a binding
// (or a test) may leave empty: an empty action does nothing.

template <class Action, class... Args> void runIfSet(const Action& action, Args&&... args)
{
    if (action)
        action(std::forward<Args>(args)...);
}

// A write function for a control that forwards to `action` as it stands when the user acts, so
// that actions set after the controls were bound are still reached. `action` outlives the result
// (a member of the pane that owns the control).
template <class... Args> std::function<void(Args...)> relay(const std::function<void(Args...)>& action)
{
    return [&action](Args... args) { runIfSet(action, std::move(args)...); };
}

} // namespace tavelin
