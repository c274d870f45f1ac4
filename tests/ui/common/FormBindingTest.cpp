/*
 * Drives real Qt controls with simulated clicks, keys and focus moves to check a two-way form
 * binding. Rendering carries model values into the controls and must stay silent; a user's edit
 * goes the other way and must reach the write callback once. The binding never changes the model
 * itself here: each test renders the next state by hand and reads the log of writes. Fields in
 * use, or holding a refused entry, are shielded from rendering until the user is done.
 */
#include "ui/common/FormBinding.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// The defaults are the starting point of the tests that render an empty initialiser: box off, 30
// seconds, first choice, "Quiet".
struct Settings
{
    bool enabled = false;
    int seconds = 30;
    int choice = 0;
    std::string name = "Quiet";
};

// A pane in miniature: four controls bound to a model, and a log of what reached the "controller".
struct Pane
{
    QWidget window;
    // The controls are children of the window, which deletes them, so the plain pointers are valid
    // as long as the pane lives.
    QCheckBox* box = new QCheckBox(&window);
    QSpinBox* spin = new QSpinBox(&window);
    QComboBox* combo = new QComboBox(&window);
    QLineEdit* field = new QLineEdit(&window);
    QLabel* problem = new QLabel(&window);
    // Not bound to anything; it gives the focus somewhere to go, so that leaving another field can
    // be tested without a second write.
    QLineEdit* elsewhere = new QLineEdit(&window);
    FormBinding<Settings> binding;
    std::vector<std::string> writes;

