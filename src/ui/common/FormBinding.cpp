/*
 * Wires form controls to write functions and puts model values back into them without signals. A
 * connect() passes on the user's edit, and the matching show() sets the control under a signal
 * blocker. Text fields carry two dynamic properties that both sides share: the text last shown or
 * written, and whether the current entry was refused. The first tells the commit handler whether
 * anything changed; the second keeps show() from replacing an entry the user still has to correct.
 */
#include "ui/common/FormBinding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStringList>

#include "ui/style/Theme.h"

namespace tavelin::formField {

namespace {

// Set on a text field while it holds an entry its validator refused.
constexpr const char* refusedProperty = "formFieldRefused";

} // namespace

void connect(QCheckBox* box, std::function<void(bool)> write)
{
    // clicked, not toggled: only the user clicks.
    QObject::connect(box, &QCheckBox::clicked, box, [write = std::move(write)](bool checked) { write(checked); });
}

void show(QCheckBox* box, bool checked)
{
    const QSignalBlocker quiet(box);
    box->setChecked(checked);
}

void connect(QSpinBox* box, std::function<void(int)> write)
{
    // Typed digits commit on Return or when focus leaves, not on every keystroke.
    box->setKeyboardTracking(false);
    QObject::connect(box, &QSpinBox::valueChanged, box, [write = std::move(write)](int value) { write(value); });
}

void show(QSpinBox* box, int value)
{
    // A refresh that arrives while the user is typing must not replace half-entered digits.
    if (box->hasFocus())
        return;
    // setValue() emits valueChanged, the very signal connect() listens to, so without the blocker
    // each refresh that changes the number would be written back as if the user had entered it.
    const QSignalBlocker quiet(box);
    box->setValue(value);
}

void connect(QComboBox* box, std::function<void(int)> write)
{
    // activated, not currentIndexChanged: only the user's choice.
    QObject::connect(box, &QComboBox::activated, box, [write = std::move(write)](int index) { write(index); });
}

void showItems(QComboBox* box, const std::vector<std::string>& titles)
{
    QStringList items;
    for (const std::string& title : titles)
        items.append(qText(title));
    QStringList current;
    for (int i = 0; i < box->count(); ++i)
        current.append(box->itemText(i));
    // Rebuilding equal items would drop the selection for nothing, so the texts are compared
    // first, in order.
    if (current == items)
        return;
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItems(items);
}

void show(QComboBox* box, int index)
{
    // An index of -1 leaves the box with no item selected.
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(index);
}

void connect(QLineEdit* field, std::function<void(const std::string&)> write, FieldValidator validate, QLabel* problem)
{
    if (problem) {
        problem->setTextFormat(Qt::PlainText);
        problem->hide();
    }
    // The text last shown or written: focus leaving an unchanged field writes nothing.
    field->setProperty("formFieldStored", field->text());
    QObject::connect(field, &QLineEdit::editingFinished, field,
                     [field, write = std::move(write), validate = std::move(validate), problem] {
                         const QString text = field->text();
                         // A refused entry is checked again even when the text is back to the
                         // stored one. With "Quiet" stored and an empty entry refused, retyping
                         // "Quiet" has to pass the validator so that the refusal and its label are
                         // cleared.
                         if (text == field->property("formFieldStored").toString() &&
                             !field->property(refusedProperty).toBool())
                             return;
                         const std::string entry = text.toStdString();
                         // Without a validator every entry is accepted.
                         const std::optional<std::string> refusal = validate ? validate(entry) : std::nullopt;
                         field->setProperty(refusedProperty, refusal.has_value());
                         if (problem) {
                             problem->setText(refusal ? QString::fromStdString(*refusal) : QString());
                             problem->setVisible(refusal.has_value());
                         }
                         if (refusal)
                             return;
                         // Stored only once accepted, so a refused entry never becomes the
                         // reference. Return followed by focus leaving finishes editing twice, and
                         // the second time finds the text unchanged and writes nothing.
                         field->setProperty("formFieldStored", text);
                         write(entry);
                     });
}

void show(QLineEdit* field, const std::string& text)
{
    if (field->hasFocus() || field->property(refusedProperty).toBool())
        return;
    const QString value = QString::fromStdString(text);
    // Updated before the early return below, so the reference follows the model even when the
    // field already shows the value.
    field->setProperty("formFieldStored", value);
    if (field->text() == value)
        return;
    const QSignalBlocker quiet(field);
    field->setText(value);
}

} // namespace tavelin::formField
