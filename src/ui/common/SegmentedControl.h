#pragma once

#include "ui/style/Theme.h"

#include <QWidget>

#include <optional>

class QAbstractButton;
class QButtonGroup;

namespace tavelin {

// A row of segments of which at most one is selected: the quick-mode picker, the fan mode picker,
// the sheet's "Apply to" choice. A click only asks (chosen()); the selection stays what the host
// last set until it sets another, so it always shows the model. Each segment is a button named
// `objectNamePrefix` + its title without spaces ("quickModeManual"), in the tab order; Left and
// Right move between segments and Space chooses the focused one.
class SegmentedControl final : public QWidget
{
    Q_OBJECT
public:
    explicit SegmentedControl(const QString& objectNamePrefix, QWidget* parent = nullptr);

    // Replaces the segments; none is selected afterwards.
    void setSegments(const QStringList& titles);
    // Retitles one segment (a fan's name that changed) without touching the selection.
    void setSegmentTitle(int index, const QString& title);
    int count() const;
    QAbstractButton* segment(int index) const;
    // None selected shows every segment unselected.
    void setSelected(std::optional<int> index);
    std::optional<int> selected() const { return m_selected; }
    void setTextStyle(theme::TextStyle style);

signals:
    void chosen(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showSelection();

    QString m_prefix;
    QButtonGroup* m_group;
    std::optional<int> m_selected;
    theme::TextStyle m_style = theme::TextStyle::callout;
};

} // namespace tavelin
