#pragma once

#include <functional>

#include <QSpinBox>
#include <QString>
#include <QWidget>

#include "ui/common/FramedField.h"
#include "ui/style/Theme.h"
#include "ui/style/Tint.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace tavelin {

class CardBackground;

// The one kit every settings pane lays its grouped form out with, beside formRow(): a column of
// sections, each a header, a card of rows and a footer note, and the small pieces the rows share.

// One section of a grouped form: a header, a card of rows with hairlines between the rows that are
// shown, and an optional footer in the secondary style. Rows may be shown and hidden at will; call
// updateDividers() afterwards.
class FormSection final : public QWidget
{
    Q_OBJECT
public:
    FormSection(const QString& header, const QString& footer, QWidget* parent);

    // Adds a row at the end (a formRow(), or any widget with its own margins) and returns it.
    QWidget* addRow(QWidget* row);
    void updateDividers();
    CardBackground* card() const { return m_card; }

private:
    CardBackground* m_card;
    std::vector<std::pair<QWidget*, QWidget*>> m_rows; // divider above, row
};

// A pane's column: sections one under the other, 20 points from the edges, the rest of the
// height left empty. The settings window puts the pane into a scroll area.
QVBoxLayout* makePaneColumn(QWidget* pane);
// A FormSection appended to `column`, its card named `objectName`, for panes that lay the card's
// rows and hairlines out themselves (in its contentLayout()). Either text may be empty. Hide the
// section (the card's parent) rather than the card, so no gap is left.
CardBackground* addSection(QVBoxLayout* column, const QString& header, const QString& footer, QWidget* pane,
                           const char* objectName);

// A borderless button showing a symbol, its help in the tooltip and the accessible name.
QToolButton* makeSymbolButton(const char* objectName, const QString& symbol, Tint tint, QWidget* parent);
void setButtonHelp(QToolButton* button, const QString& help);

// Draws a row at 0.6 opacity, as a switched-off rule is drawn, or at full opacity again.
void setDimmed(QWidget* row, bool dimmed);

// A problem line (caption size, orange) or a note (callout size unless told, secondary), plain
// text, wrapping.
QLabel* makeProblemLabel(const char* objectName, QWidget* parent);
QLabel* makeNoteLabel(const char* objectName, const QString& text, QWidget* parent,
                      theme::TextStyle style = theme::TextStyle::callout);

// A stepper with its label inside: the text shows `label(value)` for whatever value it holds. The
// arrows, the Up and Down keys (Page Up and Page Down: ten steps) move the value by its single step
// within its range. It may be typed into: the one number in the text, read in the unit the label
// shows (`fromShown` turns it into a value; none: the number is the value), brought into the
// range and onto the nearest single step counted from the minimum, is the new value on Return or
// when focus leaves; a text without exactly one number changes nothing. Hosts leave a stepper with
// focus alone when they refresh. Its frame shows on a card in dark too.
class LabelledStepper final : public FramedField<QSpinBox>
{
    Q_OBJECT
public:
    LabelledStepper(const char* objectName, std::function<QString(int)> label, QWidget* parent);
    void setLabel(std::function<QString(int)> label, std::function<double(double)> fromShown = {});
    // Wide enough for the label at either end of the range and at the value shown.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    void stepBy(int steps) override;

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& position) const override;

private:
    std::function<QString(int)> m_label;
    std::function<double(double)> m_fromShown;
};

} // namespace tavelin
