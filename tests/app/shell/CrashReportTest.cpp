/*
 * Checks how crash report text becomes a CrashReport and how report files are chosen from folders.
 * The builders at the top make a JSON header line and a JSON body, which the tests alter one piece
 * at a time before passing them to parse; the result is judged by its fields and by the summary,
 * read back as JSON. The fixture further down writes the same text into temporary folders with set
 * modification times, since find picks and orders files by those times. Path masking, the search
 * for the end of an object and the list of folders are tested directly with literal input.
 */
#include "app/shell/CrashReport.h"

#include "fakes/TempFolder.h"
#include "platform/json/JsonCodec.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using json::Json;

// The same instant as the header's timestamp, 2027-01-15 08:00:00 UTC.
const WallTime reportDate = wallTimeFromEpochSeconds(1'800'000'000);

std::string reportText(const Json& header, const Json& body)
{
    // The header is dumped without indentation because the first newline ends it. The body spans
    // many lines, and the unclosed brace after it would break the parse if reading went on past
    // the end of the body object.
    return header.dump() + "\n" + body.dump(2) + "\ntrailing text that is ignored {";
}

Json header(const std::string& name = "Corvane")
{
    return {{"name", name},
            {"bundleID", "com.pellam.corvane"},
            {"app_version", "1.2.0"},
            {"build_version", "120"},
            {"os_version", "Debian GNU/Linux 12 (6.1.0)"},
            {"timestamp", "2027-01-15 08:00:00.00 +0000"},
            {"slice_uuid", "5B2D6C3A"}};
}

Json frame(int image, int offset)
{
    // "extra" is a key the summary must drop; the exact comparison of a frame in the first test
    // fails if it gets through.
    return {{"imageIndex", image}, {"imageOffset", offset}, {"symbol", "f"}, {"symbolLocation", 4}, {"extra", 1}};
}

Json framesOf(std::size_t count, int image)
{
    Json frames = Json::array();
    for (std::size_t i = 0; i < count; ++i)
        frames.push_back(frame(image, static_cast<int>(i)));
    return frames;
}

Json body()
{
    // Five images have indexes 0 to 4, while the thread's frames name 4, 2 and 9. That gives one
    // order to be corrected and one index out of range. The "path" of an image and the "id" of the
    // thread are there to be left out of the summary.
    Json images = Json::array();
    for (int i = 0; i < 5; ++i)
        images.push_back({{"name", "lib" + std::to_string(i)},
                          {"uuid", "U" + std::to_string(i)},
                          {"base", 4096 * i},
                          {"size", 100},
                          {"arch", "x86_64"},
                          {"path", "/home/bob/lib"}});
    return {{"modelCode", "Mac15,3"},
            {"exception", {{"type", "SIGSEGV"}}},
            {"termination", {{"code", 11}}},
            {"faultingThread", 0},
            {"threads", Json::array({{{"frames", Json::array({frame(4, 1), frame(2, 2), frame(9, 3)})},
                                      {"triggered", true},
                                      {"queue", "main"},
                                      {"id", 77}}})},
            {"usedImages", images}};
}

std::optional<CrashReport> parse(const std::string& text, std::optional<std::string> bundle = "com.pellam.corvane")
{
    // The file name becomes the report's id and reportDate its date; neither is taken from the
    // text. Passing std::nullopt as the bundle turns off the comparison of bundle IDs.
    return CrashReport::parse(text, "Corvane-1.ips", reportDate, bundle, "/home/bob");
}

Json summaryOf(const CrashReport& report)
{
    auto parsed = json::parse(report.summary);
    // EXPECT is used because the ASSERT macros return without a value and so can't stand in a
    // function that returns one. On a failure the caller gets a null Json.
    EXPECT_TRUE(parsed.has_value()) << report.summary;
    return parsed ? *parsed : Json();
}

TEST(CrashReportTest, ParseKeepsTheFieldsAndASmallSummary)
{
    const auto report = parse(reportText(header(), body()));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->process, "Corvane");
    EXPECT_EQ(report->appVersion, "1.2.0");
    EXPECT_EQ(report->appBuild, "120");
    EXPECT_EQ(report->osVersion, "Debian GNU/Linux 12 (6.1.0)");
    EXPECT_EQ(report->model, "Mac15,3");
    EXPECT_EQ(report->date, reportDate);
    EXPECT_EQ(report->id, "Corvane-1.ips");

    const Json summary = summaryOf(*report);
    EXPECT_EQ(summary["sliceUUID"], "5B2D6C3A");
    EXPECT_EQ(summary["exception"]["type"], "SIGSEGV");
    // The body has neither of these keys, and the summary leaves them out instead of adding empty
    // values.
    EXPECT_FALSE(summary.contains("asi"));
    EXPECT_FALSE(summary.contains("lastExceptionBacktrace"));
    const Json& thread = summary["threads"][0];
    EXPECT_EQ(thread["triggered"], true);
    EXPECT_EQ(thread["queue"], "main");
    EXPECT_FALSE(thread.contains("id"));
    EXPECT_EQ(thread["frames"][0], Json({{"imageIndex", 4}, {"imageOffset", 1}, {"symbol", "f"}, {"symbolLocation", 4}}));
    // Images come in index order, only those the frames name, and never out of range.
    ASSERT_EQ(summary["images"].size(), 2u);
    // The comparison covers the whole object, so it also proves that "path" is gone and that
    // "index" was added. The index is the position in usedImages: image 2 has base 4096 * 2 =
    // 8192.
    EXPECT_EQ(summary["images"][0],
              Json({{"index", 2}, {"name", "lib2"}, {"uuid", "U2"}, {"base", 8192}, {"size", 100}, {"arch", "x86_64"}}));
    EXPECT_EQ(summary["images"][1]["index"], 4);
    // Written sorted and pretty, with every slash escaped.
    EXPECT_NE(report->summary.find("\n  \"appBuild\""), std::string::npos);
    EXPECT_LT(report->summary.find("\"appBuild\""), report->summary.find("\"appVersion\""));
    EXPECT_NE(report->summary.find("Debian GNU\\/Linux"), std::string::npos);
}

