#include "ui/settings/PaneForm.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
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

CardBackground* addSection(QVBoxLayout* column, const QString& header, const QString& footer, QWidget* pane,
                           const char* objectName)
{
    auto* section = new FormSection(header, footer, pane);
    section->card()->setObjectName(objectName);
    column->addWidget(section);
    return section->card();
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

QLabel* makeNoteLabel(const char* objectName, const QString& text, QWidget* parent, theme::TextStyle style)
{
    auto* label = makeStyledLabel(objectName, text, style, Tint::secondary, parent);
    label->setWordWrap(true);
    return label;
}

LabelledStepper::LabelledStepper(const char* objectName, std::function<QString(int)> label, QWidget* parent)
    : FramedField<QSpinBox>(parent)
    , m_label(std::move(label))
{
    setObjectName(objectName);
    // Tab or a click, not a wheel passing over it while the pane scrolls.
    setFocusPolicy(Qt::StrongFocus);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void LabelledStepper::setLabel(std::function<QString(int)> label, std::function<double(double)> fromShown)
{
    m_label = std::move(label);
    m_fromShown = std::move(fromShown);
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
    FramedField<QSpinBox>::stepBy(steps);
    // After a step the label is shown whole, nothing of it selected.
    lineEdit()->deselect();
}

namespace {

// The one number in a stepper's text ("Hold: 45 s", "45", "-2.5"), none when there is none or more
// than one.
std::optional<double> soleNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("-?\\d+(?:[.,]\\d+)?"));
    QRegularExpressionMatchIterator matches = number.globalMatch(text);
    if (!matches.hasNext())
        return std::nullopt;
    QString found = matches.next().captured();
    if (matches.hasNext())
        return std::nullopt;
    found.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = found.toDouble(&ok); // the C locale, whatever the user's
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

int LabelledStepper::valueFromText(const QString& text) const
{
    const std::optional<double> shown = soleNumber(text);
    if (!shown)
        return value();
    const double typed = m_fromShown ? m_fromShown(*shown) : *shown;
    if (!std::isfinite(typed))
        return value();
    // Brought into the range before it becomes an int, so no size of number can overflow; then onto
    // the nearest step counted from the minimum, where the arrows would have put it (23 in steps of
    // 5 from 5 is 25), halves up. The maximum stays reachable when it is not a step.
    const double inRange = std::clamp(typed, double(minimum()), double(maximum()));
    const int step = std::max(1, singleStep());
    const double steps = std::round((inRange - minimum()) / step);
    return static_cast<int>(std::min(double(maximum()), minimum() + steps * step));
}

QValidator::State LabelledStepper::validate(QString& text, int&) const
{
    // Anything may stand in the field while it is typed; only a text with one number commits.
    return soleNumber(text) ? QValidator::Acceptable : QValidator::Intermediate;
}

} // namespace tavelin
