#pragma once

#include "ui/common/ProcessRowModel.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace tavelin {

class ElidedLabel;
class MainQueue;
class ProcessIconBadge;
class ProcessIconCache;
class ProcessLoadBar;
class WhenWindowVisible;

// One process of a list: its icon, its name (cut with "…" when long, never pushing the columns),
// then, in the full layout, a load bar and the memory, and the processor percentage in a column of
// fixed width. The layout (full or compact) is fixed when the row is made. The icon is drawn only
// while the row's window is on screen when a queue is given, always otherwise. The whole row is
// one accessible element.
class ProcessRow final : public QWidget
{
    Q_OBJECT
public:
    // `icons` may be null (every process then shows "terminal"); both outlive the row.
    ProcessRow(bool compact, ProcessIconCache* icons, MainQueue* queue, QWidget* parent = nullptr);

    void render(const ProcessRowModel& model);

    bool isCompact() const { return m_compact; }
    // The icon now shown; null while the window is off screen.
    ProcessIconBadge* iconBadge() const;

private:
    void showIdentity();

    bool m_compact;
    ProcessIconCache* m_icons;
    std::optional<ProcessRowModel> m_model;
    WhenWindowVisible* m_iconHolder = nullptr;
    ProcessIconBadge* m_badge = nullptr;
    ElidedLabel* m_name;
    ProcessLoadBar* m_loadBar = nullptr;
    QLabel* m_memory = nullptr;
    QLabel* m_percent;
};

// The full layout's 54 × 5 load bar: a track capsule with a tinted capsule on it from the leading
// edge, `fill` points wide. The fill is on the widget as the dynamic property "fill".
class ProcessLoadBar final : public QWidget
{
    Q_OBJECT
public:
    explicit ProcessLoadBar(QWidget* parent = nullptr);

    void setFill(double fill, Tint tint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_fill = 0;
    Tint m_tint = Tint::accent;
};

} // namespace tavelin
