#include "ui/editors/RpmPointsTable.h"

#include <cmath>

#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

namespace tavelin {

namespace {

constexpr int rowHeight = 28;
constexpr int temperatureColumn = 120;
constexpr int speedColumn = 140;
constexpr int usableColumn = 72;

QString numberText(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', QLocale::FloatingPointShortest);
}

// Return commits the entry and stays in the field: in a sheet it must not reach the default button
// (applying, and closing the sheet, in the middle of typing points).
class PointField final : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        QLineEdit::keyPressEvent(event);
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            event->accept();
    }
};

QLineEdit* makeField(const char* objectName, const QString& title, int width, QWidget* parent)
{
    auto* field = new PointField(parent);
    field->setObjectName(objectName);
    field->setAccessibleName(title);
    field->setPlaceholderText(title);
    field->setFixedWidth(width);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setFont(theme::font(theme::TextStyle::callout));
    return field;
}

QWidget* cell(int width, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    widget->setFixedWidth(width);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    return widget;
}

// Shows a value unless the user is typing in the field: an entry in progress stays until it is
// committed, and a committed one is replaced by what was stored of it.
void showNumber(QLineEdit* field, double value)
{
    if (field->hasFocus() && field->isModified())
        return;
    const QString text = numberText(value);
    if (field->text() != text)
        field->setText(text);
}

} // namespace

// One point's row: the two fields with their units, the usable share and the remove button, on
// the selection tint when its point is selected. A press on the row outside its controls taps it.
class RpmPointRow final : public QWidget
{
public:
    RpmPointRow(const Uuid& id, RpmPointsTable* table, QWidget* parent)
        : QWidget(parent)
        , m_id(id)
        , m_table(table)
    {
        setObjectName("pointRow");
        setProperty("pointId", QString::fromStdString(id.string()));
        setFixedHeight(rowHeight);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 0, 10, 0);
        layout->setSpacing(0);

        QWidget* temperature = cell(temperatureColumn, this);
        m_temp = makeField("tempField", "Temp", 62, temperature);
        m_unit = makeStyledLabel("tempUnitLabel", QString(), theme::TextStyle::caption, Tint::secondary, temperature);
        temperature->layout()->addWidget(m_temp);
        temperature->layout()->addWidget(m_unit);
        static_cast<QHBoxLayout*>(temperature->layout())->addStretch();

        QWidget* speed = cell(speedColumn, this);
        m_rpm = makeField("rpmField", "RPM", 72, speed);
        speed->layout()->addWidget(m_rpm);
        speed->layout()->addWidget(
            makeStyledLabel("rpmUnitLabel", QStringLiteral("rpm"), theme::TextStyle::caption, Tint::secondary, speed));
        static_cast<QHBoxLayout*>(speed->layout())->addStretch();

        m_usable = makeStyledLabel("usableLabel", QString(), theme::TextStyle::caption, Tint::secondary, this);
        m_usable->setFixedWidth(usableColumn);

        m_remove = new QToolButton(this);
        m_remove->setObjectName("removeRowButton");
        m_remove->setAutoRaise(true);
        m_remove->setToolTip(QStringLiteral("Remove point"));
        m_remove->setAccessibleName(QStringLiteral("Remove point"));
        m_remove->setProperty("symbol", QStringLiteral("trash"));
        m_remove->setIconSize(QSize(13, 13));
        m_remove->setFocusPolicy(Qt::TabFocus);
        followPalette(m_remove, [](QWidget& target, const QPalette& inherited) {
            static_cast<QToolButton&>(target).setIcon(QIcon(
                symbolPixmap("trash", theme::tintColor(Tint::secondary, inherited), 13, target.devicePixelRatioF())));
        });

        layout->addWidget(temperature);
        layout->addWidget(speed);
        layout->addWidget(m_usable);
        layout->addStretch();
        layout->addWidget(m_remove);

