#include "ui/shell/MenuBarPanel.h"

#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavelin {

const char* popoverSectionLabel(PopoverConfig::Section section)
{
    switch (section) {
    case PopoverConfig::Section::fans:
        return "Fans";
    case PopoverConfig::Section::systemMetrics:
        return "System summary";
    case PopoverConfig::Section::topProcesses:
        return "Top CPU processes";
    case PopoverConfig::Section::temperatures:
        return "Temperatures";
    case PopoverConfig::Section::presets:
        return "Presets & timers";
    }
    return "";
}

namespace {

// Where a section's view goes: a divider above every section but the first, then its title.
QWidget* sectionPlace(PopoverConfig::Section section, QWidget* parent)
{
    auto* place = new QWidget(parent);
    static const char* const identifiers[] = {"fans", "systemMetrics", "topProcesses", "temperatures", "presets"};
    const auto index = static_cast<std::size_t>(section);
    place->setObjectName(QStringLiteral("panelSection-%1").arg(index < std::size(identifiers) ? identifiers[index] : ""));
    auto* column = new QVBoxLayout(place);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* divider = makeDivider(place);
    divider->setObjectName("sectionDivider");
    column->addWidget(divider);
    column->addWidget(makeStyledLabel("placeholderTitle", popoverSectionLabel(section), theme::TextStyle::caption,
                                      Tint::secondary, place, QFont::DemiBold));
    column->addSpacing(28);
    return place;
}

} // namespace

MenuBarPanel::MenuBarPanel(QWidget* parent)
    : QFrame(parent, Qt::Popup)
    , m_body(new QWidget(this))
    , m_sections(new QVBoxLayout, [this](const PopoverConfig::Section& section) { return sectionPlace(section, m_body); })
{
    setObjectName("menuBarPanel");
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(panelWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_body->setObjectName("menuBarPanelBody");
    m_body->setMinimumHeight(initialBodyHeight);
    auto* bodyColumn = new QVBoxLayout(m_body);
    bodyColumn->setContentsMargins(14, 14, 14, 14);
    bodyColumn->setSpacing(0);
    m_sections.layout()->setSpacing(10);
    bodyColumn->addLayout(m_sections.layout());
    bodyColumn->addStretch();
    column->addWidget(m_body, 1);
    column->addWidget(makeDivider(this));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(14, 10, 14, 10);
    footer->setSpacing(8);
    auto* open = new QPushButton("Open Tavelin", this);
    open->setObjectName("openMainWindowButton");
    auto* settings = new QPushButton("Settings…", this);
    settings->setObjectName("panelSettingsButton");
    settings->setProperty("symbol", "gearshape");
    followPalette(settings, [](QWidget& target, const QPalette& inherited) {
        static_cast<QPushButton&>(target).setIcon(
            QIcon(symbolPixmap("gearshape", theme::tintColor(Tint::primary, inherited), 14, target.devicePixelRatioF())));
    });
    auto* quit = new QPushButton("Quit", this);
    quit->setObjectName("quitButton");
    quit->setToolTip(quitHelp);
    quit->setAccessibleName(quitHelp);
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
    renderSections({PopoverConfig::allSections.begin(), PopoverConfig::allSections.end()});
}

void MenuBarPanel::renderSections(const std::vector<PopoverConfig::Section>& sections)
{
    m_sections.sync(sections);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (QWidget* place = m_sections.find(sections[i]))
            place->findChild<QWidget*>("sectionDivider")->setVisible(i > 0);
    }
}

} // namespace tavelin
