/*
 * Builds a settings pane's sections out of loose widgets: header label, card and footer note go
 * one after another straight into the pane's column, with no widget around them. The caller makes
 * the column first, appends sections in display order and fills each returned card.
 */
#include "ui/settings/PaneSections.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/common/CardBackground.h"
#include "ui/common/FormRow.h"
#include "ui/style/Theme.h"

namespace tavelin {

namespace {
constexpr int paneMargin = 20;
constexpr int textInset = formRowPadding + 2;
} // namespace

QVBoxLayout* makeSectionColumn(QWidget* pane)
{
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(paneMargin, paneMargin, paneMargin, paneMargin);
    column->setSpacing(6);
    return column;
}

CardBackground* addSection(QVBoxLayout* column, const QString& header, const QString& footer, QWidget* pane,
                           const char* objectName)
{
    if (!header.isEmpty()) {
        auto* title = makeStyledLabel("sectionHeader", header, theme::TextStyle::callout, Tint::primary, pane,
                                      QFont::DemiBold);
        // The first header sits flush under the pane's margin of 20; a later one adds 8 to the
        // column's spacing of 6, so 14 separate it from the widget above. The count has to be read
        // before the title itself is added.
        title->setContentsMargins(textInset, column->count() == 0 ? 0 : 8, textInset, 0);
        column->addWidget(title);
    }
    auto* card = new CardBackground(0, pane);
    card->setObjectName(objectName);
    card->contentLayout()->setSpacing(0);
    column->addWidget(card);
    if (!footer.isEmpty()) {
        QLabel* note = makeNote("sectionFooter", footer, pane);
        note->setContentsMargins(textInset, 0, textInset, 4);
        column->addWidget(note);
    }
    return card;
}

QLabel* makeNote(const char* objectName, const QString& text, QWidget* parent)
{
    QLabel* label = makeStyledLabel(objectName, text, theme::TextStyle::caption, Tint::secondary, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace tavelin
