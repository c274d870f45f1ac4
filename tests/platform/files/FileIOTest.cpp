/*
 * Checks atomic file replacement, sending over a socket and reading with a size limit, mostly
 * through their edge cases. The write tests compare the folder's full listing afterwards, so a
 * leftover temporary file shows up as an extra name. Results carry either a value or an error with
 * a status and a message, and the tests assert which before looking inside.
 */
#include "platform/files/FileIO.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "fakes/TempFolder.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

namespace fs = std::filesystem;

// Sorted because a folder is listed in no particular order. Names starting with a dot are
// included, so hidden temporary files are seen too.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps the permission, set-ID and sticky bits and drops the file type. If stat fails, the
// expectation is recorded and the zeroed struct gives mode 0.
mode_t modeOf(const fs::path& file)
{
    struct stat info
    {
    };
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
    return info.st_mode & 07777;
}

TEST(FileIOTest, AtomicWriteReplacesContentsAndLeavesNoTemporaryFile)
{
    TempFolder folder;
    const auto file = folder / "settings.json";

    ASSERT_TRUE(writeFileAtomically(file, "first"));
    EXPECT_EQ(modeOf(file), 0600u) << "a new file is private";
    ::chmod(file.c_str(), 0644);

    // The length is spelled out, 6 + 1 + 10 = 17, because a string built from the bare literal
    // would end at the NUL.
    const std::string binary("second\0with a NUL", 17);
    ASSERT_TRUE(writeFileAtomically(file, binary));
    EXPECT_EQ(TempFolder::read(file), binary);
    EXPECT_EQ(modeOf(file), 0644u) << "a replaced file keeps its owner's permissions";
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"settings.json"});
}

TEST(FileIOTest, AtomicWriteReplacesASymbolicLinkInsteadOfWritingThroughIt)
{
    TempFolder folder;
    const auto target = folder.write("target", "untouched");
    const auto link = folder / "link";
    fs::create_symlink(target, link);

    // The new file takes over the link's own name, so the link disappears and its target keeps its
    // contents.
    ASSERT_TRUE(writeFileAtomically(link, "new"));
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(TempFolder::read(link), "new");
    EXPECT_EQ(TempFolder::read(target), "untouched");
}

TEST(FileIOTest, AtomicWriteFailsWithoutTouchingAnythingWhenItCannotComplete)
{
    TempFolder folder;
    const auto missing = writeFileAtomically(folder / "no-such-folder" / "file", "x");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().status, FileStatus::notFound);
    EXPECT_NE(missing.error().message.find("no-such-folder"), std::string::npos);

    // The rename cannot replace a folder: the temporary file must not be left behind.
    fs::create_directory(folder / "occupied");
    // Lets the test see that the folder's contents survive the failed write, not just its name.
    folder.write("occupied/inside", "kept");
    const auto blocked = writeFileAtomically(folder / "occupied", "x");
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().status, FileStatus::writeFailed);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"occupied"});
    EXPECT_EQ(TempFolder::read(folder / "occupied" / "inside"), "kept");
}

TEST(FileIOTest, SendAllDeliversEveryByteAndAGonePeerIsAnError)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const std::string payload(1 << 20, 'x'); // beyond the socket buffer: the sends come back short
    std::string received;
    // Must run alongside the sending: with nobody reading, sendAll would wait forever once the
    // socket buffer is full.
    std::thread reader([&] {
        char buffer[65536];
        ssize_t count = 0;
        while ((count = ::read(pair[1], buffer, sizeof buffer)) > 0)
            received.append(buffer, static_cast<std::size_t>(count));
    });
    EXPECT_TRUE(sendAll(pair[0], payload));
    ::shutdown(pair[0], SHUT_WR);
    // The loop ends only at end of file, which the shutdown just before provides. After the join,
    // received can be read without a race.
    reader.join();
    EXPECT_EQ(received.size(), payload.size());
    ::close(pair[1]);
    EXPECT_FALSE(sendAll(pair[0], "after the peer left")) << "an error, not a SIGPIPE that ends the process";
    // Checked before the close below, which could overwrite errno.
    EXPECT_EQ(errno, EPIPE);
    ::close(pair[0]);
}

