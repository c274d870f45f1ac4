/*
 * Serves the sensor sections to a Qt view as a two-level tree. setSections() compares the new
 * sections with the held ones and either resets the model or signals single rows. Indexes hold no
 * pointers: the internal id is 0 for a section and the section's row plus one for anything beneath
 * it, and index(), parent() and data() all rely on that scheme. childCount() and child() define
 * the order of rows inside a section for the rest of the class.
 */
#include "ui/sensors/SensorListModel.h"

#include "ui/style/Theme.h"

namespace tavelin {

namespace {

// The identity of every row in its place: same keys, same rows.
std::vector<std::string> rowKeys(const std::vector<SensorSectionModel>& sections)
{
    // A section with sensors "a" and "b" and a folded toggle gives "#" plus its title, "a", "b",
    // "~". Values are left out, so new readings keep the keys equal, while rows that appear,
    // vanish or move change them.
    std::vector<std::string> keys;
    for (const SensorSectionModel& section : sections) {
        keys.push_back("#" + section.title);
        for (const SensorRowModel& row : section.primary)
            keys.push_back(row.id);
        if (section.dieToggle)
            keys.push_back("~");
        for (const SensorRowModel& row : section.leaves)
            keys.push_back(row.id);
    }
    return keys;
}

} // namespace

SensorListModel::SensorListModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

int SensorListModel::childCount(const SensorSectionModel& section)
{
    return int(section.primary.size() + (section.dieToggle ? 1 : 0) + section.leaves.size());
}

// Maps a row to primary sensors first, then the toggle, then the leaves. With 3 primaries and a
// toggle, row 3 is the toggle and row 5 is leaf 5 - 3 - 1 = 1. The caller must keep `row` below
// childCount(). The pointer is null for the toggle and otherwise points into `section`, so it is
// good only while that section is unchanged.
SensorListModel::Child SensorListModel::child(const SensorSectionModel& section, int row) const
{
    const int primary = int(section.primary.size());
    if (row < primary)
        return {Kind::sensor, &section.primary[std::size_t(row)]};
    if (section.dieToggle && row == primary)
        return {Kind::dieToggle, nullptr};
    const int leaf = row - primary - (section.dieToggle ? 1 : 0);
    return {Kind::sensor, &section.leaves[std::size_t(leaf)]};
}

void SensorListModel::setSections(std::vector<SensorSectionModel> sections)
{
    if (sections == m_sections)
        return;
    if (rowKeys(sections) != rowKeys(m_sections)) {
        // The swap has to sit between the begin and end calls, since views drop their indexes and
        // read the rows anew around it.
        beginResetModel();
        m_sections = std::move(sections);
        ++m_resets;
        endResetModel();
        return;
    }
    // The keys matched, so `old` has as many sections as the new list, with the same kind of row
    // in each place; that is what makes old[s], child(before, row) and the toggle dereference
    // below valid.
    std::vector<SensorSectionModel> old = std::move(m_sections);
    // In place before the first dataChanged, because a view may call data() from within the
    // signal.
    m_sections = std::move(sections);
    for (std::size_t s = 0; s < m_sections.size(); ++s) {
        const SensorSectionModel& now = m_sections[s];
        const SensorSectionModel& before = old[s];
        // The title needs no comparison here, as it is part of the keys.
        if (now.maxText != before.maxText || now.showsProximityNote != before.showsProximityNote) {
            const QModelIndex at = index(int(s), 0);
            emit dataChanged(at, at);
        }
        const QModelIndex parent = index(int(s), 0);
        for (int row = 0; row < childCount(now); ++row) {
            const Child a = child(now, row);
            const Child b = child(before, row);
            // A toggle row has no sensor pointer, so its models are compared through the sections
            // instead.
            const bool changed = a.kind == Kind::dieToggle ? *now.dieToggle != *before.dieToggle : *a.row != *b.row;
            if (changed) {
                const QModelIndex at = index(row, 0, parent);
                emit dataChanged(at, at);
            }
        }
    }
}

QModelIndex SensorListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < int(m_sections.size()) ? createIndex(row, 0, quintptr(0)) : QModelIndex();
    // A non-zero id means the parent is itself a sensor or toggle row, and those have no children.
    if (parent.internalId() != 0 || parent.row() >= int(m_sections.size()))
        return {};
    if (row >= childCount(m_sections[std::size_t(parent.row())]))
        return {};
    // Children of section 2 carry id 3; the added one keeps section 0's children distinct from
    // top-level rows.
    return createIndex(row, 0, quintptr(parent.row() + 1));
}

QModelIndex SensorListModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // Undoes the encoding of index(): id 3 leads back to the section at row 2.
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int SensorListModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_sections.size());
    if (parent.internalId() != 0 || parent.column() != 0)
        return 0;
    return childCount(m_sections[std::size_t(parent.row())]);
}

int SensorListModel::columnCount(const QModelIndex&) const
{
    return 1;
}

Qt::ItemFlags SensorListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Section headings can't be selected; sensor and toggle rows can.
    if (index.internalId() == 0)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant SensorListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (index.internalId() == 0) {
        const SensorSectionModel& section = m_sections[std::size_t(index.row())];
        switch (role) {
        case KindRole:
            return int(Kind::section);
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
        case IdRole:
            return qText(section.title);
        case ValueRole:
            return qText(section.maxText);
        case SymbolRole:
            return QString::fromLatin1(section.symbol);
        case NoteRole:
            return section.showsProximityNote;
        default:
            return {};
        }
    }
    // The id and row are used without a range check, so the index must come from the current rows,
    // not from before a reset.
    const SensorSectionModel& section = m_sections[std::size_t(index.internalId() - 1)];
    const Child entry = child(section, index.row());
    if (entry.kind == Kind::dieToggle) {
        const DieToggleModel& toggle = *section.dieToggle;
        switch (role) {
        case KindRole:
            return int(Kind::dieToggle);
        case Qt::DisplayRole:
            return qText(toggle.title);
        case Qt::AccessibleTextRole:
            return qText(toggle.accessibleName);
        // The same identifier its section heading returns; KindRole tells the two apart.
        case IdRole:
            return qText(section.title);
        case ValueRole:
            return qText(toggle.maxText);
        case ExpandedRole:
            return toggle.expanded;
        default:
            return {};
        }
    }
    const SensorRowModel& row = *entry.row;
    switch (role) {
    case KindRole:
        return int(Kind::sensor);
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return qText(row.name);
    case Qt::ToolTipRole:
        return qText(row.help);
    case IdRole:
        return qText(row.id);
    case ValueRole:
        return qText(row.value);
    case ValueTintRole:
        // The enum travels as a plain int, so the reader has to cast it back to Tint.
        return int(row.valueTint);
    case CelsiusRole:
        return row.celsius;
    case PeakRole:
        return row.peak;
    default:
        return {};
    }
}

} // namespace tavelin
