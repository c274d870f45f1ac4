#include "ui/dashboard/DiagnosticsBinding.h"

#include "app/control/FanController.h"
#include "desktop/ControllerBridge.h"
#include "ui/dashboard/DiagnosticsCard.h"

#include <QFrame>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace tavelin {

namespace {

constexpr int width = 440;
constexpr int padding = 16;
constexpr int gap = 6; // between the anchor and the popover

} // namespace

void bindDiagnosticsCard(DiagnosticsCard& card, ControllerBridge& bridge)
{
    FanController& controller = bridge.controller();
    bridge.observeSection<DiagnosticsInput>(
        &card, "diagnostics", [&controller] { return diagnosticsInput(controller); },
        [&card](const DiagnosticsInput& input) { card.render(diagnosticsModel(input.report, input.shutdownCauses)); });
    QObject::connect(&card, &DiagnosticsCard::refreshRequested, &card,
                     [&controller] { controller.loadShutdownCauses(); });
}

QFrame* showDiagnosticsPopover(QWidget& anchor, ControllerBridge& bridge)
{
    auto* popover = new QFrame(&anchor, Qt::Popup);
    popover->setObjectName("diagnosticsPopover");
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(popover);
    column->setContentsMargins(padding, padding, padding, padding);
    auto* card = new DiagnosticsCard(true, popover);
    column->addWidget(card);
    popover->setFixedWidth(width);

    // Beside the anchor's leading edge, its foot level with the anchor's, kept on the screen; it
    // grows and shrinks with the card (a list of shutdowns arriving).
    QPointer<QWidget> anchored(&anchor);
    const auto place = [popover, anchored] {
        // As tall as the content at the popover's own width: a wrapped text measured at the
        // narrower width of its size hint would leave an empty band at the foot.
        popover->layout()->activate();
        popover->resize(width,
                        popover->hasHeightForWidth() ? popover->heightForWidth(width) : popover->sizeHint().height());
        if (!anchored)
            return;
        const QRect bounds(anchored->mapToGlobal(QPoint(0, 0)), anchored->size());
        QPoint at(bounds.left() - gap - width, bounds.bottom() - popover->height());
        if (const QScreen* screen = anchored->screen()) {
            const QRect area = screen->availableGeometry();
            if (at.x() < area.left())
                at.setX(std::min(bounds.right() + gap, area.right() - width));
            at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - popover->height())));
        }
        popover->move(at);
    };
    QObject::connect(card, &DiagnosticsCard::contentChanged, popover, place, Qt::QueuedConnection);
    bindDiagnosticsCard(*card, bridge);
    place();
    popover->show();
    return popover;
}

} // namespace tavelin
