#pragma once

#include <QWidget>

#include "platform/Uuid.h"
#include "ui/common/KeyedWidgets.h"
#include "ui/editors/RpmPointsTableModel.h"

class QScrollArea;

namespace tavelin {

class RpmPointRow;

// The RPM curve's points table: column titles ("Temperature", "Fan speed", "% usable"), a divider
// and a list of rows that grows to five and then scrolls. Rows are keyed by point identifier, so
// a field keeps its focus and its half-typed text while the points change around it; a field the
// user is typing in is not overwritten until the entry is committed (Return or leaving the field).
// Numbers are shown and read in the user's locale. Emits what the user did; changes nothing itself.
class RpmPointsTable final : public QWidget
{
    Q_OBJECT
public:
    explicit RpmPointsTable(QWidget* parent = nullptr);
    ~RpmPointsTable() override;

    void render(const RpmPointsTableModel& model);

    // The row of a point, for tests; none when the point has no row.
    QWidget* row(const Uuid& id) const;

signals:
    // A committed entry, in the unit shown (temperature) or RPM; only entries that read as numbers.
    void temperatureTyped(const Uuid& id, double value);
    void speedTyped(const Uuid& id, double value);
    void rowTapped(const Uuid& id);
    void removeClicked(const Uuid& id);

private:
    QScrollArea* m_scroll;
    KeyedWidgets<Uuid, RpmPointRow> m_rows;
};

} // namespace tavelin
