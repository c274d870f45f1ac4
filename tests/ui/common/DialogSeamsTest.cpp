#include "ui/common/DialogSeams.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(DialogSeamsTest, UrlOpenerOpensOnlyWebAddresses)
{
    const struct
    {
        const char* address;
        bool opened;
    } cases[] = {
        {"https://example.com/support", true},
        {"HTTP://example.com", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"smb://server/share", false},
        {"x-tavelin://open", false},
        {"https://", false},
        {"example.com", false},
        {"", false},
    };
    ScriptedUrlOpener opener;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const std::size_t before = opener.opened.size();
        EXPECT_EQ(opener.open(QUrl(QString::fromUtf8(c.address))), c.opened);
        EXPECT_EQ(opener.opened.size(), before + (c.opened ? 1 : 0)) << "a refused address never reaches the desktop";
    }
}

TEST(DialogSeamsTest, ScriptedPanelsAnswerInOrderAndAPendingConfirmationDiesWithItsWindow)
{
    ScriptedFileDialogs files;
    // Each panel call takes the next entry, whatever its kind: the save gets the path, the open
    // gets the cancellation, and the folder call finds nothing left.
    files.answers = {QString("/tmp/a.json"), std::nullopt};
    EXPECT_EQ(files.saveFile(nullptr, {"Tavelin-config.json", "JSON (*.json)"}), QString("/tmp/a.json"));
    EXPECT_EQ(files.openFile(nullptr, {}), std::nullopt) << "cancelled";
    EXPECT_EQ(files.chooseFolder(nullptr, "Choose", "/tmp"), std::nullopt) << "an empty script cancels";
    ASSERT_EQ(files.calls.size(), 3u);
    EXPECT_EQ(files.calls[0].save.suggestedName, "Tavelin-config.json");
    EXPECT_EQ(files.calls[2].folderStart, "/tmp");

    ScriptedConfirm confirm;
    int answers = 0;
    auto* window = new QWidget;
    confirm.ask(window, {"Reset?", "Everything goes.", "Reset", "Cancel", true}, [&](bool) { ++answers; });
    EXPECT_TRUE(confirm.pending());
    delete window;
    // The callback belongs to the deleted window, so resolving now must not run it; answers would
    // become 1 if it did.
    confirm.resolve(true);
    EXPECT_EQ(answers, 0);
    confirm.answer = false;
    bool said = true;
    confirm.ask(nullptr, {}, [&](bool confirmed) { said = confirmed; });
    EXPECT_FALSE(said) << "a scripted answer comes at once";
    EXPECT_EQ(confirm.requests.size(), 2u);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
