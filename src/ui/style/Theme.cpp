#include "ui/style/Theme.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPointer>

namespace tavelin {

namespace {

// Owned by its widget; applies the colours again on each change of the palette the widget
// inherits, once per change: its own palette write is not a change it follows.
//
// A desktop's switch between light and dark reaches the widgets one by one, in no particular
// order, so a widget may learn of it while its parent still holds the old palette (a widget that
// takes a palette of its class from the desktop theme, or one with a style sheet, is resolved
// from the application at once). Colours read from the parent then would be the old ones and
// stay: the parent's own change is followed too, and the last one brings the final palette.
class PaletteFollower final : public QObject
{
public:
    using Apply = std::function<void(QWidget&, const QPalette&)>;

    PaletteFollower(QWidget* widget, Apply apply)
        : QObject(widget)
        , m_widget(widget)
        , m_apply(std::move(apply))
    {
        widget->installEventFilter(this);
        watchParent();
        run();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_widget) {
            if (type == QEvent::ParentChange)
                watchParent();
            if (type == QEvent::PaletteChange || type == QEvent::ParentChange || type == QEvent::StyleChange)
                run();
        } else if (watched == m_parent && type == QEvent::PaletteChange) {
            run();
        }
        return false;
    }

private:
    // The parent a widget takes its palette from; none for a window, or where a style sheet stops
    // the palette from passing down, since the application's palette is what it inherits then.
    QWidget* paletteParent() const
    {
        QWidget* parent = m_widget->isWindow() ? nullptr : m_widget->parentWidget();
        if (!parent || m_widget->testAttribute(Qt::WA_StyleSheet) || parent->testAttribute(Qt::WA_StyleSheet))
            return nullptr;
        return parent;
    }

    void watchParent()
    {
        QWidget* parent = m_widget->isWindow() ? nullptr : m_widget->parentWidget();
        if (parent == m_parent)
            return;
        if (m_parent)
            m_parent->removeEventFilter(this);
        m_parent = parent;
        if (m_parent)
            m_parent->installEventFilter(this);
    }

    void run()
    {
        if (m_running)
            return;
        m_running = true;
        const QWidget* parent = paletteParent();
        m_apply(*m_widget, parent ? parent->palette() : QApplication::palette(m_widget));
        m_running = false;
    }

    QWidget* m_widget;
    QPointer<QWidget> m_parent;
    Apply m_apply;
    bool m_running = false;
};

void setRoleIfChanged(QWidget& widget, QPalette::ColorRole role, const QColor& color)
{
    if (widget.palette().color(role) == color)
        return;
    QPalette palette = widget.palette();
    palette.setColor(role, color);
    widget.setPalette(palette);
}

} // namespace

