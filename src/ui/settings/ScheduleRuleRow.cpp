/*
 * Builds the controls for one schedule rule, fills them from the model and turns user input into
 * signals. render() stores the rule and its context in m_rule and m_context and refreshes the
 * controls from them. A user's change goes through emitWith(), which edits a copy and emits it,
 * while move, delete, pause and resume send only the rule's id. The row never alters m_rule
 * itself, so an edit takes hold only when the owner calls render() with the result. Colours are
 * applied separately, after a render and again when the palette changes.
 */
#include "ui/settings/ScheduleRuleRow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/common/CheckBox.h"
#include "ui/common/FramedField.h"
#include "ui/settings/WeeklyOverviewStrip.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

namespace tavelin {

namespace {

constexpr int indent = 26;
// Chips run from Monday to Sunday, while the weekday numbers start with 1 for Sunday, so 1 comes
// last.
constexpr std::array<int, 7> dayOrder = {2, 3, 4, 5, 6, 7, 1};

// A small filled circle in one colour. The row decides whether that is the rule's colour or grey.
class ColorDot final : public QWidget
{
public:
    explicit ColorDot(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(8, 8);
    }
    void setColor(const QColor& color)
    {
        // Rows are rendered often with the same colour, so an unchanged one does not schedule a
        // repaint.
        if (color == m_color)
            return;
        m_color = color;
        update();
    }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(rect());
    }

private:
    QColor m_color;
};

// "Overnight" on an indigo capsule.
class Badge final : public QLabel
{
public:
    Badge(const QString& text, QWidget* parent)
        : QLabel(text, parent)
    {
        // Keeps the label from interpreting its text as markup.
        setTextFormat(Qt::PlainText);
        setContentsMargins(6, 2, 6, 2);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = theme::tintColor(Tint::indigo, palette());
        fill.setAlphaF(0.14f);
        QPainterPath path;
        const qreal radius = height() / 2.0;
        path.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(path, fill);
        // The capsule has to lie under the text, so it is painted first. This painter must be
        // finished before QLabel opens its own on the same widget, because a paint device takes
        // one active painter at a time.
        painter.end();
        QLabel::paintEvent(event);
    }
};

// Makes a flat icon button without its icon. The symbol's name is kept in a property, from which
// applyColors() draws the pixmap in the current palette's colour, so a button made here stays
// blank until that runs.
QToolButton* symbolButton(const char* objectName, const char* symbol, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIconSize(QSize(13, 13));
    button->setProperty("symbol", symbol);
    return button;
}

QToolButton* miniButton(const char* objectName, const QString& title, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setText(title);
    button->setFont(theme::font(theme::TextStyle::caption));
    return button;
}

// Adds an empty line to the column, indented to sit under the first line's contents. The column
// takes ownership of the returned layout.
QHBoxLayout* indentedLine(QVBoxLayout* column, int spacing)
{
    auto* line = new QHBoxLayout;
    line->setContentsMargins(indent, 0, 0, 0);
    line->setSpacing(spacing);
    column->addLayout(line);
    return line;
}

} // namespace

DayChip::DayChip(int weekday, QWidget* parent)
    : QAbstractButton(parent)
    , m_weekday(weekday)
{
    setCheckable(true);
    setFixedSize(22, 20);
    // Chips can be reached with Tab, but a click does not move the focus to them.
    setFocusPolicy(Qt::TabFocus);
    // The visible text is a single letter, which several days can share, so the accessible name
    // carries the longer label.
    setText(QString::fromStdString(WeeklyScheduleRule::weekdaySingleLetter(weekday)));
    setAccessibleName(QString::fromStdString(WeeklyScheduleRule::weekdayShortLabel(weekday)));
}

void DayChip::setChipColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

// A checked chip is filled with the rule's colour and has white text; an unchecked one ignores
// m_color and uses a faint neutral fill with the normal text colour.
void DayChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 5, 5);
    QColor background = m_color;
    if (!isChecked()) {
        background = theme::tintColor(Tint::secondary, palette());
        background.setAlphaF(0.14f);
    }
    painter.fillPath(path, background);
    painter.setFont(theme::font(theme::TextStyle::caption2, QFont::DemiBold));
    painter.setPen(isChecked() ? QColor(Qt::white) : theme::tintColor(Tint::primary, palette()));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// Creates the controls that every row shows and connects them once. The row has no rule yet:
