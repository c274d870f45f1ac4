/*
 * Builds the popover's column once and keeps its scroll area as tall as the content needs.
 * renderHeader and renderLayout write model values into these widgets, while m_sections matches
 * the section widgets to the model and calls makeSection for a new one. Neither render method sets
 * a height: a change in the content raises a layout request, eventFilter catches it,
 * measureContent works out the height, and contentHeightReported resizes the scroll area and then
 * the window. m_contentHeight holds the last height taken and ends this chain when nothing has
 * changed. Clicks leave the view as signals.
 */
#include "ui/popover/MenuBarView.h"

#include "ui/popover/ActivationBanner.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace tavelin {

namespace {

// A section in the scroll area: a divider above every section but the first, then its widget.
class SectionPlace final : public QWidget
{
public:
    SectionPlace(PopoverConfig::Section section, QWidget* content, QWidget* parent)
        : QWidget(parent)
        , m_divider(makeDivider(this))
        , m_content(content)
    {
        setObjectName(QStringLiteral("panelSection-%1").arg(popoverSectionID(section)));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        m_divider->setObjectName("sectionDivider");
        column->addWidget(m_divider);
        content->setParent(this);
        column->addWidget(content);
    }

    QWidget* divider() const { return m_divider; }
    QWidget* content() const { return m_content; }

private:
    QWidget* m_divider;
    QWidget* m_content;
};

QLabel* wrappingLabel(const char* objectName, QWidget* parent)
{
    QLabel* label = makePlainLabel(objectName, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Members are initialised in the order the class declares them, so a parent such as m_header or
// m_statusRow has to stay declared before its children. The lambda given to m_sections reaches
// m_processRows, which is initialised later: no section may be made until the initialiser list is
// done.
MenuBarView::MenuBarView(QWidget* parent)
    : QWidget(parent)
    , m_header(new QWidget(this))
    , m_thermalLine(wrappingLabel("thermalGuardLine", m_header))
    , m_thermalRow(new QWidget(m_header))
    , m_banner(new ActivationBanner(m_header))
    , m_headerDivider(makeDivider(this))
    , m_scroll(new QScrollArea(this))
    , m_content(new QWidget)
    , m_sections(new QVBoxLayout, [this](const PopoverConfig::Section& section) { return makeSection(section); })
    , m_statusDivider(makeDivider(m_content))
    , m_statusRow(new QWidget(m_content))
    , m_statusText(makeStyledLabel("statusRowText", {}, theme::TextStyle::caption, Tint::secondary, m_statusRow))
    , m_returnButton(new QPushButton(menuBarText::returnToAutomatic, m_statusRow))
    , m_helperRow(new QWidget(m_content))
    , m_helperText(wrappingLabel("helperLine", m_helperRow))
    , m_helperSymbol(new QLabel(m_helperRow))
    , m_processRows(compactProcessRows())
    , m_contentHeight(popoverHeight::initial)
{
    setObjectName("menuBarView");
    setFixedWidth(viewWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: the thermal-guard line and the banner.
    m_header->setObjectName("popoverHeader");
    auto* header = new QVBoxLayout(m_header);
    header->setContentsMargins(14, 12, 14, 8);
    header->setSpacing(6);
    auto* thermal = new QHBoxLayout(m_thermalRow);
    thermal->setContentsMargins(0, 0, 0, 0);
    thermal->setSpacing(6);
    thermal->addWidget(makeSymbolLabel("thermometer.sun.fill", Tint::orange, 13, m_thermalRow), 0, Qt::AlignTop);
    styleText(m_thermalLine, theme::TextStyle::caption, Tint::orange);
    thermal->addWidget(m_thermalLine, 1);
    header->addWidget(m_thermalRow);
    header->addWidget(m_banner);
    column->addWidget(m_header);
    m_headerDivider->setObjectName("headerDivider");
    column->addWidget(m_headerDivider);
    m_header->hide();
    m_headerDivider->hide();

    // The scroll area and its content.
    m_scroll->setObjectName("popoverScrollArea");
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The content follows the viewport's width, so its labels wrap; with the horizontal bar off
    // there would be no bar to reach text that ran past the edge.
    m_scroll->setWidgetResizable(true);
    m_content->setObjectName("menuBarPanelBody");
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(14, 14, 14, 14);
    content->setSpacing(10);
    m_sections.layout()->setSpacing(10);
    content->addLayout(m_sections.layout());

    m_statusDivider->setObjectName("statusDivider");
    content->addWidget(m_statusDivider);
    m_statusRow->setObjectName("statusRow");
    auto* status = new QHBoxLayout(m_statusRow);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(6);
    status->addWidget(makeSymbolLabel("a.circle", Tint::secondary, 13, m_statusRow));
    status->addWidget(m_statusText);
    status->addStretch(1);
    m_returnButton->setObjectName("returnToAutomaticButton");
    m_returnButton->setFont(theme::font(theme::TextStyle::caption));
    status->addWidget(m_returnButton);
    content->addWidget(m_statusRow);

    m_helperRow->setObjectName("helperRow");
    auto* helper = new QHBoxLayout(m_helperRow);
    helper->setContentsMargins(0, 0, 0, 0);
    helper->setSpacing(6);
    m_helperSymbol->setFixedSize(13, 13);
    m_helperSymbol->setProperty("symbol", "exclamationmark.shield");
    helper->addWidget(m_helperSymbol, 0, Qt::AlignTop);
    helper->addWidget(m_helperText, 1);
    // The callback reads m_helperTint when it runs, so a palette change redraws the symbol in the
    // tint of the last rendered line, not in the one set at construction.
    followPalette(m_helperSymbol, [this](QWidget& target, const QPalette& inherited) {
        static_cast<QLabel&>(target).setPixmap(symbolPixmap("exclamationmark.shield",
                                                            theme::tintColor(m_helperTint, inherited), 13,
                                                            target.devicePixelRatioF()));
    });
    content->addWidget(m_helperRow);
    content->addStretch(1);
    m_statusDivider->hide();
    m_statusRow->hide();
    m_helperRow->hide();
    // The scroll area takes ownership of m_content here. setWidget also switches the widget's
    // autoFillBackground on, so the call that switches it off has to come after.
    m_scroll->setWidget(m_content);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
    m_scroll->setFixedHeight(static_cast<int>(scrollAreaHeight(m_contentHeight, scrollRoom())));
    column->addWidget(m_scroll);
    m_content->installEventFilter(this);

    column->addWidget(makeDivider(this));
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(14, 10, 14, 10);
    footer->setSpacing(8);
    auto* open = new QPushButton(menuBarText::openMain, this);
    open->setObjectName("openMainWindowButton");
    auto* settings = new QPushButton(menuBarText::settings, this);
    settings->setObjectName("panelSettingsButton");
    settings->setProperty("symbol", "gearshape");
    followPalette(settings, [](QWidget& target, const QPalette& inherited) {
        static_cast<QPushButton&>(target).setIcon(
            QIcon(symbolPixmap("gearshape", theme::tintColor(Tint::primary, inherited), 14, target.devicePixelRatioF())));
    });
    auto* quit = new QPushButton(menuBarText::quit, this);
    quit->setObjectName("quitButton");
    quit->setToolTip(menuBarText::quitHelp);
    quit->setAccessibleName(menuBarText::quitHelp);
    for (QPushButton* button : {open, settings, quit, m_returnButton})
        button->setFont(theme::font(theme::TextStyle::caption));
    footer->addWidget(open);
    footer->addStretch(1);
    footer->addWidget(settings);
    footer->addWidget(quit);
    column->addLayout(footer);

    connect(open, &QPushButton::clicked, this, &MenuBarView::openMainWindowRequested);
    connect(settings, &QPushButton::clicked, this, &MenuBarView::settingsRequested);
    connect(quit, &QPushButton::clicked, this, &MenuBarView::quitRequested);
    connect(m_returnButton, &QPushButton::clicked, this, &MenuBarView::returnToAutomaticRequested);
}

// Wraps the new content in a SectionPlace and returns the place, but signals the content, as
// section() does when asked. The signal goes out before the return, so m_sections can't know the
// place yet: a slot has to use the widget it is given, because section() won't find it at that
// moment.
QWidget* MenuBarView::makeSection(PopoverConfig::Section section)
{
    QWidget* content = nullptr;
    switch (section) {
    case PopoverConfig::Section::fans:
        content = new PopoverFansSection;
        break;
    case PopoverConfig::Section::systemMetrics:
        content = new PopoverMetricsSection;
        break;
    case PopoverConfig::Section::topProcesses:
        content = new PopoverProcessesSection(m_processRows);
        break;
    case PopoverConfig::Section::temperatures:
        content = new PopoverTemperaturesSection;
        break;
    case PopoverConfig::Section::presets:
        content = new PopoverPresetsSection;
        break;
    }
    // A value that matches no case still gets a plain widget, since SectionPlace and the line
    // below use the content without a null check.
    if (!content)
        content = new QWidget;
    content->setObjectName(QStringLiteral("popoverSection-%1").arg(popoverSectionID(section)));
    auto* place = new SectionPlace(section, content, m_content);
    emit sectionCreated(section, content);
    return place;
}

QWidget* MenuBarView::section(PopoverConfig::Section section) const
{
    auto* place = static_cast<SectionPlace*>(m_sections.find(section));
    return place ? place->content() : nullptr;
}

void MenuBarView::renderHeader(const MenuBarHeaderModel& model)
{
    m_thermalRow->setVisible(model.thermalGuardLine.has_value());
    if (model.thermalGuardLine)
        setTextIfChanged(m_thermalLine, qText(*model.thermalGuardLine));
    m_banner->render(model.banner);
    m_banner->setVisible(model.banner.hasBanner());
    m_header->setVisible(model.visible());
    m_headerDivider->setVisible(model.visible());
}

void MenuBarView::renderLayout(const MenuBarLayoutModel& model)
{
    m_sections.sync(model.sections);
    // Dividers are set again on each render because a place can move. For {fans, presets} the one
    // above presets shows; after a swap to {presets, fans}, presets is at index 0 and loses its
    // divider, while fans gains one.
    for (std::size_t i = 0; i < model.sections.size(); ++i) {
        if (auto* place = static_cast<SectionPlace*>(m_sections.find(model.sections[i])))
            place->divider()->setVisible(i > 0);
    }
    m_statusRow->setVisible(model.statusRow.has_value());
    m_statusDivider->setVisible(model.statusRow && model.statusRow->divider);
    if (model.statusRow) {
        setTextIfChanged(m_statusText, qText(model.statusRow->text));
        m_returnButton->setEnabled(model.statusRow->returnEnabled);
    }
    m_helperRow->setVisible(model.helperLine.has_value());
    if (model.helperLine) {
        setTextIfChanged(m_helperText, qText(model.helperLine->text));
        // m_helperTint starts as secondary, so a first line in that tint would look unchanged and
        // stay unstyled. The missing "tint" property marks that first time and forces the styling.
        if (m_helperTint != model.helperLine->tint || m_helperText->property("tint").isNull()) {
            m_helperTint = model.helperLine->tint;
            m_helperText->setProperty("tint", static_cast<int>(m_helperTint));
            styleText(m_helperText, theme::TextStyle::caption, m_helperTint);
            m_helperSymbol->setPixmap(symbolPixmap("exclamationmark.shield", theme::tintColor(m_helperTint, palette()),
                                                   13, m_helperSymbol->devicePixelRatioF()));
        }
    }
}

// Takes the popover's wanted height, subtracts the scroll area's present height to get what the
// other parts need, and leaves what remains of the screen less trayClearance. With 1000 available,
// a hint of 580 and a scroll area of 400, the rest is 180 and the room is 1000 - 180 - 36 = 784.
int MenuBarView::scrollRoom() const
{
    const QScreen* shownOn = screen();
    if (shownOn == nullptr)
        return static_cast<int>(popoverHeight::initial);
    // The popover's other parts: header, footer and the window's edge, as its layout wants them.
    const QWidget* popover = window();
    const int rest = std::max(0, popover->sizeHint().height() - m_scroll->height());
    return shownOn->availableGeometry().height() - rest - trayClearance;
}

void MenuBarView::contentHeightReported(double height)
{
    const double accepted = acceptedContentHeight(m_contentHeight, height);
    // acceptedContentHeight gives back the old value when it turns a report down, so an exact
    // comparison is enough. After 400, a report of 400.3 or 0 stops here.
    if (accepted == m_contentHeight)
        return;
    m_contentHeight = accepted;
    const int scrollHeight = static_cast<int>(std::ceil(scrollAreaHeight(m_contentHeight, scrollRoom())));
    // setFixedHeight sets the minimum as well, so both are compared. Content that grows further
    // beyond the screen's room ends here: the capped height stays the same and the window needn't
    // be resized.
    if (m_scroll->height() == scrollHeight && m_scroll->minimumHeight() == scrollHeight)
        return;
    m_scroll->setFixedHeight(scrollHeight);
    // The popover is a window of its own: it follows the new height.
    if (QWidget* popover = window(); popover != this)
        popover->adjustSize();
    else
        adjustSize();
}

// Asks the layout and not the widget: in a resizable scroll area m_content is stretched to fill
// the viewport, so its own height would not fall when the content shrinks.
void MenuBarView::measureContent()
{
    QLayout* layout = m_content->layout();
    // The viewport can be narrower than the view when a scroll bar takes space beside it, and
    // wrapped labels may then need more lines. viewWidth stands in while the viewport has no
    // width.
    const int width = m_scroll->viewport()->width() > 0 ? m_scroll->viewport()->width() : viewWidth;
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    contentHeightReported(height);
}

// A layout request reaches m_content when something inside it changes its size hint or visibility,
// so the render methods needn't report heights. Show covers changes made while the content was
// hidden. The base class's answer lets the event through, which m_content needs to lay itself out.
bool MenuBarView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show))
        measureContent();
    return QWidget::eventFilter(watched, event);
}

} // namespace tavelin
