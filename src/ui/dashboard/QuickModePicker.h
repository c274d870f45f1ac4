#pragma once

#include "ui/dashboard/DashboardModel.h"

#include <QWidget>

namespace tavelin {

class CapsuleButton;
class SegmentedControl;

// Switches every fan at once between System, Manual and Curve: a segmented row, with a "Mixed"
// badge while the fans are in different quick modes. Choosing a segment only asks (chosen()); the
// selection follows the controller's quick mode on the next render.
class QuickModePicker final : public QWidget
{
    Q_OBJECT
public:
    explicit QuickModePicker(QWidget* parent = nullptr);

    void render(const QuickModePickerModel& model);

signals:
    void chosen(QuickMode mode);

private:
    void apply(const QuickModePickerModel& model);

    CapsuleButton* m_mixed;
    SegmentedControl* m_segments;
    QuickModePickerModel m_model;
};

} // namespace tavelin
