#pragma once

#include "app/model/PopoverConfig.h"
#include "ui/common/KeyedWidgets.h"
#include "ui/popover/MenuBarModel.h"
#include "ui/popover/PopoverSections.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tavelin {

class ActivationBanner;

// The content of the tray's popover, 344 wide: a header (the thermal-guard line and the
// activation banner) shown only when it has something to say, a scroll area with the user's
// sections in their order, the status row and the helper line, and the footer ("Open Tavelin",
// "Settings…", "Quit"). The scroll area is as tall as its content, from 44 to what its screen has
// room for (scrollRoom()); beyond that the content scrolls. It draws models and hands the user's
// choices out; MenuBarBinding connects it.
class MenuBarView final : public QWidget
{
    Q_OBJECT
public:
    explicit MenuBarView(QWidget* parent = nullptr);

    // Its width; a host with an edge of its own may narrow it by that edge.
    static constexpr int viewWidth = 344;

    void renderHeader(const MenuBarHeaderModel& model);
    void renderLayout(const MenuBarLayoutModel& model);

    // The scroll area's content, whose visibility makes the popover a live display.
    QWidget* scrollContent() const { return m_content; }
    QScrollArea* scrollArea() const { return m_scroll; }
    ActivationBanner* banner() const { return m_banner; }
    // A shown section's widget (PopoverFansSection, …), or null.
    QWidget* section(PopoverConfig::Section section) const;

    // Merge point for the compact process rows: how the top-processes section makes its rows.
    // Takes effect for the section made next.
    void setProcessRowHooks(ProcessRowHooks hooks) { m_processRows = std::move(hooks); }

    // The temperatures section shows every sensor instead of the summary; lasts while the view does.
    bool showAllTemps() const { return m_showAllTemps; }
    void setShowAllTemps(bool all) { m_showAllTemps = all; }

    // The last accepted content height and the scroll area's height for it.
    double contentHeight() const { return m_contentHeight; }
    // The content reports its height: taken when positive and more than half a point off.
    void contentHeightReported(double height);
    // The most the scroll area may be: the height of the screen's available area, less the rest
    // of the popover and the tray item it opens beside.
    int scrollRoom() const;
    // Room left for the tray item and the gap between it and the popover.
    static constexpr int trayClearance = 36;

signals:
    // A section's widget was made (it was shown); the binding observes it from now on.
    void sectionCreated(PopoverConfig::Section section, QWidget* widget);
    void returnToAutomaticRequested();
    void openMainWindowRequested();
    void settingsRequested();
    void quitRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeSection(PopoverConfig::Section section);
    void measureContent();

    QWidget* m_header;
    QLabel* m_thermalLine;
    QWidget* m_thermalRow;
    ActivationBanner* m_banner;
    QWidget* m_headerDivider;
    QScrollArea* m_scroll;
    QWidget* m_content;
    KeyedWidgets<PopoverConfig::Section, QWidget> m_sections;
    QWidget* m_statusDivider;
    QWidget* m_statusRow;
    QLabel* m_statusText;
    QPushButton* m_returnButton;
    QWidget* m_helperRow;
    QLabel* m_helperText;
    QLabel* m_helperSymbol;
    ProcessRowHooks m_processRows;
    bool m_showAllTemps = false;
    double m_contentHeight;
    Tint m_helperTint = Tint::secondary;
};

} // namespace tavelin