// texts, selection and the less common parts come with the first render().
ScheduleRuleRow::ScheduleRuleRow(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("scheduleRuleRow");
    // The row's controls are compact: they inherit the callout size from here, which costs nothing
    // before they exist (setting it on each afterwards costs more than making them).
    setFont(theme::font(theme::TextStyle::callout));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 4 + 6, 12, 4 + 6);
    column->setSpacing(8);

    // Line 1: enable, colour, name, pause or resume, move, delete.
    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    column->addLayout(first);
    m_enabled = new CheckBox(this);
    m_enabled->setObjectName("scheduleEnabled");
    m_dot = new ColorDot(this);
    m_dot->setObjectName("scheduleDot");
    m_name = new TextField(this);
    m_name->setObjectName("scheduleName");
    m_name->setPlaceholderText("Schedule name");
    m_name->setMinimumWidth(180);
    m_up = symbolButton("scheduleMoveUp", "chevron.up", this);
    m_down = symbolButton("scheduleMoveDown", "chevron.down", this);
    m_delete = symbolButton("scheduleDelete", "trash", this);
    first->addWidget(m_enabled);
    first->addWidget(m_dot);
    first->addWidget(m_name, 1);
    // Pause or Resume, the Overnight badge, the Overlap mark and line 4 are made when first shown:
    // most rows never show them, and a pane of 32 rows is built at once.
    m_occurrenceSlot = new QHBoxLayout;
    m_occurrenceSlot->setSpacing(8);
    first->addLayout(m_occurrenceSlot);
    first->addSpacing(4);
    first->addWidget(m_up);
    first->addWidget(m_down);
    first->addWidget(m_delete);

    // Line 2: preset, time range, overnight badge.
    QHBoxLayout* second = indentedLine(column, 10);
    m_preset = new QComboBox(this);
    m_preset->setObjectName("schedulePreset");
    m_preset->setAccessibleName("Preset");
    m_preset->setMaximumWidth(168);
    m_start = new TimeField(this);
    m_start->setObjectName("scheduleStart");
    m_start->setDisplayFormat("HH:mm");
    m_start->setAccessibleName("Start time");
    m_end = new TimeField(this);
    m_end->setObjectName("scheduleEnd");
    m_end->setDisplayFormat("HH:mm");
    m_end->setAccessibleName("End time");
    auto* dash = makeStyledLabel("scheduleDash", "–", theme::TextStyle::body, Tint::secondary, this);
    second->addWidget(m_preset);
    auto* times = new QHBoxLayout;
    times->setSpacing(6);
    times->addWidget(m_start);
    times->addWidget(dash);
    times->addWidget(m_end);
    second->addLayout(times);
    m_overnightSlot = new QHBoxLayout;
    second->addLayout(m_overnightSlot);
    second->addStretch(1);

    // Line 3: day chips, the Days menu, the overlap mark.
    QHBoxLayout* third = indentedLine(column, 6);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(4);
    for (std::size_t i = 0; i < dayOrder.size(); ++i) {
        m_chips[i] = new DayChip(dayOrder[i], this);
        m_chips[i]->setObjectName("dayChip");
        chips->addWidget(m_chips[i]);
        const int weekday = dayOrder[i];
        // The chip's number is captured by value, because the loop variable is gone when the click
        // arrives. The slot flips the day in the rule, not from the chip's checked state: erase()
        // returns 0 if the day was absent, and then it is inserted. With days {2, 3}, clicking 3
        // leaves {2} and clicking 4 gives {2, 3, 4}.
        connect(m_chips[i], &QAbstractButton::clicked, this, [this, weekday] {
            emitWith([weekday](WeeklyScheduleRule& rule) {
                if (!rule.weekdays.erase(weekday))
                    rule.weekdays.insert(weekday);
            });
        });
    }
    third->addLayout(chips);
    m_days = miniButton("scheduleDays", "Days", this);
    m_days->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_days->setLayoutDirection(Qt::RightToLeft); // the chevron after the title, as a menu's
    m_days->setIconSize(QSize(8, 8));
    m_days->setProperty("symbol", "chevron.down");
    // The menu is made on first use: a pane of 32 rows is built at once.
    connect(m_days, &QToolButton::clicked, this, [this] {
        // popup() returns at once, so the menu has to outlive this slot. It lives on the heap and
        // deletes itself when closed, and each click makes a new one.
        auto* menu = new QMenu(m_days);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // Each entry replaces the whole set of days instead of adding to it. The outer lambda
        // copies the set, since the argument no longer exists when the action is triggered; the
        // inner one can use a reference because emitWith() runs it straight away.
        const auto daysAction = [this, menu](const QString& title, const std::set<int>& days) {
            connect(menu->addAction(title), &QAction::triggered, this,
                    [this, days] { emitWith([&days](WeeklyScheduleRule& rule) { rule.weekdays = days; }); });
        };
        daysAction("Weekdays (Mon–Fri)", WeeklyScheduleRule::weekdaySet());
        daysAction("Weekends (Sat–Sun)", WeeklyScheduleRule::weekendSet());
        daysAction("Every day", WeeklyScheduleRule::allWeekdays());
        menu->popup(m_days->mapToGlobal(QPoint(0, m_days->height())));
    });
    third->addWidget(m_days);
    third->addStretch(1);
    m_overlapSlot = new QHBoxLayout;
    third->addLayout(m_overlapSlot);
    // Kept so that render() can append the notice as the last line when it is first needed.
    m_column = column;

    connect(m_enabled, &QCheckBox::clicked, this,
            [this](bool on) { emitWith([on](WeeklyScheduleRule& rule) { rule.enabled = on; }); });
    // textEdited fires for typing but not for setText(), so a render cannot send an edit back. An
    // edit goes out for each change of the text, including one that leaves it empty.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        emitWith([name = text.toStdString()](WeeklyScheduleRule& rule) { rule.name = name; });
    });
    connect(m_preset, &QComboBox::activated, this, [this](int index) {
        // m_presetIDs runs parallel to the combo box entries, so an index outside it has no preset
        // to assign.
        if (index < 0 || index >= static_cast<int>(m_presetIDs.size()))
            return;
        emitWith([id = m_presetIDs[static_cast<std::size_t>(index)]](WeeklyScheduleRule& rule) { rule.presetID = id; });
    });
    // One handler serves both fields through a pointer to the member to set. 09:30 becomes 9 × 60
    // + 30 = 570. Unlike the other signals used here, timeChanged also fires when code sets the
    // time, which is why render() has to block it.
    const auto timeEdit = [this](QTimeEdit* edit, int WeeklyScheduleRule::*field) {
        connect(edit, &QTimeEdit::timeChanged, this, [this, field](QTime time) {
            emitWith([minute = time.hour() * 60 + time.minute(), field](WeeklyScheduleRule& rule) {
                rule.*field = minute;
            });
        });
    };
    timeEdit(m_start, &WeeklyScheduleRule::startMinute);
    timeEdit(m_end, &WeeklyScheduleRule::endMinute);
    connect(m_up, &QToolButton::clicked, this, [this] { emit moveUpRequested(m_rule.id); });
    connect(m_down, &QToolButton::clicked, this, [this] { emit moveDownRequested(m_rule.id); });
    connect(m_delete, &QToolButton::clicked, this, [this] { emit deleteRequested(m_rule.id); });
    // Must come after the buttons and chips exist, as it uses them all. No render has set the
    // dot's "colored" property yet, so the dot starts grey.
    applyColors();
}

