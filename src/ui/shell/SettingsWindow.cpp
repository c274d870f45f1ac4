#include "ui/shell/SettingsWindow.h"

#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavelin {

SettingsView::SettingsView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("settingsView");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch();
    column->addWidget(makeSymbolLabel("gearshape", theme::tintColor(Tint::secondary, palette()), 40, this), 0,
                      Qt::AlignHCenter);
    auto* title = makePlainLabel("settingsTitle", this);
    title->setText("Settings");
    styleText(title, theme::TextStyle::title3, Tint::primary, QFont::DemiBold);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addStretch();
}

SettingsWindow::SettingsWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_view(new SettingsView(this))
{
    setObjectName("settings");
    setWindowTitle("Settings");
    resize(defaultSize);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_view);
}

void SettingsWindow::present()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

} // namespace tavelin
