/*
 * Builds the rows of a settings form and the dividers between them, both with the same leading
 * margin so that they line up.
 */
#include "ui/common/FormRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QString>

#include "ui/style/Theme.h"

namespace tavelin {

QWidget* formRow(const QString& title, QWidget* control, QWidget* parent)
{
    // The layout makes the control a child of the row, so deleting the row deletes the control
    // with it.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(formRowPadding + 2, formRowPadding, formRowPadding + 2, formRowPadding);
    if (title.isEmpty()) {
        layout->addWidget(control, 0, Qt::AlignLeft | Qt::AlignVCenter);
        layout->addStretch(1);
        return row;
    }
    auto* label = new QLabel(title, row);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(control);
    // The label takes all the spare width, which pushes the control to the trailing edge.
    layout->addWidget(label, 1);
    layout->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

QWidget* formRowDivider(QWidget* parent)
{
    auto* inset = new QWidget(parent);
    auto* layout = new QHBoxLayout(inset);
    layout->setContentsMargins(formRowPadding + 2, 0, 0, 0);
    layout->addWidget(makeDivider(inset));
    return inset;
}

} // namespace tavelin