TEST(CrashReportTest, MissingHeaderFieldsReadAsUnknown)
{
    // With no "name" in the header, "app_name" identifies the process. The missing bundle ID is no
    // obstacle, although a bundle is expected. Missing version and model fields become "unknown",
    // a missing timestamp becomes an empty string, and threads and images become empty arrays.
    const auto report = parse(reportText({{"app_name", "Corvane"}}, Json::object()));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->appVersion, "unknown");
    EXPECT_EQ(report->model, "unknown");
    const Json summary = summaryOf(*report);
    EXPECT_EQ(summary["timestamp"], "");
    EXPECT_EQ(summary["threads"], Json::array());
    EXPECT_EQ(summary["images"], Json::array());
}

TEST(CrashReportTest, KeepsMoreFramesOfTheCrashedThread)
{
    Json b = body();
    // The faulting thread is chosen by its index here, as no thread carries "triggered". Of 200
    // frames each, thread 1 keeps 128 and its neighbours 32; the exception backtrace gets the
    // larger limit too.
    b["faultingThread"] = 1;
    b["threads"] = Json::array({{{"frames", framesOf(200, 0)}},
                                {{"frames", framesOf(200, 0)}},
                                {{"frames", framesOf(200, 0)}}});
    b["lastExceptionBacktrace"] = framesOf(200, 1);
    Json summary = summaryOf(*parse(reportText(header(), b)));
    EXPECT_EQ(summary["threads"][0]["frames"].size(), 32u);
    EXPECT_EQ(summary["threads"][1]["frames"].size(), 128u);
    EXPECT_EQ(summary["threads"][2]["frames"].size(), 32u);
    EXPECT_EQ(summary["lastExceptionBacktrace"].size(), 128u);

    // An index given as a string matches no thread, so thread 1 falls back to 32 frames. A
    // backtrace of the wrong type gives an empty array, unlike a missing one, whose key is left
    // out.
    b["faultingThread"] = "1";
    b["lastExceptionBacktrace"] = "not frames";
    summary = summaryOf(*parse(reportText(header(), b)));
    EXPECT_EQ(summary["threads"][1]["frames"].size(), 32u);
    EXPECT_EQ(summary["lastExceptionBacktrace"], Json::array());
}

