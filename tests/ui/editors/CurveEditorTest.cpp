/*
 * Drives a CurveEditor with synthesized mouse and key input and compares the list its host stores
 * with what the chart and the table show. An edit leaves the editor through pointsEdited, lands in
 * hostPoints and goes back in through setPoints within the same signal, so the checks see a full
 * round trip. The stored list keeps points in the order they were added, while the chart's marks
 * run in temperature order, so the tests follow a point by its id.
 */
#include "ui/editors/CurveEditor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "qtsupport/TestPictures.h"
#include "ui/editors/RpmCurveChart.h"
#include "ui/editors/RpmPointsTable.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Each pair is a temperature in °C and a speed in rpm. The order is kept and the ids are random,
// so a test reads an id from the list when it needs one.
std::vector<CurvePoint> pointsAt(std::vector<std::pair<double, double>> points)
{
    std::vector<CurvePoint> result;
    for (const auto& [temp, rpm] : points)
        result.push_back({Uuid::random(), temp, rpm});
    return result;
}

// The editor alone in a window as the fan mode editor would hold it, on a 500…900 RPM fan, with
// the list the host keeps from its edits.
struct EditorWindow
{
    QWidget window;
    CurveEditor* editor;
    std::vector<CurvePoint> hostPoints;
    // Counts pointsEdited signals. It would also show setPoints emitting in its turn, since a
    // single click must leave it at 1.
    int edits = 0;

    // The editor is declared before hostPoints, so it is built from points before the move empties
    // that list; swapping the two members would hand it a moved-from vector.
    explicit EditorWindow(std::vector<CurvePoint> points,
                          std::optional<double> now = std::nullopt,
                          bool systemBelow = false,
                          double minRPM = 500,
                          double maxRPM = 900)
        : editor(new CurveEditor(points, minRPM, maxRPM, TemperatureUnit::celsius, now, systemBelow, &window))
        , hostPoints(std::move(points))
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(20, 20, 20, 20);
        layout->addWidget(editor);
        layout->addStretch();
        QObject::connect(editor, &CurveEditor::pointsEdited, &window, [this](const std::vector<CurvePoint>& edited) {
            hostPoints = edited;
            ++edits;
            // The host renders its editor again from what it stored.
            editor->setPoints(hostPoints);
        });
        window.resize(600, 520);
        window.show();
        // A field in an inactive window does not report hasFocus(), so the typing test depends on
        // this call and the wait after it.
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    RpmCurveChart* chart() const { return editor->findChild<RpmCurveChart*>(); }
    RpmPointsTable* table() const { return editor->findChild<RpmPointsTable*>(); }
    // Uses the chart's own mapping, so a test names a place in °C and rpm without knowing margins
    // or scale. The mapping must exist by then. The result is rounded to a whole pixel.
    QPoint at(double celsius, double rpm) const
    {
        const ChartPoint p = chart()->mapping()->toPixel({celsius, rpm});
        return QPointF(p.x, p.y).toPoint();
    }
    QLineEdit* field(const Uuid& id, const char* name) const
    {
        QWidget* row = table()->row(id);
        return row ? row->findChild<QLineEdit*>(name) : nullptr;
    }
};

