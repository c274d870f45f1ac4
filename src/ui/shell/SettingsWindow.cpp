#include "ui/shell/SettingsWindow.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QWindow>

#include "ui/settings/AlertsAndLogsSettings.h"
#include "ui/settings/GeneralSettings.h"
#include "ui/settings/MenuBarSettings.h"
#include "ui/settings/PowerSourceSettings.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"
#include "ui/updates/UpdateSettings.h"

namespace tavelin {

namespace {

constexpr int rowHeight = 28;
constexpr int symbolSize = 16;

// Sidebar rows as a desktop's source list draws them: symbol and title, the selected row on a
// rounded accent plate inset from the edges.
class SidebarRowDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), rowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const QPalette& palette = option.palette;
        const QRectF plate = QRectF(option.rect).adjusted(8, 1, -8, -1);
        if (selected) {
            QPainterPath path;
            path.addRoundedRect(plate, 6, 6);
            painter->fillPath(path, palette.color(QPalette::Highlight));
        } else if (option.state.testFlag(QStyle::State_MouseOver)) {
            QPainterPath path;
            path.addRoundedRect(plate, 6, 6);
            painter->fillPath(path, theme::tintColor(Tint::secondary, palette, 0.12));
        }
        const QColor ink = selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
        const QColor symbolInk = selected ? ink : palette.color(QPalette::Highlight);
        const QString symbol = index.data(Qt::UserRole).toString();
        const QPixmap pixmap = symbolPixmap(symbol, symbolInk, symbolSize, painter->device()->devicePixelRatioF());
        const int left = static_cast<int>(plate.left()) + 8;
        painter->drawPixmap(left, option.rect.center().y() - symbolSize / 2 + 1, pixmap);
        painter->setPen(ink);
        painter->setFont(option.font);
        const QRect textRect(left + symbolSize + 8, option.rect.top(), option.rect.right() - left - symbolSize - 16,
                             option.rect.height());
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, index.data(Qt::DisplayRole).toString());
        painter->restore();
    }
};

// The panes that are not built yet show their symbol and title where their controls will go.
QWidget* makePlaceholderPane(SettingsPane pane, QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setObjectName("settingsPanePlaceholder");
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch();
    column->addWidget(makeSymbolLabel(qText(settingsPaneSymbol(pane)), Tint::secondary, 40, view), 0, Qt::AlignHCenter);
    auto* title = makeStyledLabel("settingsTitle", qText(settingsPaneTitle(pane)), theme::TextStyle::title3,
                                  Tint::primary, view, QFont::DemiBold);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addStretch();
    return view;
}

} // namespace

SettingsView::SettingsView(ControllerBridge& bridge, UpdateController& updates, DialogSeams seams, QWidget* parent)
    : QWidget(parent)
    , m_bridge(bridge)
    , m_updates(updates)
    , m_seams(seams)
    , m_sidebar(new QListWidget(this))
    , m_detail(new QVBoxLayout)
{
    setObjectName("settingsView");
    setFixedSize(sizeForFont(room()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_sidebar->setObjectName("settingsSidebar");
    m_sidebar->setFixedWidth(sidebarWidth);
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setItemDelegate(new SidebarRowDelegate(m_sidebar));
    m_sidebar->setMouseTracking(true);
    m_sidebar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sidebar->setSpacing(0);
    // The sidebar sits a shade apart from the pane, towards the text colour so dark desktops work
    // too; the shade follows a change between light and dark.
    const auto shadeSidebar = [](QWidget& target, const QPalette& inherited) {
        const QColor window = inherited.color(QPalette::Window);
        const QColor text = inherited.color(QPalette::WindowText);
        constexpr float shade = 0.04f;
        const QColor sidebarColour = QColor::fromRgbF(window.redF() + (text.redF() - window.redF()) * shade,
                                                      window.greenF() + (text.greenF() - window.greenF()) * shade,
                                                      window.blueF() + (text.blueF() - window.blueF()) * shade);
        if (target.palette().color(QPalette::Base) == sidebarColour &&
            target.palette().color(QPalette::Window) == sidebarColour)
            return;
        QPalette palette = target.palette();
        palette.setColor(QPalette::Base, sidebarColour);
        palette.setColor(QPalette::Window, sidebarColour);
        target.setPalette(palette);
    };
    for (const SettingsPane pane : allSettingsPanes) {
        auto* item = new QListWidgetItem(qText(settingsPaneTitle(pane)), m_sidebar);
        item->setData(Qt::UserRole, qText(settingsPaneSymbol(pane)));
        item->setToolTip(item->text().toHtmlEscaped());
    }
    // The rows start below the window's top edge, as a source list's do.
    auto* sidebarColumn = new QWidget(this);
    sidebarColumn->setFixedWidth(sidebarWidth);
    sidebarColumn->setAutoFillBackground(true);
    followPalette(sidebarColumn, shadeSidebar);
    auto* sidebarLayout = new QVBoxLayout(sidebarColumn);
    sidebarLayout->setContentsMargins(0, 10, 0, 10);
    sidebarLayout->addWidget(m_sidebar);
    row->addWidget(sidebarColumn);

    row->addWidget(makeDivider(this, Qt::Vertical));

    m_detail->setContentsMargins(0, 0, 0, 0);
    row->addLayout(m_detail, 1);

    connect(m_sidebar, &QListWidget::currentRowChanged, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(allSettingsPanes.size()))
            select(allSettingsPanes[static_cast<std::size_t>(index)]);
    });
    select(SettingsPane::general);
}

