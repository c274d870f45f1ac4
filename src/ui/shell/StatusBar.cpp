/*
 * Builds the strip once, in the constructor, and afterwards only changes its contents through
 * render. Each call compares the new model with the last one drawn and returns early when they are
 * equal; otherwise the labels and the dot are updated in place. Colours follow the palette: the
 * dot looks its tint up when painting, and the separators recompute theirs through a palette
 * callback.
 */
#include "ui/shell/StatusBar.h"

#include "ui/common/ElidedLabel.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>

namespace tavelin {

namespace {

// The helper's 7 × 7 dot, in the tint the model gives, resolved when painting.
class StatusDot final : public QWidget
{
public:
    explicit StatusDot(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName("helperDot");
        setFixedSize(7, 7);
    }
    void setTint(Tint tint)
    {
        // The tint is kept, not a colour, so a repaint under another palette picks the right shade
        // without a new call here.
        m_tint = tint;
        // The dynamic property makes the current tint readable from outside, since the class
        // itself is local to this file.
        setProperty("tint", static_cast<int>(tint));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::tintColor(m_tint, palette()));
        painter.drawEllipse(rect());
    }

private:
    Tint m_tint = Tint::yellow;
};

QLabel* separator(QWidget* parent)
{
    auto* dot = makeStyledLabel("statusSeparator", "·", theme::TextStyle::caption, Tint::secondary, parent);
    // The tertiary colour: the secondary one, fainter.
    followPalette(dot, [](QWidget& target, const QPalette& inherited) {
        // Starts from the label's own palette so that its other roles survive; only the text
        // colour is replaced.
        QPalette colours = target.palette();
        // Taken from the inherited palette, not the label's own, whose text colour this callback
        // has already overwritten.
        colours.setColor(QPalette::WindowText, theme::tintColor(Tint::secondary, inherited, 0.6));
        target.setPalette(colours);
    });
    return dot;
}

} // namespace

StatusBar::StatusBar(QWidget* parent)
    : QWidget(parent)
    , m_machine(new ElidedLabel(this))
    , m_dot(new StatusDot(this))
    , m_helper(makePlainLabel("helperStatus", this))
    , m_interval(makePlainLabel("updateInterval", this))
    , m_session(makePlainLabel("sessionLength", this))
{
    setObjectName("statusBar");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 6, 14, 6);
    row->setSpacing(10);
    row->addWidget(makeSymbolLabel("laptopcomputer", Tint::secondary, 12, this));
    m_machine->setObjectName("machineLine");
    styleText(m_machine, theme::TextStyle::caption, Tint::secondary);
    // The only item with a stretch factor: it takes the spare width and pushes the rest to the
    // right edge.
    row->addWidget(m_machine, 1);
    row->addSpacing(8);
    // A nested row, so the dot sits 5 pixels from its text while the outer row keeps its spacing
    // of 10.
    auto* helper = new QHBoxLayout;
    helper->setSpacing(5);
    helper->addWidget(m_dot);
    styleText(m_helper, theme::TextStyle::caption, Tint::secondary);
    helper->addWidget(m_helper);
    row->addLayout(helper);
    row->addWidget(separator(this));
    styleText(m_interval, theme::TextStyle::caption, Tint::secondary);
    row->addWidget(m_interval);
    row->addWidget(separator(this));
    styleText(m_session, theme::TextStyle::caption, Tint::secondary);
    row->addWidget(m_session);
}

void StatusBar::render(const StatusBarModel& model)
{
    // The flag matters on the first call: a model equal to the default one would otherwise match
    // m_model and leave the labels unfilled.
    if (m_rendered && model == m_model)
        return;
    m_rendered = true;
    m_model = model;
    m_machine->setText(QString::fromStdString(model.machine));
    // The header knows the dot only as a QWidget. The cast holds because the constructor creates a
    // StatusDot and nothing reassigns the pointer.
    static_cast<StatusDot*>(m_dot)->setTint(model.helperDot);
    setTextIfChanged(m_helper, QString::fromStdString(model.helperText));
    // The interval as stored, in the locale's shortest form: 2 → "2", 0.5 → "0.5".
    setTextIfChanged(m_interval, "Every " + QLocale().toString(model.updateInterval, 'g', QLocale::FloatingPointShortest) + "s");
    setTextIfChanged(m_session, QString::fromStdString(model.session));
}

} // namespace tavelin