// sendEvent runs the handler before it returns, so a check can follow at once. On release no
// button is held any more, as Qt reports the state after the event.
void mouse(QWidget* widget, QEvent::Type type, QPoint at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

TEST(CurveEditorTest, AClickPlacedThroughTheMappingAddsAPointAndADragMovesOne)
{
    EditorWindow w(pointsAt({{30, 500}, {40, 600}, {60, 700}, {70, 800}, {80, 900}}));
    ASSERT_TRUE(w.chart()->mapping());
    const QPoint click = w.at(47.6, 830);
    mouse(w.chart(), QEvent::MouseButtonPress, click);
    mouse(w.chart(), QEvent::MouseButtonRelease, click);
    ASSERT_EQ(w.hostPoints.size(), 6u);
    EXPECT_EQ(w.edits, 1);
    // 47.6 °C goes to the whole degree 48, and 830 rpm to 850, the nearest multiple of 50. The new
    // point is last in the list although its temperature is not the highest.
    EXPECT_EQ(w.hostPoints.back().temp, 48);
    EXPECT_EQ(w.hostPoints.back().rpm, 850);
    EXPECT_EQ(w.editor->model().selection, w.hostPoints.back().id);
    EXPECT_EQ(w.editor->findChild<QLabel*>("curveCaption")->text(), "Drag points or click chart to add (6/10)");
    ASSERT_TRUE(w.table()->row(w.hostPoints.back().id));
    EXPECT_TRUE(w.table()->row(w.hostPoints.back().id)->property("selected").toBool());
    EXPECT_TRUE(w.editor->findChild<QToolButton*>("removePointButton")->isEnabled());

    // Press on the 60 °C point and drag it: a 1 px wobble changes nothing, then it follows.
    const Uuid held = w.hostPoints[2].id;
    const QPoint press = w.at(60, 700);
    // Renders the chart with the added point, so the count taken next already includes the drawing
    // that the click caused.
    w.chart()->grab();
    const int axesDrawn = w.chart()->plotRenders();
    mouse(w.chart(), QEvent::MouseButtonPress, press);
    mouse(w.chart(), QEvent::MouseMove, press + QPoint(1, 0));
    EXPECT_EQ(w.edits, 1);
    EXPECT_EQ(w.editor->model().selection, held);
    mouse(w.chart(), QEvent::MouseMove, w.at(64, 760));
    mouse(w.chart(), QEvent::MouseMove, w.at(66, 790));
    mouse(w.chart(), QEvent::MouseButtonRelease, w.at(66, 790));
    // The click made one edit and the two longer moves one each; the presses and releases add
    // none.
    EXPECT_EQ(w.edits, 3);
    EXPECT_EQ(w.hostPoints[2].temp, 66);
    EXPECT_EQ(w.hostPoints[2].rpm, 800);
    EXPECT_EQ(w.hostPoints.size(), 6u) << "a drag adds nothing";
    // In temperature order the points are 30, 40, 48, 66, 70 and 80, so index 2 of the stored list
    // is mark 3.
    EXPECT_TRUE(w.chart()->chart().marks[3].selected) << "drawn selected at its place in temperature order";
    w.chart()->grab();
    EXPECT_EQ(w.chart()->plotRenders(), axesDrawn) << "a drag repaints the marks over the cached axes";
}

TEST(CurveEditorTest, TypingKeepsTheFieldAndItsFocusWhileThePointChanges)
{
    EditorWindow w(pointsAt({{40, 600}, {50, 700}, {60, 800}}), 52.0);
    const Uuid middle = w.hostPoints[1].id;
    QLineEdit* temp = w.field(middle, "tempField");
    ASSERT_TRUE(temp);
    EXPECT_EQ(temp->text(), "50");
    temp->setFocus();
    ASSERT_TRUE(temp->hasFocus());
    temp->selectAll();
    QTest::keyClicks(temp, "45.67");
    // A live reading arrives mid-entry: the entry stays.
    w.editor->setCurrentTemp(53.0);
    EXPECT_EQ(temp->text(), "45.67");
    EXPECT_EQ(w.edits, 0) << "nothing is stored per keystroke";
    QTest::keyClick(temp, Qt::Key_Return);
    EXPECT_EQ(w.edits, 1);
    // The stored value keeps both decimals, while the field, rewritten after the commit, shows
    // one: 45.7.
    EXPECT_DOUBLE_EQ(w.hostPoints[1].temp, 45.67);
    EXPECT_EQ(w.field(middle, "tempField"), temp) << "the same field";
    EXPECT_TRUE(temp->hasFocus());
    EXPECT_EQ(temp->text(), "45.7");

    temp->selectAll();
    QTest::keyClicks(temp, "70");
    QTest::keyClick(temp, Qt::Key_Return);
    // 70 would pass the next point at 60, so 59 is stored and written back into the field. This is
    // the second edit.
    EXPECT_EQ(w.hostPoints[1].temp, 59) << "kept 1 °C below the next point";
    EXPECT_EQ(temp->text(), "59");
    EXPECT_TRUE(temp->hasFocus());

    QLineEdit* rpm = w.field(middle, "rpmField");
    rpm->setFocus();
    rpm->selectAll();
    QTest::keyClicks(rpm, "x");
    QTest::keyClick(rpm, Qt::Key_Return);
    EXPECT_EQ(w.edits, 2) << "text that is no number is dropped";
    EXPECT_EQ(rpm->text(), "700");
    rpm->selectAll();
    QTest::keyClicks(rpm, "1733");
    temp->setFocus(); // leaving the field commits it
    // 1733 is above the fan's maximum, so 900 is stored; as the top of the range it reads 100%.
    EXPECT_EQ(w.hostPoints[1].rpm, 900);
    EXPECT_EQ(rpm->text(), "900");
    EXPECT_EQ(w.table()->row(middle)->findChild<QLabel*>("usableLabel")->text(), "100%");
    const int before = w.edits;
    rpm->setFocus();
    temp->setFocus();
    EXPECT_EQ(w.edits, before) << "passing through a field writes nothing";
}

TEST(CurveEditorTest, HeaderButtonsRowsAndTemplates)
{
    EditorWindow w(pointsAt({{40, 600}, {50, 700}, {60, 800}}));
    auto* add = w.editor->findChild<QToolButton*>("addPointButton");
    auto* remove = w.editor->findChild<QToolButton*>("removePointButton");
    EXPECT_EQ(add->property("symbol").toString(), "plus");
    EXPECT_EQ(add->toolTip(), "Add a point in the largest gap");
    EXPECT_FALSE(remove->isEnabled()) << "nothing selected";

    // A tap on a row selects its point.
    const Uuid first = w.hostPoints[0].id;
    QWidget* firstRow = w.table()->row(first);
    QTest::mouseClick(firstRow, Qt::LeftButton, {}, QPoint(firstRow->width() - 60, firstRow->height() / 2));
    EXPECT_EQ(w.editor->model().selection, first);
    EXPECT_TRUE(firstRow->property("selected").toBool());
    EXPECT_TRUE(w.chart()->chart().marks[0].selected);
    EXPECT_TRUE(remove->isEnabled());

    // Removing another point from its row keeps the selection and leaves every remove button off.
    auto* removeRow = w.table()->row(w.hostPoints[2].id)->findChild<QToolButton*>("removeRowButton");
    EXPECT_EQ(removeRow->toolTip(), "Remove point");
    removeRow->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.hostPoints.size() == 2; }));
    ASSERT_EQ(w.hostPoints.size(), 2u);
    EXPECT_EQ(w.editor->model().selection, first);
    // With two points left neither may go, so the header's button is off as well, even though a
    // point is selected.
    EXPECT_FALSE(w.table()->row(first)->findChild<QToolButton*>("removeRowButton")->isEnabled());
    EXPECT_FALSE(remove->isEnabled());

    for (int i = 0; i < 8; ++i)
        add->click();
    EXPECT_EQ(w.hostPoints.size(), 10u);
    EXPECT_FALSE(add->isEnabled());
    // The list stops growing at some height: four rows take 128 further down, and ten at that size
    // would need 320.
    EXPECT_EQ(w.table()->findChild<QWidget*>("pointsScroll")->height(), 158);

    auto* templates = w.editor->findChild<QPushButton*>("curveTemplateMenu");
    QStringList titles;
    for (QAction* action : templates->menu()->actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList{"Quiet", "Balanced", "Performance"}));
    templates->menu()->actions()[1]->trigger();
    // A template replaces the whole list, here ten points by four, and the old selection goes with
    // it. On this 500…900 range 620 lies 30% of the way up.
    ASSERT_EQ(w.hostPoints.size(), 4u);
    EXPECT_EQ(w.hostPoints[1].rpm, 620);
    EXPECT_FALSE(w.editor->model().selection);
    EXPECT_EQ(w.table()->findChild<QWidget*>("pointsScroll")->height(), 128);
}

TEST(CurveEditorTest, Pictures)
{
    EditorWindow w(pointsAt({{40, 1500}, {55, 2400}, {70, 3900}, {85, 5400}, {62, 2900}}), 62.0, false, 1200, 5700);
    // The 70 °C point selected, the live speed's diamond at 62 °C.
    mouse(w.chart(), QEvent::MouseButtonPress, w.at(70, 3900));
    mouse(w.chart(), QEvent::MouseButtonRelease, w.at(70, 3900));
    writePictures(&w.window, "curve-editor");

    // The reading of 38 °C is below the first point at 45 and systemBelow is on, so the picture
    // shows the stretch before the curve begins.
    EditorWindow handOff(pointsAt({{45, 1200}, {60, 2600}, {75, 4200}, {90, 5700}}), 38.0, true, 1200, 5700);
    handOff.editor->setUnit(TemperatureUnit::fahrenheit);
    writePictures(&handOff.window, "curve-editor-handoff");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
