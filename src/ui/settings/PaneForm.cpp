#include "ui/settings/PaneForm.h"

#include <algorithm>

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/common/CardBackground.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

namespace tavelin {

namespace {

constexpr int paneMargin = 20;
constexpr int symbolSize = 14;

} // namespace

FormSection::FormSection(const QString& header, const QString& footer, QWidget* parent)
    : QWidget(parent)
    , m_card(new CardBackground(0, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (!header.isEmpty()) {
        auto* title =
            makeStyledLabel("sectionHeader", header, theme::TextStyle::body, Tint::primary, this, QFont::DemiBold);
        title->setContentsMargins(4, 0, 4, 0);
        column->addWidget(title);
    }
    m_card->contentLayout()->setSpacing(0);
    column->addWidget(m_card);
    if (!footer.isEmpty()) {
        auto* note = makeStyledLabel("sectionFooter", footer, theme::TextStyle::caption, Tint::secondary, this);
        note->setWordWrap(true);
        note->setContentsMargins(4, 0, 4, 0);
        column->addWidget(note);
    }
}

QWidget* FormSection::addRow(QWidget* row)
{
    auto* divider = new QWidget(m_card);
    auto* inset = new QHBoxLayout(divider);
    inset->setContentsMargins(12, 0, 0, 0);
    inset->addWidget(makeDivider(divider));
    m_card->contentLayout()->addWidget(divider);
    row->setParent(m_card);
    m_card->contentLayout()->addWidget(row);
    m_rows.emplace_back(divider, row);
    updateDividers();
    return row;
}

void FormSection::updateDividers()
{
    bool above = false;
    for (const auto& [divider, row] : m_rows) {
        const bool shown = !row->isHidden();
        divider->setHidden(!(shown && above));
        above = above || shown;
    }
}

QVBoxLayout* makePaneColumn(QWidget* pane)
{
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(paneMargin, paneMargin, paneMargin, paneMargin);
    column->setSpacing(18);
    return column;
}

QToolButton* makeSymbolButton(const char* objectName, const QString& symbol, Tint tint, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setProperty("symbol", symbol);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    button->setIconSize({symbolSize, symbolSize});
    button->setCursor(Qt::ArrowCursor);
    followPalette(button, [symbol, tint](QWidget& target, const QPalette& palette) {
        auto& tool = static_cast<QToolButton&>(target);
        QIcon icon;
        for (const qreal ratio : {1.0, 2.0}) {
            icon.addPixmap(symbolPixmap(symbol, theme::tintColor(tint, palette), symbolSize, ratio), QIcon::Normal);
            icon.addPixmap(symbolPixmap(symbol, theme::tintColor(Tint::secondary, palette, 0.35), symbolSize, ratio),
                           QIcon::Disabled);
        }
        tool.setIcon(icon);
    });
    return button;
}

void setButtonHelp(QToolButton* button, const QString& help)
{
    if (button->accessibleName() == help)
        return;
    button->setToolTip(help.toHtmlEscaped());
    button->setAccessibleName(help);
}

void setDimmed(QWidget* row, bool dimmed)
{
    // Only a dimmed row pays for the effect: it draws the row into a pixmap first.
    if (!dimmed) {
        if (row->graphicsEffect())
            row->setGraphicsEffect(nullptr);
        return;
    }
    if (row->graphicsEffect())
        return;
    auto* opacity = new QGraphicsOpacityEffect(row);
    opacity->setOpacity(0.6);
    row->setGraphicsEffect(opacity);
}

QLabel* makeProblemLabel(const char* objectName, QWidget* parent)
{
    auto* label = makeStyledLabel(objectName, {}, theme::TextStyle::caption, Tint::orange, parent);
    label->setWordWrap(true);
    label->hide();
    return label;
}

QLabel* makeNoteLabel(const char* objectName, const QString& text, QWidget* parent)
{
    auto* label = makeStyledLabel(objectName, text, theme::TextStyle::callout, Tint::secondary, parent);
    label->setWordWrap(true);
    return label;
}

LabelledStepper::LabelledStepper(const char* objectName, std::function<QString(int)> label, QWidget* parent)
    : QSpinBox(parent)
    , m_label(std::move(label))
{
    setObjectName(objectName);
    setFocusPolicy(Qt::NoFocus);
    lineEdit()->setReadOnly(true);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void LabelledStepper::setLabel(std::function<QString(int)> label)
{
    m_label = std::move(label);
    // The text is drawn from the label only when the value changes: redraw it now.
    const int current = value();
    lineEdit()->setText(textFromValue(current));
    updateGeometry();
}

QString LabelledStepper::textFromValue(int value) const
{
    return m_label ? m_label(value) : QString::number(value);
}

QSize LabelledStepper::sizeHint() const
{
    ensurePolished();
    const QFontMetrics metrics(font());
    int width = 0;
    for (const int at : {minimum(), maximum(), value()})
        width = std::max(width, metrics.horizontalAdvance(textFromValue(at)));
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    // The text plus room for the cursor, framed and with the arrows, as the style measures a spin box.
    const QSize text(width + 4, lineEdit()->sizeHint().height());
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, text, this);
}

void LabelledStepper::stepBy(int steps)
{
    QSpinBox::stepBy(steps);
    // A stepper's text is never edited: nothing stays selected after a step.
    lineEdit()->deselect();
}

int LabelledStepper::valueFromText(const QString&) const
{
    return value();
}

QValidator::State LabelledStepper::validate(QString&, int&) const
{
    // Nothing is typed: only the text the stepper wrote itself stands in the field.
    return QValidator::Acceptable;
}

} // namespace tavelin
