#pragma once

#include "app/model/PopoverConfig.h"
#include "ui/common/KeyedWidgets.h"

#include <QFrame>

#include <vector>

class QVBoxLayout;

namespace tavelin {

// The panel the tray item opens, at the popover's fixed width. The popover's sections go into
// body(), one place per visible section in the user's order (each titled until its view comes);
// its footer is here already, so the application can be opened, configured and quit from the tray.
class MenuBarPanel final : public QFrame
{
    Q_OBJECT
public:
    explicit MenuBarPanel(QWidget* parent = nullptr);

    QWidget* body() const { return m_body; }
    void renderSections(const std::vector<PopoverConfig::Section>& sections);
    QWidget* section(PopoverConfig::Section section) const { return m_sections.find(section); }

    static constexpr int panelWidth = 344;
    static constexpr int initialBodyHeight = 360;

signals:
    void openMainWindowRequested();
    void settingsRequested();
    void quitRequested();

private:
    QWidget* m_body;
    KeyedWidgets<PopoverConfig::Section, QWidget> m_sections;
};

// The label of each popover section, as the popover settings name it.
const char* popoverSectionLabel(PopoverConfig::Section section);
inline constexpr const char* quitHelp = "Quit Tavelin and return fans to Automatic";

} // namespace tavelin
