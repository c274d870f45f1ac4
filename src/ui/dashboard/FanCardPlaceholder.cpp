/*
 * Shows a fan as an icon beside its name and detail text, with an optional sparkline underneath.
 * The constructor builds the fixed row, and render() and setSparkline() can then be called in
 * either order, because the latest tint is kept for a sparkline that arrives later.
 */
#include "ui/dashboard/FanCardPlaceholder.h"

#include "ui/common/HistorySparkline.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QBoxLayout>
#include <QLabel>

namespace tavelin {

FanCardPlaceholder::FanCardPlaceholder(FanId fanID, QWidget* parent)
    : CardBackground(12, parent)
    , m_fanID(fanID)
    , m_name(makePlainLabel("fanName", this))
    , m_detail(makePlainLabel("fanDetail", this))
{
    setObjectName(QStringLiteral("fanCard-%1").arg(qint64 {fanID}));
    setProperty("fanID", qint64 {fanID});
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(makeSymbolLabel("fan.fill", Tint::secondary, 28, this));
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    styleText(m_name, theme::TextStyle::headline, Tint::primary);
    styleText(m_detail, theme::TextStyle::callout, Tint::secondary);
    column->addWidget(m_name);
    column->addWidget(m_detail);
    // The stretch gives the texts all the width that the icon leaves.
    row->addLayout(column, 1);
    contentLayout()->addLayout(row);
}

void FanCardPlaceholder::render(const FanRowModel& model)
{
    setTextIfChanged(m_name, QString::fromStdString(model.name));
    setTextIfChanged(m_detail, QString::fromStdString(model.detail));
    m_sparklineTint = model.sparklineTint;
    if (m_sparkline)
        m_sparkline->setTint(model.sparklineTint);
}

void FanCardPlaceholder::setSparkline(HistorySparkline* sparkline)
{
    // The card owns its sparkline, so the previous one is destroyed before it is replaced. Passing
    // null just removes it.
    delete m_sparkline;
    m_sparkline = sparkline;
    if (!sparkline)
        return;
    sparkline->setParent(this);
    // Applies the tint of the last render(), which may have run before this sparkline existed.
    sparkline->setTint(m_sparklineTint);
    contentLayout()->addWidget(sparkline);
}

} // namespace tavelin
