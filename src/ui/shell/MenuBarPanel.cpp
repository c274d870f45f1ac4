/*
 * Builds a popup around the popover view and passes the view's requests on as its own signals, so
 * its owner need not know the view.
 */
#include "ui/shell/MenuBarPanel.h"

#include "ui/popover/MenuBarView.h"

#include <QVBoxLayout>

namespace tavelin {

MenuBarPanel::MenuBarPanel(QWidget* parent)
    : QFrame(parent, Qt::Popup)
    , m_view(new MenuBarView(this))
{
    setObjectName("menuBarPanel");
    setFrameShape(QFrame::StyledPanel);
    // 344 wide with its edge: the popover inside gives up the frame's width.
    m_view->setFixedWidth(panelWidth - 2 * frameWidth());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The panel cannot be resized by hand and follows the view's size as its content changes.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(m_view);
    connect(m_view, &MenuBarView::openMainWindowRequested, this, [this] {
        // Hidden before the signal, so the popup is gone when the other window opens.
        hide();
        emit openMainWindowRequested();
    });
    connect(m_view, &MenuBarView::settingsRequested, this, [this] {
        hide();
        emit settingsRequested();
    });
    connect(m_view, &MenuBarView::quitRequested, this, &MenuBarPanel::quitRequested);
    // Lays the panel out now, so its size is settled before it is first shown.
    column->activate();
}

QWidget* MenuBarPanel::body() const
{
    return m_view->scrollContent();
}

} // namespace tavelin
