#pragma once

#include "ui/presets/PresetBarModel.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPointer>

#include <functional>

namespace tavelin {

// Fills a preset's "Apply Temporarily" menu (a duration, the next evening, until an app quits).
using TemporaryMenuFiller = std::function<void(QMenu& menu, const Preset& preset)>;

// One preset in the preset bar: a painted capsule with the preset's symbol and name, filled in the
// accent colour while active. A click applies the preset. A chip that cannot apply stays enabled
// (a disabled widget gets no context menu, and the menu must still open), ignores the click and is
// painted disabled. The context menu offers the timed submenu and, by kind, edit, duplicate and
// delete; the chip's choices leave through the signals.
class PresetChip final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PresetChip(QWidget* parent = nullptr);

    void render(const PresetChipModel& model);
    const PresetChipModel& model() const { return m_model; }
    bool isApplyEnabled() const { return m_model.canApply; }
    void setTemporaryMenuFiller(TemporaryMenuFiller filler) { m_fillTemporaryMenu = std::move(filler); }

    // Opens the context menu at `globalPosition` (what a right click does); the open menu stays
    // reachable until it closes.
    void openMenu(const QPoint& globalPosition);
    QMenu* openedMenu() const { return m_menu; }

    QSize sizeHint() const override;

signals:
    void applyRequested(const Preset& preset);
    void editRequested(const Preset& preset);
    void duplicateRequested(const Preset& preset);
    void deleteRequested(const Preset& preset);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    static constexpr int symbolSize = 14;
    static constexpr int spacing = 5;
    QFont labelFont() const;

    PresetChipModel m_model;
    TemporaryMenuFiller m_fillTemporaryMenu;
    QPointer<QMenu> m_menu;
    bool m_hovering = false;
};

// A menu item's title as it is written ("Duplicate & Edit…", a preset's name): "&" is a literal
// ampersand, not a mnemonic.
QString menuText(const std::string& text);

} // namespace tavelin
