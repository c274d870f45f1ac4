#pragma once

#include <QWidget>

namespace tavelin {

// The settings window ("settings"), opened from the main window's toolbar and the tray panel. Its
// panes are built by the settings views; this is their host.
class SettingsWindow final : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsWindow(QWidget* parent = nullptr);

    // Shows the window, or brings it forward when it is already open.
    void present();

    static constexpr QSize defaultSize {680, 480};
};

} // namespace tavelin
