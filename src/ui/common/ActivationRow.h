#pragma once

#include <string>

#include <QWidget>

#include "ui/style/Tint.h"

class QLabel;
class QToolButton;

namespace tavelin {

class ElidedLabel;

// One line of what is choosing the active preset: a symbol, a title cut at its tail, a secondary
// text never cut, and an action at the trailing edge, on its tint. The popover's banner shows it
// full width in a rounded rectangle at 0.12 ("banner…" parts); the preset bar as a capsule of its
// own width at 0.13, outlined at 0.28 when asked ("capsule…" parts).
class ActivationRow final : public QWidget
{
    Q_OBJECT
public:
    enum class Shape
    {
        banner,
        capsule,
    };
    ActivationRow(Shape shape, const char* objectName, QWidget* parent);

    void display(const std::string& symbol,
                 Tint iconTint,
                 Tint fill,
                 bool outlined,
                 Tint textTint,
                 const QString& title,
                 const QString& trailing);
    // The action as a text in the accent colour ("End", "Resume"); an empty text hides it.
    void setActionText(const QString& text);
    QToolButton* action() const { return m_action; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawIcon(const QPalette& colours);

    Shape m_shape;
    QLabel* m_icon;
    ElidedLabel* m_title;
    QLabel* m_trailing;
    QToolButton* m_action;
    QString m_symbol;
    Tint m_iconTint = Tint::accent;
    Tint m_fill = Tint::accent;
    bool m_outlined = false;
};

} // namespace tavelin
