#pragma once

#include <QFrame>

namespace tavelin {

class MenuBarView;

// The window the tray item opens: a popup holding the popover (MenuBarView), sized to it. Opening
// the main window or the settings closes it first.
class MenuBarPanel final : public QFrame
{
    Q_OBJECT
public:
    explicit MenuBarPanel(QWidget* parent = nullptr);

    MenuBarView* view() const { return m_view; }
    // The popover's scroll content: while it is on screen the popover is a live display.
    QWidget* body() const;

    static constexpr int panelWidth = 344;

signals:
    void openMainWindowRequested();
    void settingsRequested();
    void quitRequested();

private:
    MenuBarView* m_view;
};

} // namespace tavelin
