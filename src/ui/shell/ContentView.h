#pragma once

#include "app/model/Fan.h"
#include "ui/shell/ShellModel.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

class QSplitter;

namespace tavelin {

class DashboardPane;
class HelperBanner;
class SensorsPane;
class PresetBar;
class StatusBar;
class SheetHost;

// What the shell itself shows around the panes.
struct ContentModel
{
    std::optional<HelperBannerModel> helperBanner;
    std::optional<std::string> lastError;
    bool operator==(const ContentModel&) const = default;
};

// The main window's content, top to bottom: the helper banner, the preset bar, the split of the
// dashboard (left) and the sensors pane (right), the status bar. It also shows the controller's
// error text in the "Fan Control" alert while there is one; closing the alert in any way asks for
// the error to be cleared (errorDismissed), and an error cleared elsewhere closes it. The window's
// sheets (the fan control and preset editor sheets) are presented through sheets(), one at a time.
class ContentView final : public QWidget
{
    Q_OBJECT
public:
    explicit ContentView(QWidget* parent = nullptr);

    void render(const ContentModel& model);

    DashboardPane* dashboard() const { return m_dashboard; }
    HelperBanner* helperBanner() const { return m_banner; }
    SensorsPane* sensorsPane() const { return m_sensorsPane; }
    PresetBar* presetBar() const { return m_presetBar; }
    StatusBar* statusBar() const { return m_statusBar; }
    QSplitter* split() const { return m_split; }
    QMessageBox* errorAlert() const { return m_alert; }
    SheetHost* sheets() const { return m_sheets; }
    // The fan whose control sheet is up: set by a fan card's "Control…", cleared when the sheet
    // closes. Setting it announces the change (editingFanChanged); the binding shows the sheet.
    const std::optional<Fan>& editingFan() const { return m_editingFan; }
    void setEditingFan(std::optional<Fan> fan);

signals:
    void installHelperRequested();
    void errorDismissed();
    void editingFanChanged();

private:
    void showError(const std::string& text);
    void closeError();

    HelperBanner* m_banner;
    PresetBar* m_presetBar;
    QSplitter* m_split;
    DashboardPane* m_dashboard;
    SensorsPane* m_sensorsPane;
    StatusBar* m_statusBar;
    SheetHost* m_sheets;
    QPointer<QMessageBox> m_alert;
    std::optional<std::string> m_shownError;
    std::optional<Fan> m_editingFan;
    bool m_closingForModel = false;
};

} // namespace tavelin