// Runs `change` on a copy of the last rendered rule and emits the result. Every edit therefore
// carries the whole rule, with the other fields as last rendered. The controls may run ahead of
// m_rule until the owner renders the row again.
void ScheduleRuleRow::emitWith(const std::function<void(WeeklyScheduleRule&)>& change)
{
    WeeklyScheduleRule copy = m_rule;
    change(copy);
    emit edited(copy);
}

// Safe to call repeatedly: controls are updated in place and optional parts are created once, then
// only shown or hidden. Fields the user is typing in are left alone.
void ScheduleRuleRow::render(const WeeklyScheduleRule& rule, const ScheduleRowContext& context,
                             const std::vector<Preset>& presets)
{
    // Stored first, because the button slots read the id from m_rule and applyRuleColor() reads
    // m_context.
    m_rule = rule;
    m_context = context;
    const ScheduleRowModel model = scheduleRowModel(rule, context);
    const QString name = QString::fromStdString(rule.name);

    {
        const QSignalBlocker quiet(m_enabled);
        m_enabled->setChecked(rule.enabled);
    }
    m_enabled->setAccessibleName(QString::fromStdString(model.enableLabel));
    // Replacing the text while the user types would move the cursor and could undo a keystroke.
    // The field takes the stored name on the first render after it has lost the focus.
    if (!m_name->hasFocus() && m_name->text() != name) {
        const QSignalBlocker quiet(m_name);
        m_name->setText(name);
    }
    if (model.showPause && !m_pause) {
        m_pause = miniButton("schedulePause", "Pause", this);
        m_pause->setToolTip("Pause only this occurrence");
        connect(m_pause, &QToolButton::clicked, this, [this] { emit pauseRequested(m_rule.id); });
        // Inserted at the front so that Pause comes before Resume whichever of them was created
        // first.
        m_occurrenceSlot->insertWidget(0, m_pause);
    }
    if (model.showResume && !m_resume) {
        m_resume = miniButton("scheduleResume", "Resume", this);
        connect(m_resume, &QToolButton::clicked, this, [this] { emit resumeRequested(m_rule.id); });
        m_occurrenceSlot->addWidget(m_resume);
    }
    if (m_pause) {
        m_pause->setVisible(model.showPause);
        m_pause->setAccessibleName("Pause " + name);
    }
    if (m_resume) {
        m_resume->setVisible(model.showResume);
        // Tooltips treat text that looks like markup as rich text, so a name such as "<b>Night" is
        // escaped to appear literally. Accessible names are plain text and take the name as it is.
        m_resume->setToolTip(("Resume " + name + " now").toHtmlEscaped());
        m_resume->setAccessibleName("Resume " + name);
    }
    m_up->setEnabled(context.canMoveUp);
    m_up->setToolTip(("Move " + name + " up").toHtmlEscaped());
    m_up->setAccessibleName("Move " + name + " up");
    m_down->setEnabled(context.canMoveDown);
    m_down->setToolTip(("Move " + name + " down").toHtmlEscaped());
    m_down->setAccessibleName("Move " + name + " down");
    m_delete->setToolTip(("Delete " + name).toHtmlEscaped());
    m_delete->setAccessibleName("Delete " + name);

    // Preset items change only with the preset list or the availability of the rule's preset.
    std::vector<Uuid> ids;
    QStringList titles;
    // A rule whose preset is missing gets an extra first entry carrying that preset's id. The
    // combo box can then show the rule's real state instead of seeming to have another preset
    // selected.
    if (!context.presetAvailable) {
        ids.push_back(rule.presetID);
        titles << "Unavailable preset";
    }
    for (const Preset& preset : presets) {
        ids.push_back(preset.id);
        titles << QString::fromStdString(preset.name);
    }
    {
        const QSignalBlocker quiet(m_preset);
        // Titles are compared as well as ids, so a renamed preset also rebuilds the list. When
        // nothing differs the entries stay, which spares an open or focused combo box a needless
        // reset.
        bool same = ids == m_presetIDs && m_preset->count() == titles.size();
        for (int i = 0; same && i < titles.size(); ++i)
            same = m_preset->itemText(i) == titles[i];
        if (!same) {
            m_preset->clear();
            m_preset->addItems(titles);
            m_presetIDs = ids;
        }
        const auto found = std::find(m_presetIDs.begin(), m_presetIDs.end(), rule.presetID);
        // Looked up again on each render, since the rule can switch presets while the list stays
        // the same. -1 leaves the combo box without a selection.
        m_preset->setCurrentIndex(found == m_presetIDs.end() ? -1 : static_cast<int>(found - m_presetIDs.begin()));
    }
    const auto showTime = [](QTimeEdit* edit, int minute) {
        // Clamping keeps the hour within what QTime accepts: 1440 would give hour 24, which is
        // invalid, and becomes 23:59 instead. 540 gives 540 / 60 = 9 and 540 % 60 = 0, so 09:00.
        const QTime time(std::clamp(minute, 0, 1439) / 60, std::clamp(minute, 0, 1439) % 60);
        if (edit->hasFocus() || edit->time() == time)
            return;
        // Without the blocker, setTime() would fire timeChanged and send the rendered value back
        // as a user's edit.
        const QSignalBlocker quiet(edit);
        edit->setTime(time);
    };
    showTime(m_start, rule.startMinute);
    showTime(m_end, rule.endMinute);
    if (model.overnight && !m_overnight) {
        m_overnight = new Badge("Overnight", this);
        m_overnight->setObjectName("scheduleOvernight");
        styleText(m_overnight, theme::TextStyle::caption2, Tint::indigo, QFont::Medium);
        m_overnightSlot->addWidget(m_overnight);
    }
    if (m_overnight)
        m_overnight->setVisible(model.overnight);
    for (DayChip* chip : m_chips) {
        const bool selected = rule.weekdays.contains(chip->weekday());
        // The chips are connected to clicked, which setChecked() does not emit, so no blocker is
        // needed.
        chip->setChecked(selected);
        chip->setAccessibleDescription(selected ? "selected" : QString());
    }
    if (context.hasConflict && !m_overlap) {
        m_overlap = new QWidget(this);
        m_overlap->setObjectName("scheduleOverlap");
        auto* overlap = new QHBoxLayout(m_overlap);
        overlap->setContentsMargins(0, 0, 0, 0);
        overlap->setSpacing(3);
        overlap->addWidget(makeSymbolLabel("exclamationmark.triangle.fill", Tint::orange, 11, m_overlap));
        overlap->addWidget(makeStyledLabel("overlapText", "Overlap", theme::TextStyle::caption2, Tint::orange,
                                           m_overlap, QFont::Medium));
        m_overlapSlot->addWidget(m_overlap);
    }
    if (m_overlap)
        m_overlap->setVisible(context.hasConflict);
    if (!model.notice.empty() && !m_noticeRow) {
        m_noticeRow = new QWidget(this);
        auto* notice = new QHBoxLayout(m_noticeRow);
        notice->setContentsMargins(indent, 0, 0, 0);
        notice->setSpacing(4);
        m_noticeSymbol = makeSymbolLabel("exclamationmark.triangle.fill", Tint::orange, 11, m_noticeRow);
        m_notice = makeStyledLabel("scheduleNotice", {}, theme::TextStyle::caption2, Tint::orange, m_noticeRow);
        m_notice->setWordWrap(true);
        notice->addWidget(m_noticeSymbol, 0, Qt::AlignTop);
        notice->addWidget(m_notice, 1);
        m_column->addWidget(m_noticeRow);
        // Records the warning symbol just created. If the first notice is only informational, the
        // block below sees the difference and swaps the symbol at once.
        m_noticeIsProblem = true;
    }
    if (m_noticeRow) {
        m_noticeRow->setVisible(!model.notice.empty());
        setTextIfChanged(m_notice, QString::fromStdString(model.notice));
        // An empty notice keeps the current symbol, since the row is hidden anyway.
        if (model.noticeIsProblem != m_noticeIsProblem && !model.notice.empty()) {
            m_noticeIsProblem = model.noticeIsProblem;
            QLabel* symbol = makeSymbolLabel(model.noticeIsProblem ? "exclamationmark.triangle.fill" : "info.circle",
                                             Tint::orange, 11, m_noticeRow);
            // replaceWidget() hands back the old layout item, which the caller must delete. It
            // does not delete the old widget, so that is done separately, and only then is the
            // pointer moved to the new symbol.
            delete m_noticeRow->layout()->replaceWidget(m_noticeSymbol, symbol);
            delete m_noticeSymbol;
            m_noticeSymbol = symbol;
        }
    }
    // The effect exists only while the row is dimmed, so enabled rows paint directly. An existing
    // one needs no update because the model knows just one dimmed value, 0.6.
    if (model.opacity < 1.0) {
        if (!graphicsEffect()) {
            auto* effect = new QGraphicsOpacityEffect(this);
            effect->setOpacity(model.opacity);
            setGraphicsEffect(effect);
        }
    } else if (graphicsEffect()) {
        // Passing null makes the widget delete the installed effect.
        setGraphicsEffect(nullptr);
    }
    setProperty("rowOpacity", model.opacity);
    // Set before applyRuleColor(), which reads this property to choose between colour and grey.
    m_dot->setProperty("colored", model.dotColored);
    applyRuleColor();
}

