/*
 * Lays out a thermometer symbol beside a title and a message, and fills in both texts from the
 * model. The constructor builds the fixed parts once; render() can then be called for each new
 * model and touches only the two labels.
 */
#include "ui/common/ThermalGuardNotice.h"

#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tavelin {

ThermalGuardNotice::ThermalGuardNotice(QWidget* parent)
    : QWidget(parent)
    , m_title(makePlainLabel("thermalGuardTitle", this))
    , m_message(makePlainLabel("thermalGuardMessage", this))
{
    setObjectName("thermalGuardNotice");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Top alignment keeps the symbol level with the title when the message wraps onto more lines.
    row->addWidget(makeSymbolLabel("thermometer.sun.fill", Tint::orange, 20, this), 0,
                   Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    styleText(m_title, theme::TextStyle::headline, Tint::primary);
    styleText(m_message, theme::TextStyle::callout, Tint::secondary);
    m_message->setWordWrap(true);
    column->addWidget(m_title);
    column->addWidget(m_message);
    row->addLayout(column, 1);
}

void ThermalGuardNotice::render(const ThermalGuardNoticeModel& model)
{
    setTextIfChanged(m_title, QString::fromStdString(model.title));
    setTextIfChanged(m_message, QString::fromStdString(model.message));
}

} // namespace tavelin
