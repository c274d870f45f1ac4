#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "app/shell/CrashReport.h"
#include "core/Expected.h"
#include "ui/common/DialogSeams.h"
#include "ui/common/SheetHost.h"
#include "ui/settings/SupportReport.h"

class QLabel;
class QPushButton;

namespace tavelin {

class FanController;
class SupportReportSheet;

// The kinds of file the Support pane saves and opens.
enum class FileContentType
{
    plainText,
    json,
};

// What the Support pane reaches outside the controller. Live: supportServices().
struct SupportServices
{
    FileDialogs* files = nullptr;
    Clipboard* clipboard = nullptr;
    UrlOpener* urls = nullptr;
    Confirm* confirm = nullptr;
    // The report's facts other than the helper state (versions, system, architecture, machine).
    std::function<SupportReportInputs()> reportInputs;
    std::string model;             // the model identifier, for the hardware report's name
    std::optional<QUrl> supportURL; // the support and policies page, when this build has one
    std::function<WallTime()> now;
    // The crash reports since a date (at most five, newest first), and the window that shows them.
    std::function<std::vector<CrashReport>(WallTime since)> findCrashReports;
    std::function<void(std::vector<CrashReport>)> showCrashReports;
};
// The desktop's seams, this build's bundle, system and machine; crash reports from the crash
// handlers' folders, shown by `showCrashReports` (nothing opens without one).
SupportServices supportServices(const DialogSeams& seams, std::function<void(std::vector<CrashReport>)> showCrashReports);

// The settings window's "Support" pane: the support report and its review sheet, crash reports,
// the hardware report, configuration export and import, Return to Automatic, the factory reset and
// the uninstall note. Its own state (the report under review, the import confirmation, the reset
// in progress) lasts as long as the pane; failures go to the controller's lastError.
class SupportSettings final : public QWidget
{
    Q_OBJECT
public:
    // Controller and services outlive the pane.
    SupportSettings(FanController& controller, SupportServices services, QWidget* parent = nullptr);
    ~SupportSettings() override;

    // The one save routine of the settings window: a save panel with the suggested name, then an
    // atomic write. Cancelling is no error; a failed write is the error's text.
    Expected<void, std::string> save(std::string_view bytes, const QString& suggestedName, FileContentType type);

    void reviewReport();
    void showCrashReports();
    void saveHardwareReport();
    void exportConfiguration();
    void importConfiguration();
    void returnToAutomatic();
    // Asks first; "Reset Defaults" starts the reset.
    void requestFactoryReset();
    void startFactoryReset();

    const std::optional<std::string>& report() const { return m_report; }
    const std::optional<std::string>& importMessage() const { return m_importMessage; }
    bool resettingDefaults() const { return m_resetting; }
    bool copiedReport() const { return m_copied; }
    SupportReportSheet* sheet() const;

private:
    void closeReview();
    void copyReport();
    void saveReport();
    void refresh();

    FanController& m_controller;
    SupportServices m_services;
    SheetHost* m_sheets;
    std::optional<std::string> m_report;
    std::optional<std::string> m_importMessage;
    bool m_resetting = false;
    bool m_copied = false;
    QLabel* m_importLabel;
    QWidget* m_importRow;
    QPushButton* m_reset;
};

// The review sheet: the report, Close (Escape), Copy / "Copied" and Save Report… (Return).
class SupportReportSheet final : public Sheet
{
    Q_OBJECT
public:
    SupportReportSheet(const QString& report, QWidget* parent = nullptr);
    void setCopied(bool copied);

signals:
    void copyRequested();
    void saveRequested();

private:
    QPushButton* m_copy;
};

} // namespace tavelin
