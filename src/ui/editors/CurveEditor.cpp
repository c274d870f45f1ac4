#include "ui/editors/CurveEditor.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/common/CardBackground.h"
#include "ui/editors/RpmCurveChart.h"
#include "ui/editors/RpmCurveChartModel.h"
#include "ui/editors/RpmPointsTable.h"
#include "ui/editors/RpmPointsTableModel.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

namespace tavelin {

namespace {

constexpr double tableRowHeight = 28;
constexpr int iconSize = 12;

QToolButton* iconButton(const char* objectName, const QString& symbol, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setProperty("symbol", symbol);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setIconSize(QSize(iconSize, iconSize));
    button->setFocusPolicy(Qt::TabFocus);
    followPalette(button, [symbol](QWidget& target, const QPalette& inherited) {
        static_cast<QToolButton&>(target).setIcon(QIcon(
            symbolPixmap(symbol, theme::tintColor(Tint::primary, inherited), iconSize, target.devicePixelRatioF())));
    });
    return button;
}

} // namespace

CurveEditor::CurveEditor(std::vector<CurvePoint> points,
                         double minRPM,
                         double maxRPM,
                         TemperatureUnit unit,
                         std::optional<double> currentTemp,
                         bool systemBelow,
                         QWidget* parent)
    : QWidget(parent)
    , m_currentTemp(currentTemp)
    , m_systemBelow(systemBelow)
{
    setObjectName("curveEditor");
    m_model.points = std::move(points);
    m_model.minRPM = minRPM;
    m_model.maxRPM = maxRPM;
    m_model.unit = unit;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* upper = new InsetSurface(12, 10, this);
    upper->setObjectName("curvePanel");
    upper->contentLayout()->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    m_caption = makeStyledLabel("curveCaption", QString(), theme::TextStyle::caption2, Tint::secondary, upper);
    header->addWidget(m_caption);
    header->addStretch();

    auto* templates = new QPushButton(QStringLiteral("Template"), upper);
    templates->setObjectName("curveTemplateMenu");
    templates->setFont(theme::font(theme::TextStyle::callout));
    templates->setFocusPolicy(Qt::TabFocus);
    templates->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* menu = new QMenu(templates);
    for (FanCurve::Template shape : FanCurve::allTemplates) {
        QAction* action = menu->addAction(qText(FanCurve::rawValue(shape)));
        connect(action, &QAction::triggered, this,
                [this, shape] { edit([shape](RpmCurveModel& m) { m.applyTemplate(shape); }); });
    }
    templates->setMenu(menu);
    header->addWidget(templates);

    m_add =
        iconButton("addPointButton", QStringLiteral("plus"), QStringLiteral("Add a point in the largest gap"), upper);
    m_remove =
        iconButton("removePointButton", QStringLiteral("minus"), QStringLiteral("Remove the selected point"), upper);
    header->addWidget(m_add);
    header->addWidget(m_remove);
    connect(m_add, &QToolButton::clicked, this, [this] { edit([](RpmCurveModel& m) { m.addPoint(); }); });
    connect(m_remove, &QToolButton::clicked, this, [this] { edit([](RpmCurveModel& m) { m.removeSelected(); }); });
    upper->contentLayout()->addLayout(header);

    m_chart = new RpmCurveChart(upper);
    upper->contentLayout()->addWidget(m_chart);
    connect(m_chart, &RpmCurveChart::pointerChanged, this, [this](ChartPoint start, ChartPoint location) {
        edit([&](RpmCurveModel& m) { m_gesture.change(m, m_chart->mapping(), start, location); });
    });
    connect(m_chart, &RpmCurveChart::pointerEnded, this, [this](ChartPoint start, ChartPoint location) {
        edit([&](RpmCurveModel& m) { m_gesture.end(m, m_chart->mapping(), start, location); });
    });
    layout->addWidget(upper);

    auto* lower = new InsetSurface(0, 10, this);
    lower->setObjectName("pointsPanel");
    m_table = new RpmPointsTable(lower);
    lower->contentLayout()->addWidget(m_table);
    connect(m_table, &RpmPointsTable::temperatureTyped, this,
            [this](const Uuid& id, double value) { edit([&](RpmCurveModel& m) { m.tempWrite(id, value); }); });
    connect(m_table, &RpmPointsTable::speedTyped, this,
            [this](const Uuid& id, double value) { edit([&](RpmCurveModel& m) { m.rpmWrite(id, value); }); });
    connect(m_table, &RpmPointsTable::rowTapped, this,
            [this](const Uuid& id) { edit([&](RpmCurveModel& m) { m.selection = id; }); });
    connect(m_table, &RpmPointsTable::removeClicked, this,
            [this](const Uuid& id) { edit([&](RpmCurveModel& m) { m.removePoint(id); }); });
    layout->addWidget(lower);

    redraw();
}

CurveEditor::~CurveEditor() = default;

void CurveEditor::setPoints(std::vector<CurvePoint> points)
{
    if (points == m_model.points)
        return;
    m_model.points = std::move(points);
    redraw();
}

void CurveEditor::setCurrentTemp(std::optional<double> celsius)
{
    if (celsius == m_currentTemp)
        return;
    m_currentTemp = celsius;
    redraw();
}

void CurveEditor::setSystemBelow(bool systemBelow)
{
    if (systemBelow == m_systemBelow)
        return;
    m_systemBelow = systemBelow;
    redraw();
}

void CurveEditor::setUnit(TemperatureUnit unit)
{
    if (unit == m_model.unit)
        return;
    m_model.unit = unit;
    redraw();
}

template <class Edit> void CurveEditor::edit(Edit&& change)
{
    const std::vector<CurvePoint> before = m_model.points;
    change(m_model);
    redraw();
    if (m_model.points != before)
        emit pointsEdited(m_model.points);
}

void CurveEditor::redraw()
{
    setTextIfChanged(m_caption, qText(m_model.caption()));
    m_add->setEnabled(m_model.canAdd());
    m_remove->setEnabled(m_model.canRemoveSelected());
    m_chart->setChart(rpmCurveChart(m_model, m_currentTemp, m_systemBelow));
    m_table->render(rpmPointsTable(m_model, tableRowHeight));
}

} // namespace tavelin
