#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "app/shell/CrashReport.h"
#include "app/shell/CrashReportUpload.h"
#include "platform/url/Url.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace tavelin {

class HttpClient;

// The crash-report window's content: the reports' summaries, a note, and Save, Don't Send and
// (when the product and the service are configured) Send. Sending and the send state live in a
// CrashReportSender; saving asks `chooseSaveLocation` for a file (a save panel, live).
class CrashReportView : public QWidget
{
    Q_OBJECT

public:
    struct Settings
    {
        std::optional<std::string> product;
        std::optional<Url> service;
        std::string supportEmail = "support@pellam.com";
        // The file to save into, or none when the user cancelled.
        std::function<std::optional<std::filesystem::path>()> chooseSaveLocation;
    };

    CrashReportView(std::vector<CrashReport> reports,
                    HttpClient& http,
                    Settings settings,
                    std::function<void()> close,
                    QWidget* parent = nullptr);
    ~CrashReportView() override;

    CrashReportSender::SendState state() const { return m_sender.state(); }
    std::string note() const;

    // Save Report… and Send Report, as the buttons run them.
    void save();
    void send();

private:
    void showState(CrashReportSender::SendState state);
    void fitNoteHeight();

    CrashReportSender m_sender;
    Settings m_settings;
    std::function<void()> m_close;
    QPlainTextEdit* m_note = nullptr;
    QToolButton* m_disclosure = nullptr;
    QPlainTextEdit* m_reportText = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_dismiss = nullptr;
    QPushButton* m_send = nullptr;
};

} // namespace tavelin
