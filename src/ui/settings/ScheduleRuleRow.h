#pragma once

#include <array>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

#include "ui/settings/ScheduleDraftsModel.h"

class QCheckBox;
class QHBoxLayout;
class QVBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimeEdit;
class QToolButton;

namespace tavelin {

// One weekday chip: the day's letter, white on the rule's colour when chosen.
class DayChip final : public QAbstractButton
{
    Q_OBJECT
public:
    DayChip(int weekday, QWidget* parent = nullptr);
    int weekday() const { return m_weekday; }
    void setChipColor(const QColor& color);
    QSize sizeHint() const override { return {22, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_weekday;
    QColor m_color;
};

// The editor of one weekly schedule rule (a draft of the Schedules pane). It never keeps an edit:
// each one emits `edited` with a copy of the rule with that one field changed, and the pane decides
// what is stored; render() then shows the draft again. A field being typed in keeps its text.
class ScheduleRuleRow final : public QWidget
{
    Q_OBJECT
public:
    explicit ScheduleRuleRow(QWidget* parent = nullptr);

    void render(const WeeklyScheduleRule& rule, const ScheduleRowContext& context, const std::vector<Preset>& presets);
    const WeeklyScheduleRule& rule() const { return m_rule; }

signals:
    void edited(const tavelin::WeeklyScheduleRule& rule);
    void moveUpRequested(const tavelin::Uuid& id);
    void moveDownRequested(const tavelin::Uuid& id);
    void pauseRequested(const tavelin::Uuid& id);
    void resumeRequested(const tavelin::Uuid& id);
    void deleteRequested(const tavelin::Uuid& id);

protected:
    void changeEvent(QEvent* event) override;

private:
    void emitWith(const std::function<void(WeeklyScheduleRule&)>& change);
    void applyColors();
    void applyRuleColor();

    WeeklyScheduleRule m_rule;
    ScheduleRowContext m_context;
    std::vector<Uuid> m_presetIDs; // per combo box item
    QCheckBox* m_enabled;
    QWidget* m_dot;
    QLineEdit* m_name;
    QVBoxLayout* m_column;
    QHBoxLayout* m_occurrenceSlot;
    QHBoxLayout* m_overnightSlot;
    QHBoxLayout* m_overlapSlot;
    QToolButton* m_pause = nullptr;
    QToolButton* m_resume = nullptr;
    QToolButton* m_up;
    QToolButton* m_down;
    QToolButton* m_delete;
    QComboBox* m_preset;
    QTimeEdit* m_start;
    QTimeEdit* m_end;
    QLabel* m_overnight = nullptr;
    std::array<DayChip*, 7> m_chips {};
    QToolButton* m_days;
    QWidget* m_overlap = nullptr;
    QWidget* m_noticeRow = nullptr;
    QLabel* m_noticeSymbol = nullptr;
    QLabel* m_notice = nullptr;
    bool m_noticeIsProblem = true;
};

} // namespace tavelin
