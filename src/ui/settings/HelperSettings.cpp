/*
 * Shows the privileged helper's state and lets the user install or uninstall it. The widget knows
 * neither the controller nor the transport: it draws a HelperPaneModel and emits a signal for each
 * button. bindHelperSettings() supplies both ends, rendering on each observed change of the helper
 * state and routing the signals to the controller and to uninstallHelper(). Whether the helper is
 * installed is asked of the transport at each render, so an uninstall needs a redraw of its own.
 */
#include "ui/settings/HelperSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/control/HelperTransport.h"
#include "desktop/ControllerBridge.h"
#include "ui/common/CardBackground.h"
#include "ui/common/FormRow.h"
#include "ui/settings/PaneForm.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

namespace tavelin {

HelperSettings::HelperSettings(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("helperSettings");
    QVBoxLayout* column = makePaneColumn(this);
    CardBackground* card = addSection(
        column, "Privileged Helper",
        "Reading sensors needs no special permissions. Changing fan speeds requires a small helper that runs as "
        "root, which you approve with your administrator password. The helper only accepts commands from this "
        "app's code signature.",
        this, "helperSection");

    auto* status = new QWidget(card);
    auto* statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(4);
    // The symbol and text are placeholders until the first render(), which sees the empty text and
    // replaces both.
    m_statusSymbol = makeSymbolLabel("xmark.circle", Tint::secondary, 14, status);
    m_statusSymbol->setObjectName("helperStatusSymbol");
    m_status = makePlainLabel("helperStatus", status);
    statusRow->addWidget(m_statusSymbol);
    statusRow->addWidget(m_status);
    card->contentLayout()->addWidget(formRow("Status", status, card));
    card->contentLayout()->addWidget(formRowDivider(card));

    auto* buttons = new QWidget(card);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(8);
    m_install = new QPushButton(buttons);
    m_install->setObjectName("installHelper");
    m_uninstall = new QPushButton("Uninstall Helper…", buttons);
    m_uninstall->setObjectName("uninstallHelper");
    styleDestructive(m_uninstall);
    buttonRow->addWidget(m_install);
    buttonRow->addWidget(m_uninstall);
    card->contentLayout()->addWidget(formRow({}, buttons, card));

    m_previewNote = makeNoteLabel("helperPreviewNote",
                                  "This isolated preview cannot install or connect to the privileged helper. Sensor "
                                  "monitoring remains available.",
                                  card, theme::TextStyle::caption);
    m_previewNote->setContentsMargins(formRowPadding + 2, 0, formRowPadding + 2, formRowPadding);
    card->contentLayout()->addWidget(m_previewNote);
    column->addStretch(1);

    // The clicks are forwarded as signals without changing anything in the pane, so the buttons
    // keep their look until the next render().
    connect(m_install, &QPushButton::clicked, this, &HelperSettings::installRequested);
    connect(m_uninstall, &QPushButton::clicked, this, &HelperSettings::uninstallRequested);
}

void HelperSettings::render(const HelperPaneModel& model)
{
    // The status is restyled only when it differs from the one shown. The empty-text test covers
    // the first call, where the model's status may equal the default m_shown although nothing has
    // been drawn.
    if (!(m_shown == model.status) || m_status->text().isEmpty()) {
        m_shown = model.status;
        m_status->setText(qText(model.status.text));
        styleText(m_status, theme::TextStyle::body, model.status.tint);
        // The symbol label keeps its own tint, so it is made anew when the state changes.
        auto* layout = m_statusSymbol->parentWidget()->layout();
        // A status without a symbol still gets a label, made under the name "none" and hidden
        // below, so m_statusSymbol is never null and the next change has a widget to replace.
        QLabel* symbol = makeSymbolLabel(qText(model.status.symbol.empty() ? "none" : model.status.symbol),
                                         model.status.tint, 14, m_statusSymbol->parentWidget());
        symbol->setObjectName("helperStatusSymbol");
        // The layout item that replaceWidget() returns belongs to the caller, and the replaced
        // label stays alive until it is deleted separately.
        delete layout->replaceWidget(m_statusSymbol, symbol);
        delete m_statusSymbol;
        m_statusSymbol = symbol;
        m_statusSymbol->setVisible(!model.status.symbol.empty());
    }
    m_install->setText(qText(model.installTitle));
    m_uninstall->setVisible(model.showUninstall);
    m_install->setEnabled(model.buttonsEnabled);
    m_uninstall->setEnabled(model.buttonsEnabled);
    m_previewNote->setVisible(model.showPreviewNote);
}

void uninstallHelper(FanController& controller, HelperTransport& transport)
{
    // On failure the error goes to the controller and the helper is not checked again, so this
    // function leaves the helper state as it was.
    if (auto removed = transport.uninstall(); !removed) {
        controller.setLastError(removed.error());
        return;
    }
    // With the helper gone the check finds nothing installed: the state becomes "not installed"
    // and the menu-bar text is recomputed, once.
    controller.checkHelper();
}

void bindHelperSettings(HelperSettings& pane, ControllerBridge& bridge, HelperTransport& transport,
                        bool allowsHelperTransport)
{
    // The controller and the transport are captured by reference in the handlers below and so must
    // outlive the pane. The pane is the context object of both connections, which end with it.
    // allowsHelperTransport is copied and stays fixed from binding on.
    FanController& controller = bridge.controller();
    bridge.observeSection<HelperState>(
        &pane, "helperPane", [&controller] { return controller.helperState(); },
        [&pane, &transport, allowsHelperTransport](const HelperState& state) {
            pane.render(helperPaneModel(state, transport.isInstalled(), allowsHelperTransport));
        });
    QObject::connect(&pane, &HelperSettings::installRequested, &pane, [&controller] { controller.installHelper(); });
    QObject::connect(&pane, &HelperSettings::uninstallRequested, &pane, [&pane, &controller, &transport, allowsHelperTransport] {
        // Runs before the redraw, so that both the helper state and isInstalled() are read after
        // the attempt, whether it succeeded or failed.
        uninstallHelper(controller, transport);
        // isInstalled is no observed value: draw the buttons again at once.
        pane.render(helperPaneModel(controller.helperState(), transport.isInstalled(), allowsHelperTransport));
    });
}

} // namespace tavelin
