#pragma once

#include "app/automation/WorkspaceSource.h"

#include <map>

namespace tavelin {

// A workspace whose applications the test sets. notify() calls the observers as the live source
// does after noticing a change; `readable` false models a transient failure to read the list.
class FakeWorkspaceSource final : public WorkspaceSource
{
public:
    std::optional<std::vector<WorkspaceApplication>> runningApplications() override
    {
        ++reads;
        if (!readable)
            return std::nullopt;
        return applications;
    }
    std::optional<WorkspaceApplication> frontmostApplication() override { return frontmost; }
    std::optional<std::string> ownBundleIdentifier() const override { return ownBundleID; }

    ObserverToken addObserver(Observer observer) override
    {
        const auto token = ++m_lastToken;
        observers[token] = std::move(observer);
        return token;
    }
    void removeObserver(ObserverToken token) override { observers.erase(token); }

    void notify(Notice notice)
    {
        const auto current = observers; // an observer may remove itself
        for (const auto& [token, observer] : current)
            observer(notice);
    }

    std::vector<WorkspaceApplication> applications;
    std::optional<WorkspaceApplication> frontmost;
    std::optional<std::string> ownBundleID;
    bool readable = true;
    int reads = 0;
    std::map<ObserverToken, Observer> observers;

private:
    ObserverToken m_lastToken = 0;
};

} // namespace tavelin