TEST(FileIOTest, AtomicWriteInPiecesLandsWholeOrNotAtAll)
{
    TempFolder folder;
    const auto file = folder.write("history.json", "old");
    // The callback hands over the contents piece by piece and returns whether they are complete.
    // The && stops at the first piece that fails, and an empty piece adds nothing.
    ASSERT_TRUE(writeFileAtomically(file, [](const std::function<bool(std::string_view)>& write) {
        return write("{\"a\":") && write("") && write("1}");
    }));
    EXPECT_EQ(TempFolder::read(file), "{\"a\":1}");

    // Contents that turn out not to be whole replace nothing, though pieces were written.
    const auto abandoned = writeFileAtomically(file, [](const std::function<bool(std::string_view)>& write) {
        (void)write("{\"b\":");
        // Returning false abandons the write although the piece before it was accepted.
        return false;
    });
    ASSERT_FALSE(abandoned);
    EXPECT_EQ(abandoned.error().status, FileStatus::writeFailed);
    EXPECT_EQ(TempFolder::read(file), "{\"a\":1}");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"history.json"});
}

TEST(FileIOTest, BoundedReadAcceptsUpToTheBoundAndRefusesMore)
{
    TempFolder folder;
    const auto file = folder.write("ten", "0123456789");

    // The bound is inclusive: ten bytes fit a bound of 10 and are one too many for 9.
    const auto exact = readFileBounded(file, 10);
    ASSERT_TRUE(exact);
    EXPECT_EQ(*exact, "0123456789");

    const auto over = readFileBounded(file, 9);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().status, FileStatus::tooLarge);

    // A bound of 0 still accepts an empty file.
    const auto empty = readFileBounded(folder.write("empty", ""), 0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, "");
}

TEST(FileIOTest, BoundedReadRefusesAHugeFileWithoutReadingIt)
{
    TempFolder folder;
    const auto file = folder / "huge";
    const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{1} << 40), 0) << "a sparse terabyte: reading it would never finish";
    ::close(fd);

    // The size alone, 2^40 bytes against a bound of 2^20, has to be enough for the refusal.
    const auto result = readFileBounded(file, 1 << 20);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().status, FileStatus::tooLarge);
}

TEST(FileIOTest, BoundedReadHonoursTheBoundWhenTheReportedSizeIsWrong)
{
    // Files under /proc report size 0; the bound must hold while reading, not only at stat.
    const auto small = readFileBounded("/proc/self/status", 16);
    // Going by the reported size of 0 this file would fit; the refusal can only come from counting
    // the bytes read.
    ASSERT_FALSE(small);
    EXPECT_EQ(small.error().status, FileStatus::tooLarge);

    const auto whole = readFileBounded("/proc/self/status", 1 << 20);
    ASSERT_TRUE(whole);
    EXPECT_NE(whole->find("Name:"), std::string::npos);
}

TEST(FileIOTest, BoundedReadRefusesWhatIsNotARegularFile)
{
    TempFolder folder;
    const auto fifo = folder / "fifo";
    // No writer ever opens this pipe, so an ordinary blocking open for reading would hang the
    // test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    struct Case
    {
        fs::path path;
        FileStatus status;
    };
    const Case cases[] = {
        {folder / "missing", FileStatus::notFound},
        {folder.path(), FileStatus::notRegularFile},
        {fifo, FileStatus::notRegularFile}, // must not block waiting for a writer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        const auto result = readFileBounded(c.path, 1024);
        // Stops the test here because error() may only be asked of a failed result.
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().status, c.status);
        EXPECT_FALSE(result.error().message.empty());
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