    Pane()
    {
        auto* column = new QVBoxLayout(&window);
        for (QWidget* w : std::initializer_list<QWidget*>{box, spin, combo, field, problem, elsewhere})
            column->addWidget(w);
        // The range has to be set before values are rendered, since a spin box clamps: with Qt's
        // default maximum of 99, 120 would turn into 99.
        spin->setRange(0, 600);
        combo->addItems({"Automatic", "Quiet", "Performance"});
        binding.checkBox(
            box, [](const Settings& s) { return s.enabled; },
            [this](bool on) { writes.push_back(on ? "enabled=1" : "enabled=0"); });
        binding.spinBox(
            spin, [](const Settings& s) { return s.seconds; },
            [this](int v) { writes.push_back("seconds=" + std::to_string(v)); });
        binding.comboBox(
            combo, [](const Settings& s) { return s.choice; },
            [this](int i) { writes.push_back("choice=" + std::to_string(i)); });
        binding.lineEdit(
            field, [](const Settings& s) { return s.name; },
            [this](const std::string& n) { writes.push_back("name=" + n); },
            [](const std::string& entry) -> std::optional<std::string> {
                // Holds for an empty entry as well as for one made only of spaces; the returned
                // text is the problem to show, and no value means the entry is accepted.
                if (entry.find_first_not_of(' ') == std::string::npos)
                    return "Enter a name for this schedule.";
                return std::nullopt;
            },
            problem);
        window.show();
        QApplication::setActiveWindow(&window);
        // Focus changes and the commits that hang on them work only in an active window, so the
        // constructor waits for activation before a test sends keys.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

TEST(FormBindingTest, ProgrammaticUpdatesNeverWriteBack)
{
    Pane pane;
    // Each value differs from what the control held, so all four controls really change and would
    // log a write if the binding took that for a user's edit.
    pane.binding.render({true, 120, 2, "Overnight"});
    EXPECT_TRUE(pane.box->isChecked());
    EXPECT_EQ(pane.spin->value(), 120);
    EXPECT_EQ(pane.combo->currentIndex(), 2);
    EXPECT_EQ(pane.field->text(), "Overnight");
    pane.binding.render({false, 30, 0, "Quiet"});
    EXPECT_EQ(pane.field->text(), "Quiet");
    // Passing through the fields after a refresh changes nothing the user typed.
    pane.field->setFocus();
    // Leaving a field is a moment at which typed text is committed, so the rendered values must
    // not look like unsaved typing.
    pane.spin->setFocus();
    pane.elsewhere->setFocus();
    EXPECT_TRUE(pane.writes.empty());
    EXPECT_FALSE(pane.problem->isVisible());
}

TEST(FormBindingTest, EachUserEditCommitsOnce)
{
    struct Case
    {
        const char* name;
        std::function<void(Pane&)> edit;
        std::vector<std::string> writes;
    };
    // Each case starts from the default settings and lists the complete log expected afterwards,
    // so a duplicate write fails as surely as a lost one.
    const Case cases[] = {
        {"click",
         [](Pane& p) { QTest::mouseClick(p.box, Qt::LeftButton, {}, QPoint(6, p.box->height() / 2)); },
         {"enabled=1"}},
        {"combo choice",
         [](Pane& p) {
             p.combo->setFocus();
             QTest::keyClick(p.combo, Qt::Key_Down);
         },
         {"choice=1"}},
        {"typed number commits on Return, not per digit",
         [](Pane& p) {
             p.spin->setFocus();
             // Selecting first makes the digits replace the 30 already there. On the way to 245
             // the box holds 2 and 24, and neither may be written.
             p.spin->selectAll();
             QTest::keyClicks(p.spin, "245");
             QTest::keyClick(p.spin, Qt::Key_Return);
         },
         {"seconds=245"}},
        {"arrow step",
         [](Pane& p) {
             p.spin->setFocus();
             QTest::keyClick(p.spin, Qt::Key_Up);
         },
         {"seconds=31"}},
        {"typed name commits when focus leaves",
         [](Pane& p) {
             p.field->setFocus();
             p.field->selectAll();
             QTest::keyClicks(p.field, "Night");
             p.elsewhere->setFocus();
         },
         {"name=Night"}},
        {"focus leaving an unchanged field writes nothing",
         [](Pane& p) {
             p.field->setFocus();
             p.elsewhere->setFocus();
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new pane for each case keeps focus, text and log from leaking into the next one.
        Pane pane;
        pane.binding.render({});
        c.edit(pane);
        EXPECT_EQ(pane.writes, c.writes);
    }
}

TEST(FormBindingTest, FocusedFieldsAndRefusedEntriesAreKept)
{
    Pane pane;
    pane.binding.render({});
    pane.spin->setFocus();
    pane.spin->selectAll();
    QTest::keyClicks(pane.spin, "9");
    // The model says 45 while the user has typed 9 and not yet committed it; taking the 45 now
    // would lose the digit.
    pane.binding.render({false, 45, 0, "Renamed elsewhere"});
    EXPECT_EQ(pane.spin->text(), "9") << "the box being typed in keeps the user's digits";
    // Moving the focus here ends the edit in the spin box, which is where the one write checked
    // below comes from.
    pane.field->setFocus();
    pane.field->selectAll();
    QTest::keyClicks(pane.field, "Nig");
    pane.binding.render({false, 45, 0, "Renamed elsewhere"});
    EXPECT_EQ(pane.field->text(), "Nig");
    EXPECT_EQ(pane.writes, std::vector<std::string>{"seconds=9"}) << "the spin box committed when focus left";

    // A refused entry stays in its field with the problem beside it, and nothing is written.
    pane.writes.clear();
    pane.field->selectAll();
    QTest::keyClicks(pane.field, "   ");
    QTest::keyClick(pane.field, Qt::Key_Return);
    EXPECT_TRUE(pane.writes.empty());
    EXPECT_TRUE(pane.problem->isVisible());
    EXPECT_EQ(pane.problem->text(), "Enter a name for this schedule.");
    // With the focus gone, only the refusal still protects the field from the render that follows.
    pane.elsewhere->setFocus();
    pane.binding.render({false, 45, 0, "Stored name"});
    EXPECT_EQ(pane.field->text(), "   ") << "a refresh does not wipe what the problem line talks about";

    pane.field->setFocus();
    pane.field->selectAll();
    QTest::keyClicks(pane.field, "Evening");
    QTest::keyClick(pane.field, Qt::Key_Return);
    EXPECT_EQ(pane.writes, std::vector<std::string>{"name=Evening"});
    EXPECT_FALSE(pane.problem->isVisible());
    // The field must lose the focus first, or the render would pass it by as one still in use.
    pane.elsewhere->setFocus();
    pane.binding.render({false, 45, 0, "Evening (2)"});
    EXPECT_EQ(pane.field->text(), "Evening (2)") << "corrected: refreshes reach it again";
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
