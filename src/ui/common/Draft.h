#pragma once

#include <functional>
#include <utility>

namespace tavelin {

// An editor's own copy of what it edits (a sheet's mode, a preset, a schedule), changed only by the
// user's actions and handed to the controller only on Apply. Qt-free.
//
// - The draft starts from the controller's value once, when the editor opens; after that only
//   dispatch() changes it, through the editor's reducer (State reduce(State, const Action&)), so a
//   redraw never puts the controller's value back over the user's edits.
// - What the editor shows of the live machine (the fan's speed now, the sensor's temperature) is
//   `Live`, set by one narrow observation that reads only those figures (setLive(); see
//   DraftBinding.h); it never touches the draft.
// - Apply reads state() and makes the one controller call; Cancel and Escape drop the object.
//
// onChange runs after either part changed, with the editor's render.
template <class State, class Action, class Live> class Draft
{
public:
    using Reducer = std::function<State(State, const Action&)>;

    Draft(State initial, Reducer reduce, Live live = {})
        : m_initial(initial)
        , m_state(std::move(initial))
        , m_live(std::move(live))
        , m_reduce(std::move(reduce))
    {
    }

    const State& state() const { return m_state; }
    const Live& live() const { return m_live; }
    // The user has changed something since the editor opened.
    bool edited() const { return !(m_state == m_initial); }

    void dispatch(const Action& action)
    {
        State next = m_reduce(m_state, action);
        if (next == m_state)
            return;
        m_state = std::move(next);
        changed();
    }

    void setLive(Live live)
    {
        if (live == m_live)
            return;
        m_live = std::move(live);
        changed();
    }

    void onChange(std::function<void()> listener) { m_onChange = std::move(listener); }

private:
    void changed()
    {
        if (m_onChange)
            m_onChange();
    }

    State m_initial;
    State m_state;
    Live m_live;
    Reducer m_reduce;
    std::function<void()> m_onChange;
};

} // namespace tavelin
