/*
 * Shows a model of processes as a column of rows under a fixed header, with a label in their place
 * while there are none. render() compares the model with the last one, then lets the keyed rows
 * match each process to its widget and fill it. New rows come from the factory given to m_rows in
 * the constructor.
 */
#include "ui/dashboard/TopProcessesCard.h"

#include "ui/common/ProcessRow.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tavelin {

TopProcessesCard::TopProcessesCard(QWidget* parent)
    : CardBackground(12, parent)
    , m_measuring(makeStyledLabel("processesMeasuring", topProcessesText::measuring, theme::TextStyle::callout,
                                  Tint::secondary, this))
    , m_rows(new QVBoxLayout, [this](const std::int32_t&) { return new ProcessRow(false, m_icons, m_queue, this); })
{
    setObjectName("topProcessesCard");
    QBoxLayout* column = contentLayout();
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(makeSymbolLabel("cpu.fill", Tint::primary, 15, this));
    header->addWidget(makeStyledLabel("topProcessesTitle", topProcessesText::title, theme::TextStyle::headline,
                                      Tint::primary, this, QFont::DemiBold));
    header->addStretch();
    header->addWidget(makeStyledLabel("topProcessesColumns", topProcessesText::columns, theme::TextStyle::caption2,
                                      Tint::secondary, this));
    column->addLayout(header);
    m_rows.layout()->setSpacing(6);
    column->addLayout(m_rows.layout());
    column->addWidget(m_measuring);
    // m_model is still empty here, so this passes the comparison in render() and brings up the
    // measuring label.
    render({});
}

void TopProcessesCard::setIconSupport(ProcessIconCache* icons, MainQueue* queue)
{
    // The row factory reads both members at the moment it makes a row, so set them before the
    // first model with processes; rows already made keep what they were given.
    m_icons = icons;
    m_queue = queue;
}

void TopProcessesCard::render(const TopProcessesModel& model)
{
    if (m_model == model)
        return;
    m_model = model;
    m_rows.sync(
        model.rows, [](const ProcessRowModel& row) { return row.identity.pid; },
        [](ProcessRow& widget, const ProcessRowModel& row) { widget.render(row); });
    m_measuring->setVisible(model.rows.empty());
}

} // namespace tavelin