// Derives the dot and chip colours from m_context and the palette. The chips take the rule's
// colour even when the dot is grey, so a disabled rule still shows its colour on the selected
// days.
void ScheduleRuleRow::applyRuleColor()
{
    const QColor color = scheduleColor(m_context.color, palette());
    QColor grey = theme::tintColor(Tint::secondary, palette());
    grey.setAlphaF(0.4f);
    // The cast holds because the constructor always creates m_dot as a ColorDot.
    static_cast<ColorDot*>(m_dot)->setColor(m_dot->property("colored").toBool() ? color : grey);
    for (DayChip* chip : m_chips)
        chip->setChipColor(color);
}

// Draws everything that depends on the palette. Icons are pixmaps with the tint painted in, so
// they do not follow a palette change by themselves and have to be made again, at the screen's
// pixel ratio.
void ScheduleRuleRow::applyColors()
{
    applyRuleColor();
    const QColor ink = theme::tintColor(Tint::secondary, palette());
    const auto icon = [&](QToolButton* button, const QColor& tint) {
        button->setIcon(QIcon(symbolPixmap(button->property("symbol").toString(), tint, 13, devicePixelRatioF())));
    };
    icon(m_up, theme::tintColor(Tint::primary, palette()));
    icon(m_down, theme::tintColor(Tint::primary, palette()));
    icon(m_delete, ink);
    m_days->setIcon(QIcon(symbolPixmap("chevron.down", theme::tintColor(Tint::primary, palette()), 8, devicePixelRatioF())));
}

void ScheduleRuleRow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The colours come from palette(), so they are taken afresh when it changes, for instance on a
    // switch between light and dark.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

} // namespace tavelin
