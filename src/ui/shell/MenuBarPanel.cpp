#include "ui/shell/MenuBarPanel.h"

#include "ui/style/Theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavelin {

MenuBarPanel::MenuBarPanel(QWidget* parent)
    : QFrame(parent, Qt::Popup)
    , m_body(new QWidget(this))
{
    setObjectName("menuBarPanel");
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(panelWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_body->setObjectName("menuBarPanelBody");
    m_body->setMinimumHeight(initialBodyHeight);
    column->addWidget(m_body, 1);
    column->addWidget(makeDivider(this));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(14, 8, 14, 8);
    auto* open = new QPushButton("Open Tavelin", this);
    open->setObjectName("openMainWindowButton");
    auto* settings = new QPushButton("Settings…", this);
    settings->setObjectName("panelSettingsButton");
    auto* quit = new QPushButton("Quit", this);
    quit->setObjectName("quitButton");
    footer->addWidget(open);
    footer->addStretch();
    footer->addWidget(settings);
    footer->addWidget(quit);
    column->addLayout(footer);
    connect(open, &QPushButton::clicked, this, [this] {
        hide();
        emit openMainWindowRequested();
    });
    connect(settings, &QPushButton::clicked, this, [this] {
        hide();
        emit settingsRequested();
    });
    connect(quit, &QPushButton::clicked, this, &MenuBarPanel::quitRequested);
}

} // namespace tavelin
