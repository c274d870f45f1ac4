/*
 * Builds the dialog around a CrashReportView and decides when an old dialog may be deleted. Both
 * ways of finding reports end in show(), which closes the previous dialog, sweeps the closed ones
 * and opens a fresh one. The dialogs have no parent, so their lifetime rests on m_window and
 * m_closed, whose QPointers turn null if a dialog is destroyed elsewhere.
 */
#include "ui/crash/CrashReportWindow.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "app/shell/CrashReportUpload.h"

namespace tavelin {

namespace {

std::optional<std::filesystem::path> askForSaveLocation()
{
    const QString chosen = QFileDialog::getSaveFileName(nullptr, "Save Report", "Tavelin-crash-report.txt",
                                                        "Plain text (*.txt)");
    // A cancelled panel gives an empty string, which becomes nullopt.
    if (chosen.isEmpty())
        return std::nullopt;
    return std::filesystem::path(chosen.toStdString());
}

} // namespace

CrashReportWindow::CrashReportWindow(HttpClient& http, const AppConfiguration& configuration, Sources sources)
    : m_http(http)
    , m_sources(std::move(sources))
{
    m_settings.product = configuration.crashReportProductID;
    m_settings.service = configuration.crashReportServiceURL;
    m_settings.chooseSaveLocation = askForSaveLocation;
}

CrashReportWindow::~CrashReportWindow()
{
    // Windows still uploading are deleted here too, and the sender inside each view goes with
    // them.
    for (const auto& closed : m_closed)
        delete closed.data();
    delete m_window.data();
}

void CrashReportWindow::setChooseSaveLocation(std::function<std::optional<std::filesystem::path>()> choose)
{
    // The view takes its settings by value, so a new chooser reaches windows opened after this
    // call, not one already on screen.
    m_settings.chooseSaveLocation = std::move(choose);
}

void CrashReportWindow::offerNewReports(PreferencesStore& defaults, WallTime now)
{
    show(CrashReportUpload::newReportsToOffer(defaults, now, m_sources.folders, m_sources.bundleID, m_sources.home));
}

void CrashReportWindow::showRecentReports(WallTime now, std::chrono::seconds period)
{
    show(CrashReport::find(now - period, m_sources.folders, m_sources.bundleID, m_sources.home, reportLimit));
}

void CrashReportWindow::show(std::vector<CrashReport> reports)
{
    if (reports.empty())
        return;
    // Closing does not stop an upload: a closed window is kept until its upload has ended.
    if (m_window) {
        m_window->close();
        m_closed.push_back(m_window);
    }
    // The window just closed is swept as well: an idle one is deleted at once, one still sending
    // waits for a later show() or the destructor. An entry whose dialog is already gone finds no
    // view, deletes null harmlessly and is dropped.
    std::erase_if(m_closed, [](const QPointer<QDialog>& closed) {
        const auto* view = closed ? closed->findChild<CrashReportView*>() : nullptr;
        if (view && view->state() == CrashReportSender::SendState::sending)
            return false;
        delete closed.data();
        return true;
    });

    auto* window = new QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                            | Qt::CustomizeWindowHint);
    window->setObjectName("crashReportWindow");
    window->setWindowTitle("Tavelin Crash Report");
    // Closing must only hide the dialog, because the sweep still reads the view's state and a
    // running upload needs its sender.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    QPointer<QDialog> target(window);
    layout->addWidget(new CrashReportView(std::move(reports), m_http, m_settings,
                                          [target] {
                                              if (target)
                                                  target->close();
                                          },
                                          window));
    // Sized before it is moved, since the centring uses the window's rect().
    window->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    m_window = window;
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace tavelin
