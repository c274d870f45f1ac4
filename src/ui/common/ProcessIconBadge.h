#pragma once

#include "app/hardware/ProcessIdentity.h"

#include <QIcon>
#include <QWidget>

#include <optional>

namespace tavelin {

class ProcessIconCache;

// A process's application icon in a size × size square, or the "terminal" symbol in the secondary
// colour when it has none (or when there is no cache to ask). The icon is asked of the cache only
// when the process instance changes. The symbol shown stays on the widget as the dynamic property
// "symbol" ("terminal", or empty for an application icon).
class ProcessIconBadge final : public QWidget
{
    Q_OBJECT
public:
    ProcessIconBadge(ProcessIconCache* icons, int size, QWidget* parent = nullptr);

    void setProcess(const ProcessIdentity& process);
    bool showsApplicationIcon() const { return !m_icon.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProcessIconCache* m_icons;
    int m_size;
    std::optional<ProcessIdentity> m_process;
    QIcon m_icon;
};

} // namespace tavelin
