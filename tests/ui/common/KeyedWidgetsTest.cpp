/*
 * Checks a helper that keeps one widget per key in a layout while the list behind it changes. Each
 * sync compares the new items with the rows it has: known keys keep their widget, new ones are
 * made, missing ones are deleted, and the layout follows the order of the items.
 */
#include "ui/common/KeyedWidgets.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

struct Row
{
    int id;
    QString text;
};

TEST(KeyedWidgetsTest, CreatesUpdatesInPlaceReordersAndRemoves)
{
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    // Counts calls of the factory, so an unwanted rebuild shows even when the result looks right.
    int made = 0;
    KeyedWidgets<int, QLineEdit> rows(layout, [&](const int& id) {
        ++made;
        auto* edit = new QLineEdit(&host);
        edit->setObjectName(QString::number(id));
        return edit;
    });
    const auto sync = [&](const std::vector<Row>& items) {
        // Updates touch only the placeholder, so any change to a row's text or cursor would mean
        // that the widget was replaced.
        rows.sync(items, [](const Row& row) { return row.id; },
                  [](QLineEdit& edit, const Row& row) { edit.setPlaceholderText(row.text); });
    };
    const auto order = [&] {
        QStringList names;
        for (int i = 0; i < layout->count(); ++i)
            names << layout->itemAt(i)->widget()->objectName();
        return names.join(' ');
    };

    sync({{1, "one"}, {2, "two"}, {3, "three"}});
    QLineEdit* two = rows.find(2);
    two->setText("typed"); // what the user left in a row must survive readings
    two->setCursorPosition(2);

    // The steps run on the same rows, each starting from what the last one left, and made is the
    // running total.
    const struct
    {
        const char* what;
        std::vector<Row> items;
        const char* order;
        int made;
    } steps[] = {
        {"same keys, new texts", {{1, "uno"}, {2, "dos"}, {3, "tres"}}, "1 2 3", 3},
        {"reordered", {{3, "tres"}, {2, "dos"}, {1, "uno"}}, "3 2 1", 3},
        {"one gone, one new", {{3, "tres"}, {4, "cuatro"}, {2, "dos"}}, "3 4 2", 4},
        {"a repeated key keeps its first place", {{2, "dos"}, {3, "tres"}, {2, "again"}}, "2 3", 4},
        {"empty", {}, "", 4},
        {"back", {{2, "dos"}}, "2", 5},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        sync(step.items);
        EXPECT_EQ(order(), step.order);
        EXPECT_EQ(made, step.made);
        EXPECT_EQ(rows.size(), static_cast<std::size_t>(layout->count()));
        // The empty step deletes row 2, so the saved pointer may not be used from there on; the
        // last step makes a new widget, raising the total from 4 to 5.
        if (std::string(step.what) != "empty" && std::string(step.what) != "back") {
            EXPECT_EQ(rows.find(2), two) << "the same widget";
            EXPECT_EQ(two->text(), "typed");
            EXPECT_EQ(two->cursorPosition(), 2);
        }
    }
    EXPECT_EQ(rows.find(2)->placeholderText(), "dos");
    // Searching the host rather than the layout also finds widgets that were taken out of the
    // layout but not deleted.
    EXPECT_EQ(host.findChildren<QLineEdit*>().size(), 1) << "removed rows are deleted";
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
