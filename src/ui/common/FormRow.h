#pragma once

class QString;
class QWidget;

namespace tavelin {

// The rows of a grouped settings form, as every pane lays them out inside its CardBackground.

// Inner padding of a row; the inset row divider starts at the same leading edge as the row's title.
inline constexpr int formRowPadding = 10;

// A row: a plain-text title at the leading edge and its control at the trailing one (the title is
// the control's buddy), or, with an empty title, the control alone at the leading edge.
QWidget* formRow(const QString& title, QWidget* control, QWidget* parent);
// The hairline between two rows, inset from the leading edge like a grouped form's separators.
QWidget* formRowDivider(QWidget* parent);

} // namespace tavelin
