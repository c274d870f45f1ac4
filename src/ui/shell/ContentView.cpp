/*
 * Lays out the main window's panes and mirrors the model's error text in a single alert. render()
 * compares the error with m_shownError, the text now on screen, so repeating the same error does
 * nothing. A dismissal by the user emits errorDismissed(), while an error that leaves the model
 * closes the alert without that signal.
 */
#include "ui/shell/ContentView.h"

#include "ui/common/SheetHost.h"
#include "ui/dashboard/DashboardPane.h"
#include "ui/sensors/SensorsPane.h"
#include "ui/presets/PresetBar.h"
#include "ui/shell/HelperBanner.h"
#include "ui/shell/StatusBar.h"
#include "ui/style/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSplitter>
#include <QVBoxLayout>

namespace tavelin {

namespace {

constexpr int dashboardMinimumWidth = 520;
constexpr int dashboardIdealWidth = 720;
constexpr int sensorsMinimumWidth = 290;
constexpr int sensorsIdealWidth = 360;

} // namespace

ContentView::ContentView(QWidget* parent)
    : QWidget(parent)
    , m_banner(new HelperBanner(this))
    , m_presetBar(new PresetBar(this))
    , m_split(new QSplitter(Qt::Horizontal, this))
    , m_dashboard(new DashboardPane(m_split))
    , m_sensorsPane(new SensorsPane(m_split))
    , m_statusBar(new StatusBar(this))
    , m_sheets(new SheetHost(this))
{
    setObjectName("contentView");
    setMinimumSize(840, 600);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_banner);
    column->addWidget(m_presetBar);
    column->addWidget(makeDivider(this));
    // The two minimum widths add up to 810, which leaves 30 of the view's minimum 840 pixels for
    // the splitter's handle.
    m_dashboard->setMinimumWidth(dashboardMinimumWidth);
    m_sensorsPane->setMinimumWidth(sensorsMinimumWidth);
    m_split->setObjectName("contentSplit");
    m_split->setChildrenCollapsible(false);
    m_split->addWidget(m_dashboard);
    m_split->addWidget(m_sensorsPane);
    m_split->setStretchFactor(0, dashboardIdealWidth);
    m_split->setStretchFactor(1, sensorsIdealWidth);
    m_split->setSizes({dashboardIdealWidth, sensorsIdealWidth});
    column->addWidget(m_split, 1);
    column->addWidget(makeDivider(this));
    column->addWidget(m_statusBar);
    connect(m_banner, &HelperBanner::installRequested, this, &ContentView::installHelperRequested);
}

void ContentView::render(const ContentModel& model)
{
    m_banner->render(model.helperBanner);
    if (model.lastError == m_shownError)
        return;
    if (model.lastError)
        showError(*model.lastError);
    else
        closeError();
}

void ContentView::showError(const std::string& text)
{
    m_shownError = text;
    // An alert that is still up is reused and only gets the new text. m_alert turns null by itself
    // once the closed box is deleted.
    if (!m_alert) {
        m_alert = new QMessageBox(QMessageBox::Warning, errorAlert::title, QString(), QMessageBox::NoButton, this);
        m_alert->setObjectName("errorAlert");
        m_alert->setAttribute(Qt::WA_DeleteOnClose);
        // The text comes from outside (helper replies, system errors): never read it as markup.
        m_alert->setTextFormat(Qt::PlainText);
        m_alert->addButton(errorAlert::button, QMessageBox::AcceptRole);
        // Runs for every way of closing. The shown text is forgotten first, so the same error can
        // open an alert again later.
        connect(m_alert, &QMessageBox::finished, this, [this] {
            m_shownError.reset();
            if (!m_closingForModel)
                emit errorDismissed();
        });
    }
    m_alert->setText(QString::fromStdString(text));
    m_alert->open();
}

void ContentView::closeError()
{
    m_shownError.reset();
    if (!m_alert)
        return;
    // done() emits finished before it returns, so the flag needs to be set only around this call.
    m_closingForModel = true;
    m_alert->done(QMessageBox::Cancel);
    m_closingForModel = false;
}

void ContentView::setEditingFan(std::optional<Fan> fan)
{
    if (fan == m_editingFan)
        return;
    // Stored before the signal, so listeners read the new fan. Setting an equal value emits
    // nothing.
    m_editingFan = std::move(fan);
    emit editingFanChanged();
}

} // namespace tavelin
