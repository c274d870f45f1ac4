/*
 * Drives a sheet host with real key presses and window changes. Presenting a sheet makes it the
 * current one until it is accepted or rejected, after which the host deletes it; a second sheet
 * presented meanwhile is refused and deleted at once. While it is up, the sheet keeps its place at
 * the top centre of the content and hides and returns with the window.
 */
#include "ui/common/SheetHost.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "qtsupport/TestPictures.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// A sheet with a name field and three buttons; Apply is the default.
struct SampleSheet
{
    // Made without a parent: the sheet passes to the host with present. These raw pointers dangle
    // once the sheet is deleted, so tests that look at it afterwards hold a QPointer.
    Sheet* sheet = new Sheet;
    QLineEdit* name = new QLineEdit(sheet);
    QPushButton* other = new QPushButton("Reset", sheet);
    QPushButton* cancel = new QPushButton("Cancel", sheet);
    QPushButton* apply = new QPushButton("Apply", sheet);
    int applied = 0;
    int others = 0;

    SampleSheet()
    {
        sheet->setFixedSize(400, 160);
        auto* column = new QVBoxLayout(sheet);
        column->addWidget(name);
        column->addWidget(other);
        column->addWidget(cancel);
        column->addWidget(apply);
        // The handlers capture this, so a SampleSheet must stay where it was built. Using the
        // sheet as context ends the connections when it is deleted.
        QObject::connect(apply, &QPushButton::clicked, sheet, [this] {
            ++applied;
            sheet->accept();
        });
        QObject::connect(other, &QPushButton::clicked, sheet, [this] { ++others; });
        QObject::connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
        sheet->setDefaultButton(apply);
    }
};

struct Host
{
    QWidget window;
    // Parented to the window, which deletes it; the window therefore has to be declared first.
    QWidget* content = new QWidget(&window);
    SheetHost* host = new SheetHost(content);

    Host()
    {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(content);
        window.setGeometry(100, 100, 800, 500);
        window.show();
        // EXPECT and not ASSERT: a fatal assertion returns from the function, which does not
        // compile in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

TEST(SheetHostTest, ReturnTriggersOnlyTheDefaultButton)
{
    struct Case
    {
        const char* name;
        bool applyEnabled;
        // A function, because the table is built before the sheets are; each case picks its widget
        // from its own new sample.
        std::function<QWidget*(SampleSheet&)> focus;
        int applied;
    };
    // In a plain QDialog a focused push button is auto-default and takes Return itself. Here
    // Return on Reset or Cancel must press Apply, and with Apply disabled it must press nothing.
    const Case cases[] = {
        {"from the text field", true, [](SampleSheet& s) { return s.name; }, 1},
        {"from another button", true, [](SampleSheet& s) { return s.other; }, 1},
        {"from Cancel", true, [](SampleSheet& s) { return s.cancel; }, 1},
        {"default disabled: nothing", false, [](SampleSheet& s) { return s.other; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        SampleSheet sample;
        QPointer<Sheet> sheet = sample.sheet;
        ASSERT_TRUE(host.host->present(sample.sheet));
        sample.apply->setEnabled(c.applyEnabled);
        QWidget* focus = c.focus(sample);
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Return);
        EXPECT_EQ(sample.applied, c.applied);
        EXPECT_EQ(sample.others, 0);
        if (c.applied) {
            EXPECT_EQ(host.host->current(), nullptr);
            // Deletion may need a turn of the event loop, so this waits for the QPointer to become
            // null.
            EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); })) << "deleted once closed";
        } else {
            EXPECT_EQ(host.host->current(), sheet.data()) << "still up";
        }
    }
}

TEST(SheetHostTest, EscapeCancelsAndOneSheetAtATime)
{
    Host host;
    SampleSheet first;
    QPointer<Sheet> firstSheet = first.sheet;
    ASSERT_TRUE(host.host->present(first.sheet));
    EXPECT_TRUE(first.sheet->isVisible());
    EXPECT_EQ(first.sheet->windowModality(), Qt::WindowModal);
    // The host was built on content, but the sheet belongs to the top-level window, which is what
    // window modality blocks.
    EXPECT_EQ(first.sheet->parentWidget(), &host.window);

    auto* second = new Sheet;
    QPointer<Sheet> secondSheet = second;
    // After the refusal second points to a deleted sheet; from here on secondSheet is the one to
    // ask.
    EXPECT_FALSE(host.host->present(second));
    EXPECT_TRUE(secondSheet.isNull()) << "the refused sheet is not left behind";
    EXPECT_EQ(host.host->current(), firstSheet.data());

    writePictures(first.sheet, "sheet-sample");

    // Created after the refused present, so the single signal counted below comes from Escape.
    QSignalSpy dismissed(host.host, &SheetHost::dismissed);
    first.name->setFocus();
    QTest::keyClicks(first.name, "draft text");
    QTest::keyClick(first.name, Qt::Key_Escape);
    ASSERT_EQ(dismissed.count(), 1);
    EXPECT_EQ(dismissed.at(0).at(0).toInt(), QDialog::Rejected);
    EXPECT_EQ(first.applied, 0);
    EXPECT_EQ(host.host->current(), nullptr);

    SampleSheet next;
    EXPECT_TRUE(host.host->present(next.sheet)) << "the next sheet may come once the first is gone";
}

TEST(SheetHostTest, SheetFollowsItsWindow)
{
    Host host;
    SampleSheet sample;
    ASSERT_TRUE(host.host->present(sample.sheet));
    // Captures by reference and reads both geometries anew on each call, so qWaitFor can poll it
    // until the sheet has caught up.
    const auto attached = [&] {
        const QRect frame = host.window.geometry();
        const QRect sheet = sample.sheet->geometry();
        return sheet.center().x() == frame.center().x() && sheet.top() == host.content->mapToGlobal(QPoint()).y();
    };
    // The window spans x 100 to 899 and the 400-wide sheet 300 to 699; both centres are 499 in
    // whole pixels.
    EXPECT_TRUE(attached());
    host.window.move(300, 260);
    // Moves and resizes reach the application as events, so the sheet may follow a moment later.
    EXPECT_TRUE(QTest::qWaitFor(attached));
    host.window.resize(1000, 600);
    EXPECT_TRUE(QTest::qWaitFor(attached));

    host.window.hide();
    EXPECT_FALSE(sample.sheet->isVisible());
    host.window.show();
    EXPECT_TRUE(sample.sheet->isVisible()) << "back with its window, still the current sheet";
    EXPECT_EQ(host.host->current(), sample.sheet);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
