#pragma once

#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace tavelin {

class CardBackground;

// The grouped-form building blocks the Helper, Schedules, Shortcuts and Support panes share: a column with
// the pane's margins, a section's header above its card, and a footer note below it.

// The pane's column: 20 from every edge, sections (each a header, a card and a footer) stacked from
// the top, close together since each section spaces its own header.
QVBoxLayout* makeSectionColumn(QWidget* pane);
// Header text, card and footer text of one section, appended to `column`; either text may be empty.
// The card's rows go into its contentLayout().
CardBackground*
addSection(QVBoxLayout* column, const QString& header, const QString& footer, QWidget* pane, const char* objectName);
// A wrapped note in caption size, secondary (or the given tint), for fixed text.
QLabel* makeNote(const char* objectName, const QString& text, QWidget* parent);

} // namespace tavelin