TEST(CrashReportTest, RefusesTextThatIsNotAReportOfThisSystem)
{
    Json otherApp = header();
    otherApp["bundleID"] = "org.example.other";
    Json helperOtherBundle = header("CorvaneHelper");
    helperOtherBundle["bundleID"] = "org.example.other";
    Json noBundle = header();
    noBundle.erase("bundleID");
    const std::string good = body().dump();

    // A different bundle ID rules out a report named Corvane, but not one named CorvaneHelper, and
    // a header without a bundle ID passes. The name must match in full: Corvane2 is refused even
    // with the right bundle ID.
    EXPECT_FALSE(parse(reportText(otherApp, body())));
    EXPECT_TRUE(parse(reportText(otherApp, body()), std::nullopt));
    EXPECT_TRUE(parse(reportText(helperOtherBundle, body())));
    EXPECT_TRUE(parse(reportText(noBundle, body())));
    EXPECT_FALSE(parse(reportText(header("Corvane2"), body())));
    // The remaining cases break the layout: no body at all, a header that isn't JSON, a header
    // that isn't an object, a body without its last brace, and a body wrapped in an array.
    EXPECT_FALSE(parse(header().dump()));
    EXPECT_FALSE(parse("not json\n" + good));
    EXPECT_FALSE(parse("[1]\n" + good));
    EXPECT_FALSE(parse(header().dump() + "\n" + good.substr(0, good.size() - 1)));
    EXPECT_FALSE(parse(header().dump() + "\n[" + good + "]"));
}

TEST(CrashReportTest, ObjectEndSkipsBracesInsideStrings)
{
    const struct
    {
        const char* bytes;
        // Offset just past the closing brace, counted from the start of the text with leading
        // spaces included: two spaces and a 13-byte object give 15. In the fourth row an escaped
        // quote keeps the string open over the brace; in the fifth an escaped backslash lets the
        // next quote close it. Text whose first character is a closing brace has no end, even if
        // whole objects follow.
        std::optional<std::size_t> end;
    } cases[] = {
        {"{}", 2},
        {"  {\"a\":{\"b\":1}} tail", 15},
        {"{\"a\":\"}\"}x", 9},
        {R"({"a":"\"}"}x)", 11},
        {R"({"a":"\\"}x)", 10},
        {"}{}{}", std::nullopt},
        {"{\"a\":1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(CrashReport::objectEnd(c.bytes), c.end);
    }
}

