/*
 * Builds the settings pane for support tasks and the sheet that previews the support report.
 * Buttons lead to methods that get data from the controller or the injected services, hand text to
 * one shared save routine, and put failure messages in the controller's last error. The pane keeps
 * the report under review, the import or reset confirmation, and two flags for copying and
 * resetting; refresh() carries the confirmation and both flags to the widgets, so a change shows
 * once it runs. The factory reset ends through a callback that may outlive the pane.
 */
#include "ui/settings/SupportSettings.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSysInfo>
#include <QVBoxLayout>

#include "app/control/FanController.h"
#include "app/hardware/MachineInfo.h"
#include "app/model/AppConfiguration.h"
#include "app/shell/ConfigBackupCodec.h"
#include "platform/bundle/BundleInfo.h"
#include "ui/common/CardBackground.h"
#include "ui/common/FormRow.h"
#include "ui/settings/PaneForm.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

namespace tavelin {

namespace {

constexpr auto crashReportPeriod = std::chrono::seconds(2592000); // 30 days
constexpr std::size_t crashReportLimit = 5;

// The buttons arrive without a parent, so the row takes them over and deletes them with itself.
// The closing stretch keeps them together at the leading edge.
QWidget* buttonRow(std::initializer_list<QPushButton*> buttons, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QPushButton* button : buttons) {
        button->setParent(row);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    return row;
}

// Returns a button with no parent: the caller must give it one, directly or through buttonRow(),
// or nothing will delete it.
QPushButton* makeButton(const char* objectName, const QString& title)
{
    auto* button = new QPushButton(title);
    button->setObjectName(objectName);
    return button;
}

QLabel* addText(CardBackground* card, const char* objectName, const QString& text, Tint tint, bool divider)
{
    if (divider)
        card->contentLayout()->addWidget(formRowDivider(card));
    QLabel* label = makeStyledLabel(objectName, text, theme::TextStyle::callout, tint, card);
    label->setWordWrap(true);
    label->setContentsMargins(formRowPadding + 2, formRowPadding, formRowPadding + 2, formRowPadding);
    card->contentLayout()->addWidget(label);
    return label;
}

} // namespace

// The seam pointers are copied, not owned, so their objects must stay alive as long as the pane
// uses them. The model and the support address are read once here, while the report facts, the
// clock and the crash search are functions that run anew on each call.
SupportServices supportServices(const DialogSeams& seams, std::function<void(std::vector<CrashReport>)> showCrashReports)
{
    SupportServices services;
    services.files = seams.files;
    services.clipboard = seams.clipboard;
    services.urls = seams.urls;
    services.confirm = seams.confirm;
    // Leaves helperState at its default, because it comes from the controller; reviewReport()
    // fills it in after this call.
    services.reportInputs = [] {
        SupportReportInputs inputs;
        inputs.osVersion = QSysInfo::prettyProductName().toStdString();
        inputs.architecture = reportArchitecture(kernelMachine());
        inputs.machineName = MachineInfo::current().name;
        return withBundleVersions(std::move(inputs), BundleInfo::mainInfoDictionary());
    };
    services.model = MachineInfo::current().model;
    if (const auto& url = AppConfiguration::current().supportURL)
        services.supportURL = QUrl(QString::fromStdString(url->text));
    services.now = [] { return SystemClock().wallNow(); };
    services.findCrashReports = [](WallTime since) {
        const char* home = std::getenv("HOME");
        // getenv returns null when HOME is unset; an empty string is passed instead, since no
        // string can be built from a null pointer.
        return CrashReport::find(since, CrashReport::directories(), AppConfiguration::current().bundleIdentifier,
                                 home ? home : "", crashReportLimit);
    };
    services.showCrashReports = std::move(showCrashReports);
    return services;
}

// Builds the cards from top to bottom. The import row, its label and the reset button have no
// initial value in the class, so they must all exist before refresh() runs at the end.
SupportSettings::SupportSettings(FanController& controller, SupportServices services, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_services(std::move(services))
    , m_sheets(new SheetHost(this))
{
    setObjectName("supportSettings");
    QVBoxLayout* column = makePaneColumn(this);

    CardBackground* help = addSection(
        column, "Reports & Help",
        "The hardware report lists this Mac's model, macOS version, fan limits and temperature readings. Exports "
        "stay on this Mac: nothing is sent automatically, and no serial number or personal data is included.",
        this, "reportsSection");
    addText(help, "helpText",
            "For help, include your Tavelin version, Mac model, macOS version and the steps that caused the issue. "
            "Please never send payment details.",
            Tint::primary, false);
    help->contentLayout()->addWidget(formRowDivider(help));
    // Decided once for the pane's whole life. The link's handler dereferences the optional without
    // a test because it is connected only in this branch.
    if (m_services.supportURL) {
        auto* link = makeButton("supportLink", "Support, FAQ & Policies");
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        styleText(link, theme::TextStyle::callout, Tint::accent);
        connect(link, &QPushButton::clicked, this, [this] { m_services.urls->open(*m_services.supportURL); });
        link->setParent(help);
        help->contentLayout()->addWidget(formRow({}, link, help));
    } else {
        QLabel* pending = makeStyledLabel("supportAddressPending",
                                          "The support address will be published before sales open.",
                                          theme::TextStyle::callout, Tint::secondary, help);
        help->contentLayout()->addWidget(formRow({}, pending, help));
    }
    help->contentLayout()->addWidget(formRowDivider(help));
    QPushButton* review = makeButton("reviewSupportReport", "Review Support Report…");
    QPushButton* crashes = makeButton("crashReports", "Crash Reports…");
    QPushButton* hardware = makeButton("saveHardwareReport", "Save Hardware Report…");
    help->contentLayout()->addWidget(formRow({}, buttonRow({review, crashes, hardware}, help), help));
    connect(review, &QPushButton::clicked, this, &SupportSettings::reviewReport);
    connect(crashes, &QPushButton::clicked, this, &SupportSettings::showCrashReports);
    connect(hardware, &QPushButton::clicked, this, &SupportSettings::saveHardwareReport);

    CardBackground* backup = addSection(column, "Configuration Backup",
                                        "An export holds your presets, power rules, app triggers, weekly schedules, "
                                        "global shortcuts, alert rules and menu bar settings.",
                                        this, "backupSection");
    QPushButton* exportButton = makeButton("exportConfiguration", "Export Configuration…");
    QPushButton* importButton = makeButton("importConfiguration", "Import Configuration…");
    backup->contentLayout()->addWidget(formRow({}, buttonRow({exportButton, importButton}, backup), backup));
    // Holds the check mark and the message so that refresh() can hide both at once. A finished
    // factory reset reports in this row too.
    m_importRow = new QWidget(backup);
    auto* importLayout = new QHBoxLayout(m_importRow);
    importLayout->setContentsMargins(formRowPadding + 2, 0, formRowPadding + 2, formRowPadding);
    importLayout->setSpacing(4);
    importLayout->addWidget(makeSymbolLabel("checkmark.circle.fill", Tint::green, 12, m_importRow));
    m_importLabel = makeStyledLabel("importMessage", {}, theme::TextStyle::caption, Tint::green, m_importRow);
    importLayout->addWidget(m_importLabel, 1);
    backup->contentLayout()->addWidget(m_importRow);
    connect(exportButton, &QPushButton::clicked, this, &SupportSettings::exportConfiguration);
    connect(importButton, &QPushButton::clicked, this, &SupportSettings::importConfiguration);

    CardBackground* safety = addSection(column, "Safety & Reset", {}, this, "safetySection");
    addText(safety, "safetyText",
            "Use one fan-control application at a time. Return any other controller to Automatic before using "
            "Tavelin; Tavelin does not stop other apps.",
            Tint::secondary, false);
    safety->contentLayout()->addWidget(formRowDivider(safety));
    QPushButton* automatic = makeButton("returnToAutomatic", "Return Fans to Automatic");
    automatic->setParent(safety);
    safety->contentLayout()->addWidget(formRow({}, automatic, safety));
    safety->contentLayout()->addWidget(formRowDivider(safety));
    m_reset = makeButton("factoryReset", "Reset to Factory Defaults…");
    m_reset->setParent(safety);
    styleDestructive(m_reset);
    safety->contentLayout()->addWidget(formRow({}, m_reset, safety));
    connect(automatic, &QPushButton::clicked, this, &SupportSettings::returnToAutomatic);
    connect(m_reset, &QPushButton::clicked, this, &SupportSettings::requestFactoryReset);

    CardBackground* uninstalling = addSection(column, "Uninstalling", {}, this, "uninstallSection");
    addText(uninstalling, "uninstallText",
            "To uninstall, return to Automatic, remove the helper in Settings → Helper, quit Tavelin, then remove the "
            "package with your package manager (or, installed from source, the files it installed). Your profiles "
            "stay available for a reinstall unless you choose to remove them.",
            Tint::secondary, false);
    column->addStretch(1);
    refresh();
}

SupportSettings::~SupportSettings() = default;

SupportReportSheet* SupportSettings::sheet() const
{
    return qobject_cast<SupportReportSheet*>(m_sheets->current());
}

// Brings the widgets in line with the state and can be called as often as needed. The copied flag
// reaches the sheet only while one is open, since sheet() returns null otherwise.
void SupportSettings::refresh()
{
    m_importRow->setVisible(m_importMessage.has_value());
    setTextIfChanged(m_importLabel, qText(m_importMessage.value_or("")));
    m_reset->setText(m_resetting ? "Resetting…" : "Reset to Factory Defaults…");
    m_reset->setEnabled(!m_resetting);
    if (SupportReportSheet* open = sheet())
        open->setCopied(m_copied);
}

// Returns success for a cancelled panel as well as for a finished write, so the callers here can't
// tell the two apart and stay silent for both. They replace the error's text with a sentence of
// their own.
Expected<void, std::string> SupportSettings::save(std::string_view bytes, const QString& suggestedName,
                                                  FileContentType type)
{
    const QString filter = type == FileContentType::json ? "JSON (*.json)" : "Text (*.txt)";
    const std::optional<QString> path = m_services.files->saveFile(window(), {suggestedName, filter});
    if (!path)
        return {};
    // QSaveFile writes to a temporary file and replaces the target only in commit(). On an earlier
    // return the object is destroyed uncommitted, and a file already at that path keeps its old
    // content.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly))
        return makeUnexpected(file.errorString().toStdString());
    // A short write counts as a failure: if 600 of 1000 bytes are written, the comparison is true
    // and commit() is never reached.
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !file.commit())
        return makeUnexpected(file.errorString().toStdString());
    return {};
}

// Freezes the report when the sheet opens: the text is built once into m_report, and the sheet,
// Copy and Save all use it, so what is shared is what was reviewed even if the helper's state
// changes meanwhile. A set m_report also marks a review in progress, which makes a second call do
// nothing.
void SupportSettings::reviewReport()
{
    if (m_report)
        return; // the sheet is up
    m_copied = false;
    SupportReportInputs inputs = m_services.reportInputs ? m_services.reportInputs() : SupportReportInputs {};
    inputs.helperState = m_controller.helperState();
    m_report = makeSupportReport(inputs);
    auto* sheet = new SupportReportSheet(qText(*m_report));
    connect(sheet, &SupportReportSheet::copyRequested, this, &SupportSettings::copyReport);
    connect(sheet, &SupportReportSheet::saveRequested, this, &SupportSettings::saveReport);
    // However the sheet is dismissed, finished leads to closeReview(), which clears m_report.
    // Without that, reviewReport() would return at once from then on.
    connect(sheet, &QDialog::finished, this, &SupportSettings::closeReview);
    m_sheets->present(sheet);
}

void SupportSettings::closeReview()
{
    m_report.reset();
}

void SupportSettings::copyReport()
{
    if (!m_report)
        return;
    m_services.clipboard->setText(qText(*m_report));
    m_copied = true;
    refresh();
}

void SupportSettings::saveReport()
{
    if (!m_report)
        return;
    if (!save(*m_report, qText(supportReportFileName), FileContentType::plainText))
        m_controller.setLastError("The support report could not be saved.");
}

// Looks back from the service's clock, and tells an empty result through the last error too. The
// clock and the search must be set, as calling an empty std::function throws; the function that
// shows the reports may be missing, and then nothing opens.
void SupportSettings::showCrashReports()
{
    const WallTime since = m_services.now() - crashReportPeriod;
    std::vector<CrashReport> reports = m_services.findCrashReports(since);
    // The search is a replaceable service and may return more than the limit: of 8 reports, the
    // first 5 are kept in their order.
    if (reports.size() > crashReportLimit)
        reports.resize(crashReportLimit);
    if (reports.empty()) {
        m_controller.setLastError("Tavelin hasn't crashed in the last 30 days.");
        return;
    }
    if (m_services.showCrashReports)
        m_services.showCrashReports(std::move(reports));
}

// A missing report and a failed write end in the same message. The test for a report comes first,
// so no save panel opens without one.
void SupportSettings::saveHardwareReport()
{
    const auto report = m_controller.hardwareReport();
    if (!report ||
        !save(*report, qText(hardwareReportFileName(m_services.model)), FileContentType::json))
        m_controller.setLastError("The hardware report could not be saved.");
}

void SupportSettings::exportConfiguration()
{
    const auto document = m_controller.exportedFullConfig();
    if (!document || !save(*document, qText(configFileName), FileContentType::json))
        m_controller.setLastError("The configuration could not be exported.");
}

// Picks, reads and applies a file in that order. Cancelling the panel ends it silently; a failed
// read or import sets the last error and returns before the confirmation is touched. On success
// the controller's count goes into the message.
void SupportSettings::importConfiguration()
{
    const std::optional<QString> chosen =
        m_services.files->openFile(window(), {"Import Configuration", {}, "JSON (*.json)"});
    if (!chosen)
        return;
    const auto bytes = ConfigBackupCodec::readBoundedFile(std::filesystem::path(chosen->toStdString()));
    if (!bytes) {
        m_controller.setLastError(ConfigBackupCodec::describe(bytes.error()));
        return;
    }
    const auto imported = m_controller.importConfig(*bytes, false);
    if (!imported) {
        // The error is a variant, so the visitor must compile for each of its types. The constexpr
        // test gives the busy error a fixed sentence and leaves the errorDescription() call to the
        // others.
        m_controller.setLastError(std::visit(
            [](const auto& error) -> std::string {
                if constexpr (std::is_same_v<std::decay_t<decltype(error)>, FanController::AutomaticError>)
                    return "The configuration could not be imported while a factory reset is running.";
                else
                    return error.errorDescription();
            },
            imported.error()));
        return;
    }
    m_importMessage = importConfirmation(*imported);
    refresh();
}

void SupportSettings::returnToAutomatic()
{
    m_controller.apply(Preset::automatic(), true);
}

// Changes no state of the pane while the question is open, so declining leaves nothing to undo. A
// yes continues in startFactoryReset().
void SupportSettings::requestFactoryReset()
{
    ConfirmRequest request;
    request.title = "Reset to Factory Defaults?";
    request.message = "Fans will return to macOS Automatic, and custom presets, rules, schedules, global shortcuts, "
                      "menu bar layout, and 24-hour history will be cleared.";
    request.confirmTitle = "Reset Defaults";
    request.destructive = true;
    // The answer comes later; the pane may be gone by then.
    QPointer<SupportSettings> pane(this);
    m_services.confirm->ask(window(), request, [pane](bool confirmed) {
        if (confirmed && pane)
            pane->startFactoryReset();
    });
}

// Can be called directly, so it checks m_resetting itself and doesn't rely on the disabled button.
// The flag is raised before the controller is called: if the callback ran at once, raising it
// afterwards would leave the button disabled for good.
void SupportSettings::startFactoryReset()
{
    if (m_resetting)
        return;
    m_resetting = true;
    m_importMessage.reset();
    refresh();
    // The reset may finish after the pane is gone (another pane chosen, the window closed): its
    // outcome still reaches the controller, the pane only while it exists.
    QPointer<SupportSettings> pane(this);
    // Captured separately because m_controller is a member of the pane and can't be reached
    // through it once the pane is gone. The controller must therefore still exist when the
    // callback runs.
    FanController* controller = &m_controller;
    m_controller.resetToFactoryDefaults([pane, controller](Expected<void, FanController::AutomaticError> result) {
        const ResetOutcome outcome = resetOutcome(result);
        if (outcome.error)
            controller->setLastError(*outcome.error);
        if (!pane)
            return;
        if (outcome.confirmation)
            pane->m_importMessage = *outcome.confirmation;
        pane->m_resetting = false;
        pane->refresh();
    });
}

// Does no saving or copying itself: those buttons only emit signals for the pane to act on and
// leave the sheet open, while Close rejects the dialog.
SupportReportSheet::SupportReportSheet(const QString& report, QWidget* parent)
    : Sheet(parent)
{
    setObjectName("supportReportSheet");
    setFixedSize(560, 420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(makeStyledLabel("reviewTitle", "Review Support Report", theme::TextStyle::title3, Tint::primary,
                                      this, QFont::DemiBold));
    auto* surface = new InsetSurface(10, 8, this);
    auto* text = new QPlainTextEdit(surface);
    text->setObjectName("reportText");
    text->setReadOnly(true);
    text->setFrameShape(QFrame::NoFrame);
    text->setPlainText(report);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(theme::font(theme::TextStyle::callout).pointSizeF());
    text->setFont(mono);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette transparent = text->palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    text->setPalette(transparent);
    surface->contentLayout()->addWidget(text);
    column->addWidget(surface, 1);

    auto* buttons = new QHBoxLayout;
    auto* close = new QPushButton("Close", this);
    close->setObjectName("closeReview");
    // Push buttons in a dialog are auto-default unless told otherwise, and one with focus would
    // then take Return. Turning that off for Close and Copy leaves Return to Save.
    close->setAutoDefault(false);
    m_copy = new QPushButton("Copy", this);
    m_copy->setObjectName("copyReport");
    m_copy->setAutoDefault(false);
    auto* save = new QPushButton("Save Report…", this);
    save->setObjectName("saveReport");
    setDefaultButton(save);
    buttons->addWidget(close);
    buttons->addStretch(1);
    buttons->addWidget(m_copy);
    buttons->addWidget(save);
    column->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_copy, &QPushButton::clicked, this, &SupportReportSheet::copyRequested);
    connect(save, &QPushButton::clicked, this, &SupportReportSheet::saveRequested);
}

void SupportReportSheet::setCopied(bool copied)
{
    m_copy->setText(copied ? "Copied" : "Copy");
}

} // namespace tavelin