namespace theme {

QColor tintColor(Tint tint, const QPalette& palette)
{
    switch (tint) {
    case Tint::primary:
        return palette.color(QPalette::WindowText);
    case Tint::secondary:
        return palette.color(QPalette::PlaceholderText);
    case Tint::accent:
        return palette.color(QPalette::Highlight);
    case Tint::green:
        return QColor(0x34, 0xc7, 0x59);
    case Tint::yellow:
        return QColor(0xe6, 0xb4, 0x00);
    case Tint::orange:
        return QColor(0xff, 0x95, 0x00);
    case Tint::red:
        return QColor(0xff, 0x3b, 0x30);
    case Tint::teal:
        return QColor(0x30, 0xb0, 0xc7);
    case Tint::blue:
        return QColor(0x00, 0x7a, 0xff);
    case Tint::indigo:
        return QColor(0x58, 0x56, 0xd6);
    case Tint::purple:
        return QColor(0xaf, 0x52, 0xde);
    case Tint::pink:
        return QColor(0xff, 0x2d, 0x55);
    }
    return palette.color(QPalette::WindowText);
}

QColor tintColor(Tint tint, const QPalette& palette, qreal opacity)
{
    QColor color = tintColor(tint, palette);
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

QFont font(TextStyle style, QFont::Weight weight)
{
    QFont result = QApplication::font();
    const qreal base = result.pointSizeF() > 0 ? result.pointSizeF() : defaultPointSize;
    // Ratios of the platform's type scale (body 13, callout 12, headline 13 bold, title 3 15,
    // caption 10, caption 2 9.5), so a larger desktop font scales every style alike.
    qreal ratio = 1.0;
    switch (style) {
    case TextStyle::body:
        break;
    case TextStyle::callout:
        ratio = 12.0 / 13.0;
        break;
    case TextStyle::headline:
        if (weight == QFont::Normal)
            weight = QFont::Bold;
        break;
    case TextStyle::title3:
        ratio = 15.0 / 13.0;
        break;
    case TextStyle::caption:
        ratio = 10.0 / 13.0;
        break;
    case TextStyle::caption2:
        ratio = 9.5 / 13.0;
        break;
    }
    result.setPointSizeF(base * ratio);
    result.setWeight(weight);
    return result;
}

} // namespace theme

QLabel* makePlainLabel(const char* objectName, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* makeStyledLabel(const char* objectName,
                        const QString& text,
                        theme::TextStyle style,
                        Tint tint,
                        QWidget* parent,
                        QFont::Weight weight)
{
    auto* label = makePlainLabel(objectName, parent);
    label->setText(text);
    styleText(label, style, tint, weight);
    return label;
}

QString qText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void setTextIfChanged(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

void keepSizeHint(QWidget* widget)
{
    // QWidget::updateGeometry does nothing for a widget whose minimum and maximum sizes agree.
    static const char* const pinnedSides = "keepsSizeHintSides";
    QVariant sides = widget->property(pinnedSides);
    if (!sides.isValid()) {
        const int free = (widget->minimumWidth() != widget->maximumWidth() ? 1 : 0) |
                         (widget->minimumHeight() != widget->maximumHeight() ? 2 : 0);
        widget->setProperty(pinnedSides, free);
        sides = free;
    }
    const QSize hint = widget->sizeHint();
    if (sides.toInt() & 1)
        widget->setFixedWidth(hint.width());
    if (sides.toInt() & 2)
        widget->setFixedHeight(hint.height());
}

void styleText(QWidget* widget, theme::TextStyle style, Tint tint, QFont::Weight weight)
{
    widget->setFont(theme::font(style, weight));
    // A second style on the same widget replaces the first one's tint.
    delete widget->findChild<PaletteFollower*>(QStringLiteral("textTint"), Qt::FindDirectChildrenOnly);
    QObject* follower = followPalette(widget, [tint](QWidget& target, const QPalette& inherited) {
        setRoleIfChanged(target, QPalette::WindowText, theme::tintColor(tint, inherited));
    });
    follower->setObjectName(QStringLiteral("textTint"));
}

QObject* followPalette(QWidget* widget, std::function<void(QWidget&, const QPalette&)> apply)
{
    return new PaletteFollower(widget, std::move(apply));
}

void styleDestructive(QWidget* button)
{
    followPalette(button, [](QWidget& target, const QPalette& inherited) {
        // Red while it can be pressed; a disabled button keeps the palette's disabled text, as
        // any other disabled button does.
        const QColor red = theme::tintColor(Tint::red, inherited);
        QPalette palette = target.palette();
        bool changed = false;
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            if (palette.isBrushSet(group, QPalette::ButtonText) && palette.color(group, QPalette::ButtonText) == red)
                continue;
            palette.setColor(group, QPalette::ButtonText, red);
            changed = true;
        }
        if (changed)
            target.setPalette(palette);
    });
}

QWidget* makeDivider(QWidget* parent, Qt::Orientation orientation)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::NoFrame);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    line->setAutoFillBackground(true);
    followPalette(line, [](QWidget& target, const QPalette& inherited) {
        QColor separator = inherited.color(QPalette::Mid);
        separator.setAlphaF(0.6f);
        setRoleIfChanged(target, QPalette::Window, separator);
    });
    return line;
}

} // namespace tavelin