        connect(m_temp, &QLineEdit::editingFinished, this, [this] { commit(m_temp, true); });
        connect(m_rpm, &QLineEdit::editingFinished, this, [this] { commit(m_rpm, false); });
        // Removing the point deletes this row: the signal leaves from the table once the click is over.
        connect(m_remove, &QToolButton::clicked, this, [table = m_table, id = m_id] {
            QMetaObject::invokeMethod(
                table, [table, id] { emit table->removeClicked(id); }, Qt::QueuedConnection);
        });
    }

    void showRow(const RpmPointsTableModel::Row& row, const RpmPointsTableModel& table)
    {
        m_row = row;
        showNumber(m_temp, row.temp);
        showNumber(m_rpm, row.rpm);
        setTextIfChanged(m_unit, qText(table.unitLabel));
        setTextIfChanged(m_usable, qText(row.usable));
        m_remove->setEnabled(table.removeEnabled);
        if (m_selected != row.selected) {
            m_selected = row.selected;
            setProperty("selected", m_selected);
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_selected)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, theme::tintColor(Tint::accent, palette(), 0.14));
    }

    void mousePressEvent(QMouseEvent*) override { emit m_table->rowTapped(m_id); }

private:
    // Only the user's own entry is written: leaving a field that was merely visited writes nothing,
    // so the tenths a field shows never replace a finer stored value. Text that is not a number is
    // dropped and the stored value shown again.
    void commit(QLineEdit* field, bool temperature)
    {
        if (!field->isModified())
            return;
        field->setModified(false);
        bool ok = false;
        const double value = QLocale().toDouble(field->text(), &ok);
        if (ok && temperature)
            emit m_table->temperatureTyped(m_id, value);
        else if (ok)
            emit m_table->speedTyped(m_id, value);
        // The table has been rendered again by now if anything was stored; otherwise this shows
        // the value as it stands.
        showNumber(field, temperature ? m_row.temp : m_row.rpm);
    }

    Uuid m_id;
    RpmPointsTable* m_table;
    RpmPointsTableModel::Row m_row;
    bool m_selected = false;
    QLineEdit* m_temp;
    QLabel* m_unit;
    QLineEdit* m_rpm;
    QLabel* m_usable;
    QToolButton* m_remove;
};

RpmPointsTable::RpmPointsTable(QWidget* parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea(this))
    , m_rows(new QVBoxLayout, [this](const Uuid& id) { return new RpmPointRow(id, this, m_scroll->widget()); })
{
    setObjectName("pointsTable");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(10, 6, 10, 6);
    headerLayout->setSpacing(0);
    const std::pair<const char*, int> titles[] = {
        {"Temperature", temperatureColumn}, {"Fan speed", speedColumn}, {"% usable", usableColumn}};
    for (const auto& [title, width] : titles) {
        QLabel* label = makeStyledLabel("columnTitle", QString::fromUtf8(title), theme::TextStyle::caption,
                                        Tint::secondary, header, QFont::Medium);
        label->setFixedWidth(width);
        headerLayout->addWidget(label);
    }
    headerLayout->addStretch();
    layout->addWidget(header);
    layout->addWidget(makeDivider(this));

    m_scroll->setObjectName("pointsScroll");
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget(m_scroll);
    list->setAutoFillBackground(false);
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 4, 0, 4);
    listLayout->setSpacing(0);
    m_rows.layout()->setSpacing(2);
    listLayout->addLayout(m_rows.layout());
    listLayout->addStretch();
    m_scroll->setWidget(list);
    layout->addWidget(m_scroll);
}

RpmPointsTable::~RpmPointsTable() = default;

void RpmPointsTable::render(const RpmPointsTableModel& model)
{
    m_rows.sync(
        model.rows, [](const RpmPointsTableModel::Row& row) { return row.id; },
        [&model](RpmPointRow& widget, const RpmPointsTableModel::Row& row) { widget.showRow(row, model); });
    const int height = std::isfinite(model.listHeight) ? static_cast<int>(std::lround(model.listHeight)) : 0;
    if (m_scroll->height() != height)
        m_scroll->setFixedHeight(height);
}

QWidget* RpmPointsTable::row(const Uuid& id) const
{
    return m_rows.find(id);
}

} // namespace tavelin