TEST(CrashReportTest, MasksHomeFoldersOnlyAtTheEndOfTheirName)
{
    // The user's own home becomes "~" and the name in other home folders becomes USER, with plain
    // or JSON-escaped slashes. "/Users/bobby" must not turn into "~by", so a match counts when the
    // name ends there. A home of "/" or an empty one is not replaced by "~", and a prefix with no
    // name after it stays as it is.
    const struct
    {
        const char* home;
        const char* text;
        const char* masked;
    } cases[] = {
        {"/Users/bob", "/Users/bob/Library and /Users/alice/x", "~/Library and /Users/USER/x"},
        {"/Users/bob", "/Users/bobby/x", "/Users/USER/x"},
        {"/Users/bob", R"("\/Users\/bob\/a" "\/Users\/bobby\/b" "\/Users\/bob")", R"("~\/a" "\/Users\/USER\/b" "~")"},
        {"/home/bob", R"(/home/bob/a /home/eve/b "\/home\/bobby\/c" \/home\/bob\/d)",
         R"(~/a /home/USER/b "\/home\/USER\/c" ~\/d)"},
        {"/", "/Users/bob/a", "/Users/USER/a"},
        {"", "/home/bob", "/home/USER"},
        {"/home/bob", "/Users/ and /home/\"", "/Users/ and /home/\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CrashReport::maskPaths(c.text, c.home), c.masked);
    }
}

TEST(CrashReportTest, DropsAReportWhoseSummaryIsOverTheBound)
{
    // Find the padding that makes the summary exactly 100000 bytes, then one byte more.
    Json b = Json::object();
    b["vmRegionInfo"] = "";
    // Measured with the key present but empty, so the key's own bytes are already counted. Each
    // 'x' needs no escaping and adds one byte, which makes the padding of maxSummaryBytes - base
    // land exactly on the bound.
    const std::size_t base = parse(reportText(header(), b))->summary.size();
    b["vmRegionInfo"] = std::string(CrashReport::maxSummaryBytes - base, 'x');
    const auto exact = parse(reportText(header(), b));
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->summary.size(), CrashReport::maxSummaryBytes);
    b["vmRegionInfo"] = std::string(CrashReport::maxSummaryBytes - base + 1, 'x');
    EXPECT_FALSE(parse(reportText(header(), b)));
}

class CrashReportFindTest : public ::testing::Test
{
protected:
    // `folder` is "user" or "system".
    void write(const std::string& folder, const std::string& name, double epochSeconds)
    {
        // The header's process name follows the file name, so a helper file holds a report that
        // names the helper.
        const auto process = name.rfind("CorvaneHelper", 0) == 0 ? "CorvaneHelper" : "Corvane";
        setModified(m_temp.write(folder + "/" + name, reportText(header(process), body())), epochSeconds);
    }
    static void setModified(const std::filesystem::path& file, double epochSeconds)
    {
        // Sets access and modification time alike, in whole seconds, so that tests can compare and
        // tie dates exactly.
        const timespec times[2] = {{static_cast<time_t>(epochSeconds), 0}, {static_cast<time_t>(epochSeconds), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    }
    std::vector<CrashReport> find(double sinceEpoch, std::size_t limit = 5)
    {
        // The order of the two folders matters: it decides which report comes first when
        // modification times are equal.
        return CrashReport::find(wallTimeFromEpochSeconds(sinceEpoch), {user(), system()}, "com.pellam.corvane",
                                 "/home/bob", limit);
    }
    std::filesystem::path user() const { return m_temp / "user"; }
    std::filesystem::path system() const { return m_temp / "system"; }
    static std::vector<std::string> ids(const std::vector<CrashReport>& reports)
    {
        std::vector<std::string> result;
        for (const auto& report : reports)
            result.push_back(report.id);
        return result;
    }

    // googletest builds a new fixture object for each test, so each starts with its own folder and
    // no files from another.
    TempFolder m_temp;
};

TEST_F(CrashReportFindTest, TakesOnlyReportFilesOfThisSystem)
{
    // Accepted names start with "Corvane-" or "CorvaneHelper-" and end in ".ips"; nothing is
    // needed between the two. The second list misses on the dash, on letter case or on the ending,
    // though its contents are valid reports.
    for (const char* name : {"Corvane-2027-01-01-101010.ips", "CorvaneHelper-x.ips", "Corvane-.ips"})
        write("user", name, 1000);
    for (const char* name : {"Corvane.ips", "Corvane-a.IPS", "Other-a.ips", "Corvane-a.ips.bak", "corvane-a.ips"})
        write("user", name, 1000);
    std::filesystem::create_directories(user() / "Corvane-folder.ips");
    // All files share one modification time, so find's order says nothing here and the ids are
    // sorted before comparing.
    auto found = ids(find(0));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string> {"Corvane-.ips", "Corvane-2027-01-01-101010.ips", "CorvaneHelper-x.ips"}));
}

