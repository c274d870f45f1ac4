#pragma once

#include "ui/common/ActivationStatus.h"

#include <QWidget>

class QLabel;
class QMenu;
class QToolButton;

namespace tavelin {

class ElidedLabel;

// One full-width row of the popover's banner: a symbol, a title cut at its tail, a secondary
// text never cut, and a text action (or a menu) at the trailing edge, on its tint at 0.12 in a
// rounded rectangle.
class BannerRow final : public QWidget
{
    Q_OBJECT
public:
    BannerRow(const char* objectName, QWidget* parent);

    void display(const std::string& symbol, Tint iconTint, Tint fill, Tint textTint, const QString& title,
                 const QString& trailing, const QString& action);
    QToolButton* action() const { return m_action; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawIcon(const QPalette& colours);

    QLabel* m_icon;
    ElidedLabel* m_title;
    QLabel* m_trailing;
    QToolButton* m_action;
    QString m_symbol;
    Tint m_iconTint = Tint::accent;
    Tint m_fill = Tint::accent;
};

// What is choosing the active preset and which schedules are held back, in the popover's words:
// the status row ("End", "Pause"), then the paused row ("Resume", or a "Resume" menu).
class ActivationBanner final : public QWidget
{
    Q_OBJECT
public:
    explicit ActivationBanner(QWidget* parent = nullptr);

    void render(const ActivationStatus& status);

signals:
    void endOverrideRequested();
    void pauseRequested(const Uuid& ruleID);
    // None resumes every paused schedule.
    void resumeRequested(const std::optional<Uuid>& ruleID);

private:
    void rebuildResumeMenu();

    BannerRow* m_status;
    BannerRow* m_paused;
    QMenu* m_resumeMenu;
    ActivationStatus m_model;
    bool m_rendered = false;
};

} // namespace tavelin
