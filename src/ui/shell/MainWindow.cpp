#include "ui/shell/MainWindow.h"

#include "ui/shell/ContentView.h"
#include "ui/shell/ShellModel.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QAction>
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
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);

    auto* settings = new QAction(QIcon(symbolPixmap("gearshape", theme::tintColor(Tint::primary, palette()), 16,
                                                    devicePixelRatioF())),
                                 "Settings", this);
    settings->setObjectName("settingsAction");
    settings->setProperty("symbol", "gearshape");
    settings->setShortcut(QKeySequence::Preferences);
    settings->setToolTip("Settings");
    toolbar->addAction(settings);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(settings)))
        button->setObjectName("settingsButton");
    connect(settings, &QAction::triggered, this, &MainWindow::settingsRequested);

    auto* quit = new QAction("Quit", this);
    quit->setObjectName("quitAction");
    quit->setShortcut(QKeySequence::Quit);
    addAction(quit);
    connect(quit, &QAction::triggered, this, &MainWindow::quitRequested);
}

void MainWindow::setTitles(const QString& title, const QString& subtitle)
{
    if (windowTitle() != title)
        setWindowTitle(title);
    setTextIfChanged(m_title, title);
    setTextIfChanged(m_subtitle, subtitle);
}

} // namespace tavelin
