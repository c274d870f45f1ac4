#pragma once

#include <functional>

#include "desktop/ControllerBridge.h"
#include "ui/common/Draft.h"

class QObject;

namespace tavelin {

// The narrow observation of a draft editor: `readLive` reads only the live figures the editor
// shows, so only a change of those re-renders it, and what it reads goes into the draft's live
// part, never into the draft itself. Runs until `owner` (the sheet) is destroyed; the draft must
// live as long as the owner.
template <class State, class Action, class Live>
void observeLive(ControllerBridge& bridge,
                 QObject* owner,
                 Draft<State, Action, Live>& draft,
                 std::function<Live(const FanController&)> readLive)
{
    const FanController& controller = bridge.controller();
    bridge.observe(owner,
                   [&draft, &controller, readLive = std::move(readLive)] { draft.setLive(readLive(controller)); });
}

} // namespace tavelin