void SettingsView::select(SettingsPane pane)
{
    if (m_scroll && pane == m_selection)
        return;
    m_selection = pane;
    // Built anew: what the previous visit left in the pane's own state is gone.
    delete m_scroll;
    // Every pane scrolls within the fixed window, whatever its length.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName("settingsPaneScroll");
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // Wider than the window only at a font larger than the window has grown for: then the bar
    // shows, so no control is out of reach.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pane = makePane(pane);
    m_pane->setProperty("pane", qText(settingsPaneTitle(pane)));
    m_scroll->setWidget(m_pane);
    m_detail->addWidget(m_scroll);
    m_scroll->show(); // at once, not on the next loop turn: a window picture may be taken before
    const QSignalBlocker quiet(m_sidebar);
    m_sidebar->setCurrentRow(
        static_cast<int>(std::find(allSettingsPanes.begin(), allSettingsPanes.end(), pane) - allSettingsPanes.begin()));
}

QSize SettingsView::sizeForFont(QSize room)
{
    // What the desktop's font comes to in points, however it was given (in points or pixels).
    const qreal points = QFontInfo(QApplication::font()).pointSizeF();
    const qreal scale = std::max<qreal>(1.0, points / theme::defaultPointSize);
    QSize size(static_cast<int>(std::lround(fixedSize.width() * scale)),
               static_cast<int>(std::lround(fixedSize.height() * scale)));
    // A large font on a small screen: the panes scroll within what the screen has.
    if (room.isValid())
        size = size.boundedTo(room.expandedTo(QSize(sidebarWidth + 1, 1)));
    return size;
}

QSize SettingsView::room() const
{
    const QWidget* top = window();
    const QScreen* shown = top->screen() ? top->screen() : QGuiApplication::primaryScreen();
    if (!shown)
        return {};
    QMargins frame = top->windowHandle() ? top->windowHandle()->frameMargins() : QMargins();
    // Before the window manager has framed the window: a title bar as tall as two lines of the
    // font (desktops draw them from about 1.5 lines to 2), and a thin border.
    if (frame.isNull() && top->isWindow()) {
        const int border = 4;
        const int titleBar = std::max(top->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, top),
                                      2 * QFontMetrics(top->font()).height());
        frame = QMargins(border, titleBar + border, border, border);
    }
    const QSize available = shown->availableGeometry().size();
    return {available.width() - frame.left() - frame.right(), available.height() - frame.top() - frame.bottom()};
}

void SettingsView::fitToScreen()
{
    const QSize size = sizeForFont(room());
    if (size != this->size())
        setFixedSize(size);
    // A window moved to another screen fits that one.
    QWindow* handle = window()->windowHandle();
    if (handle && handle != m_followedWindow) {
        m_followedWindow = handle;
        connect(handle, &QWindow::screenChanged, this, [this] { fitToScreen(); });
    }
}

void SettingsView::changeEvent(QEvent* event)
{
    // The desktop's font changed while the window is open: it grows or shrinks with it.
    if (event->type() == QEvent::FontChange)
        fitToScreen();
    QWidget::changeEvent(event);
}

void SettingsView::showEvent(QShowEvent* event)
{
    // The screen is known once the window is shown.
    fitToScreen();
    QWidget::showEvent(event);
}

QWidget* SettingsView::makePane(SettingsPane pane)
{
    if (pane == SettingsPane::general) {
        auto* general = new GeneralSettings;
        bindGeneralSettings(*general, m_bridge);
        return general;
    }
    if (pane == SettingsPane::automation) {
        auto* automation = new PowerSourceSettings;
        bindPowerSourceSettings(*automation, m_bridge, m_seams);
        return automation;
    }
    if (pane == SettingsPane::alertsLogs) {
        auto* alerts = new AlertsAndLogsSettings;
        bindAlertsAndLogsSettings(*alerts, m_bridge, m_seams);
        return alerts;
    }
    if (pane == SettingsPane::menuBar) {
        auto* menuBar = new MenuBarSettings;
        bindMenuBarSettings(*menuBar, m_bridge);
        return menuBar;
    }
    if (pane == SettingsPane::updates) {
        auto* updates = new UpdateSettings(this);
        bindUpdateSettings(*updates, m_updates);
        return updates;
    }
    SettingsPaneServices services = m_paneServices;
    services.seams = m_seams;
    if (QWidget* built = makeSettingsPane(pane, m_bridge, services))
        return built;
    return makePlaceholderPane(pane, this);
}

SettingsWindow::SettingsWindow(ControllerBridge& bridge, UpdateController& updates, DialogSeams seams, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_view(new SettingsView(bridge, updates, seams, this))
{
    setObjectName("settings");
    setWindowTitle("Settings");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(m_view);
}

void SettingsWindow::moveEvent(QMoveEvent* event)
{
    // The window manager has framed or moved the window: its frame is known now.
    m_view->fitToScreen();
    QWidget::moveEvent(event);
}

void SettingsWindow::present()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    if (const QScreen* shown = screen()) {
        const QRect available = shown->availableGeometry();
        const QRect frame = frameGeometry();
        if (!available.contains(frame)) {
            const int left = std::clamp(frame.left(), available.left(),
                                        std::max(available.left(), available.right() + 1 - frame.width()));
            const int top = std::clamp(frame.top(), available.top(),
                                       std::max(available.top(), available.bottom() + 1 - frame.height()));
            move(left, top);
        }
    }
    raise();
    activateWindow();
}

} // namespace tavelin
