/*
 * Builds the main window around a ContentView, with a fixed toolbar that holds the titles and the
 * Settings action. The action only emits settingsRequested(); what opens is up to the receiver.
 * changeEvent() redraws the action's icon, and showInstead() can replace the content view for
 * good, after which content() is null.
 */
#include "ui/shell/MainWindow.h"

#include "ui/shell/ContentView.h"
#include "ui/shell/ShellModel.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>

namespace tavelin {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_content(new ContentView(this))
    , m_title(makePlainLabel("windowTitle", this))
    , m_subtitle(makePlainLabel("windowSubtitle", this))
{
    setObjectName("main");
    setWindowTitle(sceneTitle);
    resize(defaultSize);
    setCentralWidget(m_content);

    auto* toolbar = addToolBar("Main");
    toolbar->setObjectName("mainToolbar");
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    // Hiding this action keeps the toolbar out of the window's context menu, where it could be
    // switched off.
    toolbar->toggleViewAction()->setVisible(false);
    auto* titles = new QWidget(toolbar);
    auto* titleRow = new QHBoxLayout(titles);
    titleRow->setContentsMargins(8, 2, 8, 2);
    titleRow->setSpacing(8);
    styleText(m_title, theme::TextStyle::headline, Tint::primary);
    styleText(m_subtitle, theme::TextStyle::callout, Tint::secondary);
    m_title->setText(sceneTitle);
    titleRow->addWidget(m_title, 0, Qt::AlignBaseline);
    titleRow->addWidget(m_subtitle, 0, Qt::AlignBaseline);
    toolbar->addWidget(titles);
    auto* spacer = new QWidget(toolbar);
    // The empty widget takes up the spare width and so pushes the Settings button to the far end.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);

    // The application's Settings and Quit shortcuts (Ctrl+, and Ctrl+Q) work in every window;
    // the application adds them (applicationShortcuts()).
    m_settings = new QAction("Settings", this);
    m_settings->setObjectName("settingsAction");
    m_settings->setProperty("symbol", "gearshape");
    m_settings->setToolTip("Settings");
    toolbar->addAction(m_settings);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The toolbar makes the button itself when the action is added, so it is looked up here to be
    // named.
    if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(m_settings)))
        button->setObjectName("settingsButton");
    connect(m_settings, &QAction::triggered, this, &MainWindow::settingsRequested);
    // The null event draws the first icon. It has to come after m_settings is created.
    changeEvent(nullptr);
}

void MainWindow::changeEvent(QEvent* event)
{
    // The base class gets real events only, not the constructor's null.
    if (event)
        QMainWindow::changeEvent(event);
    // The toolbar's symbol follows the palette (light or dark).
    if (!event || event->type() == QEvent::PaletteChange)
        m_settings->setIcon(QIcon(
            symbolPixmap("gearshape", theme::tintColor(Tint::primary, palette()), 16, devicePixelRatioF())));
}

ContentView* MainWindow::content() const
{
    return m_content;
}

void MainWindow::showInstead(QWidget* view)
{
    auto* centre = new QWidget(this);
    centre->setObjectName("centredScene");
    auto* grid = new QGridLayout(centre);
    grid->addWidget(view, 0, 0, Qt::AlignCenter);
    setCentralWidget(centre); // the content view goes on the next turn; nothing reaches it meanwhile
    // Cleared at once, as the pointer would otherwise stay set until the old view is really
    // deleted.
    m_content = nullptr;
}

void MainWindow::setTitles(const QString& title, const QString& subtitle)
{
    // The window title and the toolbar label are separate texts, so both are updated, each only
    // when it differs.
    if (windowTitle() != title)
        setWindowTitle(title);
    setTextIfChanged(m_title, title);
    setTextIfChanged(m_subtitle, subtitle);
}

} // namespace tavelin
