#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QObject;
class QSpinBox;

namespace tavelin {

// What is wrong with an entry, in the user's words; absent when it may be stored.
using FieldValidator = std::function<std::optional<std::string>(const std::string& entry)>;

namespace formField {
// The Qt side of FormBinding, one pair per kind of control: connect() writes the user's edits,
// show() puts a value in the control without a signal, unless the control is being edited (see
// FormBinding).
void connect(QCheckBox* box, std::function<void(bool)> write);
void show(QCheckBox* box, bool checked);
void connect(QSpinBox* box, std::function<void(int)> write);
void show(QSpinBox* box, int value);
void connect(QComboBox* box, std::function<void(int)> write);
void show(QComboBox* box, int index);
// Puts `titles` (plain text) in the box as its items, quietly; nothing when they are already
// there, so an open popup and the selection survive a refresh. Show the index afterwards.
void showItems(QComboBox* box, const std::vector<std::string>& titles);
void connect(QLineEdit* field, std::function<void(const std::string&)> write, FieldValidator validate, QLabel* problem);
void show(QLineEdit* field, const std::string& text);
} // namespace formField

// Binds a pane's controls to its view model both ways. render(model) shows every value quietly
// (under a QSignalBlocker), so a refresh never writes back; the write function runs only on the
// user's own edit: a click on a check box, a choice in a combo box, a committed number in a spin
// box (Return, focus leaving, an arrow step), a committed text in a field (Return or focus leaving,
// and only when the text changed). A spin box or text field that has keyboard focus is never
// overwritten, nor a field holding an entry its validator refused: the refusal shows in the
// problem label (hidden otherwise) and nothing is written until the user corrects it.
//
// Main thread; the controls must outlive the binding's use, as children of the pane that holds it.
template <class Model> class FormBinding
{
public:
    void checkBox(QCheckBox* box, std::function<bool(const Model&)> value, std::function<void(bool)> write)
    {
        formField::connect(box, std::move(write));
        m_fields.push_back([box, value = std::move(value)](const Model& m) { formField::show(box, value(m)); });
    }
    void spinBox(QSpinBox* box, std::function<int(const Model&)> value, std::function<void(int)> write)
    {
        formField::connect(box, std::move(write));
        m_fields.push_back([box, value = std::move(value)](const Model& m) { formField::show(box, value(m)); });
    }
    // The value is the index of the item shown.
    void comboBox(QComboBox* box, std::function<int(const Model&)> index, std::function<void(int)> write)
    {
        formField::connect(box, std::move(write));
        m_fields.push_back([box, index = std::move(index)](const Model& m) { formField::show(box, index(m)); });
    }
    void lineEdit(QLineEdit* field,
                  std::function<std::string(const Model&)> value,
                  std::function<void(const std::string&)> write,
                  FieldValidator validate = {},
                  QLabel* problem = nullptr)
    {
        formField::connect(field, std::move(write), std::move(validate), problem);
        m_fields.push_back([field, value = std::move(value)](const Model& m) { formField::show(field, value(m)); });
    }

    void render(const Model& model)
    {
        for (const auto& field : m_fields)
            field(model);
    }

private:
    std::vector<std::function<void(const Model&)>> m_fields;
};

} // namespace tavelin
