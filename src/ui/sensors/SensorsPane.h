#pragma once

#include "ui/sensors/SensorsPaneModel.h"

#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QTreeView;

namespace tavelin {

class CapsuleButton;
class SensorListModel;

// The main window's right pane: every live temperature sensor by group, with a text filter, a
// category picker, die sensors folded behind a toggle row, the hottest-sensor chip, an options
// menu and the hardware-health footer. It keeps its own view state (filter, unfolded groups); the
// category is a stored preference the host hands in (setCategory) and hears about (categoryChosen).
// A reading (render) updates the rows in place; filter, unfolded groups, selection and scroll
// position all survive it.
class SensorsPane final : public QWidget
{
    Q_OBJECT
public:
    explicit SensorsPane(QWidget* parent = nullptr);

    void render(const SensorsPaneInput& input);
    void setCategory(const std::string& category);

    const SensorsPaneState& state() const { return m_state; }
    const SensorsPaneModel& model() const { return m_model; }
    QTreeView* list() const { return m_list; }
    SensorListModel* listModel() const { return m_listModel; }
    QLineEdit* filterField() const { return m_filter; }
    QAction* clearFilterAction() const { return m_clearFilter; }
    QComboBox* categoryPicker() const { return m_category; }
    CapsuleButton* hottestChip() const { return m_chip; }
    QMenu* optionsMenu() const { return m_options; }
    QAction* dieSensorsAction() const { return m_dieAction; }

signals:
    void resetPeaksRequested();
    void categoryChosen(const QString& category);
    void hottestDetailRequested();
    void healthDetailRequested();

private:
    void setState(SensorsPaneState state);
    void apply();
    void toggleGroup(const QString& rawGroup);

    SensorsPaneInput m_input;
    SensorsPaneState m_state;
    SensorsPaneModel m_model;
    CapsuleButton* m_chip;
    QToolButton* m_optionsButton;
    QMenu* m_options;
    QAction* m_dieAction;
    QLineEdit* m_filter;
    QAction* m_clearFilter;
    QComboBox* m_category;
    QTreeView* m_list;
    SensorListModel* m_listModel;
    QLabel* m_footerSymbol;
    QLabel* m_footerSubtitle;
    bool m_footerWarning = false;
};

} // namespace tavelin
