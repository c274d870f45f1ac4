/*
 * Shows the helper's message and button on a tinted row, or nothing without a model. render()
 * keeps the last model in m_model and returns at once when the new one is equal; a click only
 * emits installRequested().
 */
#include "ui/shell/HelperBanner.h"

#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavelin {

HelperBanner::HelperBanner(QWidget* parent)
    : QWidget(parent)
    , m_row(new QWidget(this))
    , m_message(makePlainLabel("helperBannerMessage", m_row))
    , m_button(new QPushButton(m_row))
{
    setObjectName("helperBanner");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_row);
    column->addWidget(makeDivider(this));

    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(10);
    row->addWidget(makeSymbolLabel("exclamationmark.shield.fill", Tint::orange, 16, m_row),
                   0, Qt::AlignVCenter);
    m_message->setWordWrap(true);
    styleText(m_message, theme::TextStyle::callout, Tint::primary);
    row->addWidget(m_message, 1, Qt::AlignVCenter);
    m_button->setObjectName("helperBannerButton");
    m_button->setFont(theme::font(theme::TextStyle::callout));
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    connect(m_button, &QPushButton::clicked, this, &HelperBanner::installRequested);
    // Hidden from the start, because a first render() without a model equals the empty m_model and
    // returns before it could hide anything.
    setVisible(false);
}

void HelperBanner::render(const std::optional<HelperBannerModel>& model)
{
    if (model == m_model)
        return;
    m_model = model;
    setVisible(model.has_value());
    if (!model)
        return;
    setTextIfChanged(m_message, QString::fromStdString(model->message));
    m_button->setText(QString::fromStdString(model->buttonTitle));
    m_button->setEnabled(model->buttonEnabled);
}

void HelperBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Only the row's rectangle is tinted, at 12 percent opacity, so the divider below keeps its
    // own look.
    painter.fillRect(m_row->geometry(), theme::tintColor(Tint::orange, palette(), 0.12));
}

} // namespace tavelin