TEST_F(CrashReportFindTest, ReturnsTheNewestAfterTheDateInFolderOrder)
{
    // The system report is written first, yet the user report of the same time must come first, as
    // its folder is listed first. The bound is exclusive: with 1000 as the start, a file dated
    // 1000 is left out and one dated 1001 is kept.
    write("system", "Corvane-sys.ips", 2000);
    write("user", "Corvane-user.ips", 2000);
    write("user", "Corvane-at-since.ips", 1000);
    write("user", "Corvane-second-later.ips", 1001);
    EXPECT_EQ(ids(find(1000)),
              (std::vector<std::string> {"Corvane-user.ips", "Corvane-sys.ips", "Corvane-second-later.ips"}));

    // Seven files are dated 3000 to 3006 and the limit is 5, so numbers 6 down to 2 remain. A
    // limit of 0 gives an empty list.
    for (int i = 0; i < 7; ++i)
        write("user", "CorvaneHelper-" + std::to_string(i) + ".ips", 3000 + i);
    EXPECT_EQ(ids(find(2500)), (std::vector<std::string> {"CorvaneHelper-6.ips", "CorvaneHelper-5.ips",
                                                           "CorvaneHelper-4.ips", "CorvaneHelper-3.ips",
                                                           "CorvaneHelper-2.ips"}));
    EXPECT_TRUE(find(2500, 0).empty());
}

TEST_F(CrashReportFindTest, SkipsUnreadableInvalidAndOversizedFiles)
{
    write("user", "Corvane-good.ips", 2000);
    // The header is valid, so the refusal must come from the body, where the byte 0xff can't occur
    // in UTF-8. This and the files below share the good report's date, which leaves their content
    // or size as the reason for skipping them.
    const auto invalid = m_temp.write("user/Corvane-invalid.ips", header().dump() + "\n{\"a\":\"\xff\"}");
    setModified(invalid, 2000);
    const auto broken = m_temp.write("user/Corvane-broken.ips", "garbage");
    setModified(broken, 2000);
    // Large but otherwise a valid report: refused before it is read.
    const auto large = m_temp.write("user/Corvane-large.ips", reportText(header(), body())
                                                                  + std::string(CrashReport::maxFileBytes, ' '));
    setModified(large, 2000);
    EXPECT_EQ(ids(find(0)), (std::vector<std::string> {"Corvane-good.ips"}));
    // A folder that doesn't exist gives an empty result, not an exception.
    EXPECT_TRUE(CrashReport::find(reportDate, {m_temp / "missing"}, std::nullopt, "", 5).empty());
}

TEST(CrashReportDirectoriesTest, UserStateFolderThenTheHelpersFolder)
{
    using Paths = std::vector<std::filesystem::path>;
    const std::filesystem::path helper = "/var/lib/com.pellam.corvane.helper/DiagnosticReports";
    // The second argument replaces ".local/state" under the home folder, but only if it is an
    // absolute path; a relative one is ignored. With an empty home and no state folder, the
    // helper's folder is all that remains.
    EXPECT_EQ(CrashReport::directories("/home/bob", std::nullopt),
              (Paths {"/home/bob/.local/state/com.pellam.corvane/DiagnosticReports", helper}));
    EXPECT_EQ(CrashReport::directories("/home/bob", "/state"),
              (Paths {"/state/com.pellam.corvane/DiagnosticReports", helper}));
    EXPECT_EQ(CrashReport::directories("/home/bob", "relative"),
              (Paths {"/home/bob/.local/state/com.pellam.corvane/DiagnosticReports", helper}));
    EXPECT_EQ(CrashReport::directories("", std::nullopt), (Paths {helper}));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
