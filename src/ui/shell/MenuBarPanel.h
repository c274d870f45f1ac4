#pragma once

#include <QFrame>

namespace tavelin {

// The panel the tray item opens, at the popover's fixed width. The popover's sections go into
// body(); its footer is here already, so the application can be opened, configured and quit from
// the tray.
class MenuBarPanel final : public QFrame
{
    Q_OBJECT
public:
    explicit MenuBarPanel(QWidget* parent = nullptr);

    QWidget* body() const { return m_body; }

    static constexpr int panelWidth = 344;
    static constexpr int initialBodyHeight = 360;

signals:
    void openMainWindowRequested();
    void settingsRequested();
    void quitRequested();

private:
    QWidget* m_body;
};

} // namespace tavelin
