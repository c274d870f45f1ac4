#pragma once

#include <QWidget>

namespace tavelin {

// The settings content at its first pane; the settings window shows it, and so does the main
// window in the interface tests' "settings" scene. Its panes are built by the settings views.
class SettingsView final : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsView(QWidget* parent = nullptr);
};

// The settings window ("settings"), opened from the main window's toolbar and the tray panel.
class SettingsWindow final : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsWindow(QWidget* parent = nullptr);

    SettingsView* view() const { return m_view; }
    // Shows the window, or brings it forward when it is already open.
    void present();

    static constexpr QSize defaultSize {680, 480};

private:
    SettingsView* m_view;
};

} // namespace tavelin
