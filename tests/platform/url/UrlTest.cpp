#include "platform/url/Url.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(UrlTest, SplitsEveryComponent)
{
    const auto url = Url::parse("https://ann:secret@example.com:8443/a/b%20c?q=1&r=/x?#frag:@/");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->text, "https://ann:secret@example.com:8443/a/b%20c?q=1&r=/x?#frag:@/");
    EXPECT_EQ(url->scheme, "https");
    EXPECT_EQ(url->user, "ann");
    EXPECT_EQ(url->password, "secret");
    EXPECT_EQ(url->host, "example.com");
    EXPECT_EQ(url->port, 8443);
    EXPECT_EQ(url->path, "/a/b%20c");
    EXPECT_EQ(url->query, "q=1&r=/x?");
    EXPECT_EQ(url->fragment, "frag:@/");
}

TEST(UrlTest, ReadsEdgeFormsOfTheAuthority)
{
    struct Case
    {
        const char* text;
        std::optional<std::string> user;
        std::optional<std::string> password;
        std::optional<std::string> host;
        std::optional<std::uint16_t> port;
        std::string path;
    };
    const Case cases[] = {
        {"https://example.com", std::nullopt, std::nullopt, "example.com", std::nullopt, ""},
        {"https://@example.com/", "", std::nullopt, "example.com", std::nullopt, "/"},
        {"https://ann:@example.com", "ann", "", "example.com", std::nullopt, ""},
        {"https://example.com:/p", std::nullopt, std::nullopt, "example.com", std::nullopt, "/p"},
        {"https://[::1]:65535/", std::nullopt, std::nullopt, "[::1]", 65535, "/"},
        {"https:///path", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "/path"},
        {"https:example.com", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "example.com"},
        {"mailto:ann@example.com", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "ann@example.com"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = Url::parse(c.text);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->user, c.user);
        EXPECT_EQ(url->password, c.password);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->path, c.path);
    }
}

TEST(UrlTest, RefusesWhatTheSyntaxDoesNot)
{
    const char* rejected[] = {
        "",
        "example.com/path",     // no scheme
        ":x",                   // empty scheme
        "1https://example.com", // scheme must start with a letter
        "ht tps://example.com",
        "https://exa mple.com", // spaces anywhere
        "https://example.com/a b",
        "https://example.com/\n",
        "https://exämple.com",     // non-ASCII must be escaped
        "https://example.com/%zz", // incomplete escapes
        "https://example.com/%2",
        "https://a@b@example.com",    // two "@"
        "https://example.com:port/",  // port not numeric
        "https://example.com:65536/", // port out of range
        "https://example.com:-1/",
        "https://example.com:1:2/",
        "https://[::1/",          // unclosed literal
        "https://[example.com]/", // not an address literal
        "https://[::1]x/",
        "https://exa[mple.com/",
        "https://example.com/#a#b", // two fragments
        "https://example.com/[x]",
        "https://example.com/?q=\"",
    };
    for (const char* text : rejected) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Url::parse(text), std::nullopt);
    }
}

TEST(UrlTest, PathSuffixGoesBeforeQueryAndFragment)
{
    const std::pair<const char*, const char*> cases[] = {
        {"https://example.com/feed.json", "https://example.com/feed.json.sig"},
        {"https://example.com/feed.json?channel=beta#top", "https://example.com/feed.json.sig?channel=beta#top"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const auto url = Url::parse(text);
        ASSERT_TRUE(url);
        const auto suffixed = url->withPathSuffix(".sig");
        ASSERT_TRUE(suffixed);
        EXPECT_EQ(suffixed->text, expected);
    }
    EXPECT_EQ(Url::parse("https://example.com/a")->withPathSuffix(" b"), std::nullopt);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
