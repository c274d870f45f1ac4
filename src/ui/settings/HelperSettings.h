#pragma once

#include <QWidget>

#include "ui/settings/SupportReport.h"

class QLabel;
class QPushButton;

namespace tavelin {

class ControllerBridge;
class HelperTransport;

// The settings window's "Helper" pane: what the controller knows of the privileged helper, and
// Install/Reinstall and Uninstall. It draws a HelperPaneModel and emits the user's choices;
// bindHelperSettings() joins it to the controller and the helper's transport.
class HelperSettings final : public QWidget
{
    Q_OBJECT
public:
    explicit HelperSettings(QWidget* parent = nullptr);
    void render(const HelperPaneModel& model);

signals:
    void installRequested();
    void uninstallRequested();

private:
    QLabel* m_statusSymbol;
    QLabel* m_status;
    QPushButton* m_install;
    QPushButton* m_uninstall;
    QLabel* m_previewNote;
    HelperStatusLabel m_shown;
};

// The controller, the transport and the bridge outlive the pane. `allowsHelperTransport` is the
// build's (AppConfiguration::current() live).
void bindHelperSettings(HelperSettings& pane, ControllerBridge& bridge, HelperTransport& transport,
                        bool allowsHelperTransport);

// Removes the helper: a failure only sets lastError; success shows the helper as not installed
// and recomputes the menu-bar text.
void uninstallHelper(FanController& controller, HelperTransport& transport);

} // namespace tavelin
