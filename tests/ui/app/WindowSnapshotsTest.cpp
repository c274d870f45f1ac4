/*
 * Checks that snapshotWindows saves a picture of a visible widget in nested folders the test names
 * but does not create.
 */
#include "ui/app/WindowSnapshots.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QWidget>

#include "fakes/TempFolder.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(WindowSnapshotsTest, WritesShownWindowsIntoAFolderItMakes)
{
    TempFolder folder;
    const QString target = QString::fromStdString((folder.path() / "pictures" / "today").string());
    QWidget shown;
    shown.resize(120, 80);
    shown.show();
    QWidget hidden;
    // One path back from three entries shows that the widget never shown and the null pointer are
    // skipped.
    const QStringList written = snapshotWindows(target, {&shown, &hidden, nullptr});
    ASSERT_EQ(written.size(), 1) << "hidden and absent windows have no picture";
    EXPECT_EQ(QFileInfo(written.front()).fileName(), "window-0.png");
    EXPECT_TRUE(QFileInfo::exists(written.front()));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
