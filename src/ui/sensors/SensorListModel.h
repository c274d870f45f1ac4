#pragma once

#include "ui/sensors/SensorsPaneModel.h"

#include <QAbstractItemModel>

#include <vector>

namespace tavelin {

// The sensors pane's list as a two-level item model: one top-level row per group section, and
// under it the sensor rows, the die toggle row (when the section has one) and the unfolded die
// rows. A new pane model with the same rows in the same places signals only the rows whose
// figures changed, so a reading repaints those and nothing moves; a different set of rows resets
// the model (the pane restores its selection and scroll position after it).
class SensorListModel final : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum class Kind
    {
        section,
        sensor,
        dieToggle,
    };
    enum Role
    {
        KindRole = Qt::UserRole + 1,
        // The sensor's identifier, the group's raw value for sections and toggles.
        IdRole,
        // The formatted value, or the "max …" text of a section or toggle.
        ValueRole,
        ValueTintRole,
        CelsiusRole,
        PeakRole,
        SymbolRole,
        ExpandedRole,
        // Sections of the System group with a chassis sensor.
        NoteRole,
    };

    explicit SensorListModel(QObject* parent = nullptr);

    void setSections(std::vector<SensorSectionModel> sections);
    const std::vector<SensorSectionModel>& sections() const { return m_sections; }
    // How many times the rows were reset rather than updated in place.
    int resets() const { return m_resets; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Child
    {
        Kind kind;
        const SensorRowModel* row;
    };
    Child child(const SensorSectionModel& section, int row) const;
    static int childCount(const SensorSectionModel& section);

    std::vector<SensorSectionModel> m_sections;
    int m_resets = 0;
};

} // namespace tavelin
