/*
 * Tests the web-search client in three steps: building the request, performWebSearch against the
 * fake server, and formatting a parsed reply. performWebSearch sends only when a key is given, and
 * returns void on a status other than 200, a body that is not a JSON object, or no listening
 * service. formatStyleResearch and formatPresetResearch turn a reply into text, and both give an
 * empty string for void.
 */
#include "ai/FakeProviderServer.h"
#include "ai/WebSearch.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::FakeProviderServer;
namespace replies = testing_support::provider_replies;

//------------------------------------------------------------------------------
TEST (WebSearchRequest, BodyIsOneLineWithTheQueryEscapedAndNoKey)
{
    // The body is one line with its keys in fixed order and its numbers bare, and the quote and
    // backslash in the query are escaped.
    EXPECT_EQ (
        ai::buildWebSearchBody ("Velmora \"Tide\" \\ dub", 3),
        R"({"query": "Velmora \"Tide\" \\ dub","search_depth": "basic","include_answer": true,"max_results": 3})");

    // The third argument is the user's base address; an empty one falls back to the default
    // service URL checked below.
    const auto request = ai::makeWebSearchRequest (ai::styleSearchQuery ("Velmora"), "tvly-user-key", "");
    EXPECT_EQ (request.method, "POST");
    EXPECT_EQ (request.url, "https://api.tavily.com/search");
    EXPECT_EQ (request.headers, "Authorization: Bearer tvly-user-key\r\nContent-Type: application/json");
    EXPECT_FALSE (request.body.contains ("tvly-user-key"));
    EXPECT_FALSE (request.body.contains ("api_key"));
    // styleSearchQuery keeps the name and adds fixed words after it.
    EXPECT_EQ (juce::JSON::parse (request.body)["query"].toString(),
               "Velmora music style characteristics tempo rhythm melody production");

    // The user's address wins; a trailing slash does not double the path's.
    EXPECT_EQ (ai::makeWebSearchRequest ({ "q", 5, 15000 }, "k", " https://search.example.net/ ").url,
               "https://search.example.net/search");

    // A line break in a pasted key cannot start a header of its own.
    EXPECT_EQ (ai::makeWebSearchRequest ({ "q", 5, 15000 }, "k1\r\nX-Evil: 1", "").headers,
               "Authorization: Bearer k1X-Evil: 1\r\nContent-Type: application/json");
}

TEST (WebSearchRequest, CallersSettings)
{
    // The two callers differ: style research asks for 3 results with a 10000 ms timeout, and
    // preset research asks for 5 with 15000 ms.
    const auto style = ai::styleSearchQuery ("Velmora");
    EXPECT_EQ (style.maxResults, 3);
    EXPECT_EQ (style.connectionTimeoutMs, 10000);

    const auto preset = ai::presetSearchQuery ("Diva", "Lo-Fi / Chill");
    EXPECT_EQ (preset.query, "Diva best presets for Lo-Fi / Chill music production");
    EXPECT_EQ (preset.maxResults, 5);
    EXPECT_EQ (preset.connectionTimeoutMs, 15000);
}

//------------------------------------------------------------------------------
class WebSearchAgainstFakeService : public ::testing::Test
{
protected:
    juce::var search (const juce::String& key = "tvly-user-key")
    {
        // 3 results and a 5000 ms timeout, with the fake server's base URL as the service address.
        return ai::performWebSearch ("Velmora music style", 3, 5000, key, server.baseUrl());
    }

    FakeProviderServer server;
};

TEST_F (WebSearchAgainstFakeService, PostsToSearchWithTheKeyInTheAuthorisationHeader)
{
    server.replyWith ({ 200, replies::webSearchAnswer ("Velmora music style", "Warm pads.", { { "T", "C" } }) });

    const auto response = search();

    // The request is waited for before lastRequest is read, so the check does not depend on
    // timing.
    ASSERT_TRUE (server.waitForRequests (1));
    const auto received = server.lastRequest();
    EXPECT_EQ (received.method, "POST");
    EXPECT_EQ (received.target, "/search");
    EXPECT_EQ (received.header ("authorization"), "Bearer tvly-user-key");
    EXPECT_EQ (received.header ("content-type"), "application/json");
    // The body sent is exactly what buildWebSearchBody gives for the same query and count.
    EXPECT_EQ (received.body, ai::buildWebSearchBody ("Velmora music style", 3).toStdString());

    ASSERT_TRUE (response.isObject());
    EXPECT_EQ (response["answer"].toString(), "Warm pads.");
}

TEST_F (WebSearchAgainstFakeService, WithoutAKeyNothingIsSent)
{
    // An empty or all-space key gives void before any connection, which the server's empty request
    // list confirms.
    EXPECT_TRUE (search ("").isVoid());
    EXPECT_TRUE (search ("   ").isVoid());
    EXPECT_TRUE (server.requests().empty());
}

struct FailedSearchCase
{
    const char* name;
    int status;
    std::string body;
};

void PrintTo (const FailedSearchCase& c, std::ostream* os)
{
    *os << c.name;
}

class FailedSearch : public WebSearchAgainstFakeService, public ::testing::WithParamInterface<FailedSearchCase>
{};

TEST_P (FailedSearch, YieldsNothing)
{
    // Each case fails a different way: 201 with a valid body, an error status, a JSON array, or a
    // body that is not JSON. All of them give void, and void formats to empty text in both
    // formatters.
    server.replyWith ({ GetParam().status, GetParam().body });
    const auto response = search();
    EXPECT_TRUE (response.isVoid());
    EXPECT_EQ (ai::formatStyleResearch ("Velmora", response), "");
    EXPECT_EQ (ai::formatPresetResearch (response), "");
}

INSTANTIATE_TEST_SUITE_P (
    Replies, FailedSearch,
    ::testing::Values (FailedSearchCase { "Created", 201, replies::webSearchAnswer ("q", "a", {}) },
                       FailedSearchCase { "NotFound", 404, replies::webSearchError ("Not found") },
                       FailedSearchCase { "Unauthorised", 401,
                                          replies::webSearchError ("Unauthorized: missing or invalid API key.") },
                       FailedSearchCase { "ArrayBody", 200, "[{\"answer\":\"a\"}]" },
                       FailedSearchCase { "NotJson", 200, "<html>busy</html>" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (WebSearchAgainstFakeService, NoServiceListeningYieldsNothing)
{
    // With the server stopped the connection fails, and the result is still just void.
    server.stop();
    EXPECT_TRUE (search().isVoid());
}

//------------------------------------------------------------------------------
juce::var searchReply (const juce::String& answer, const std::vector<replies::SearchResult>& results)
{
    // Parses the fake reply into a var, the shape the formatters receive from performWebSearch.
    return juce::JSON::parse (juce::String (replies::webSearchAnswer ("q", answer, results)));
}

TEST (StyleResearch, AnswerThenTheFirstTwoSourcesNumberedAsFound)
{
    const auto reply = searchReply ("Organic grooves around 100 BPM.",
                                    { { "A", "First source." }, { "B", "Second source." }, { "C", "Third source." } });
    // The heading carries the style name and the answer follows. Only the first two sources
    // appear, numbered by position; the third is dropped.
    EXPECT_EQ (ai::formatStyleResearch ("Velmora", reply),
               "## Velmora Style Research\nOrganic grooves around 100 BPM.\n\n"
               "Source 1: First source.\nSource 2: Second source.\n");

    // An empty first result keeps its number; a null answer adds no heading.
    EXPECT_EQ (ai::formatStyleResearch ("Velmora", searchReply ("", { { "A", "" }, { "B", "Only this." } })),
               "Source 2: Only this.\n");

    // No answer and no results give empty text, not a heading.
    EXPECT_EQ (ai::formatStyleResearch ("Velmora", searchReply ("", {})), "");
}

TEST (StyleResearch, ContentIsCutAtFiveHundredCharactersWithoutMark)
{
    // 800 characters are cut to the first 500, with nothing added to mark the cut.
    const auto long800 = juce::String::repeatedString ("ab", 400);
    EXPECT_EQ (ai::formatStyleResearch ("X", searchReply ("", { { "A", long800 } })),
               "Source 1: " + long800.substring (0, 500) + "\n");

    // Counted in characters, not bytes.
    const auto accented = juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")), 600);
    // 600 two-byte characters give exactly 500 characters after the prefix, so the cut follows
    // characters, not bytes.
    EXPECT_EQ (ai::formatStyleResearch ("X", searchReply ("", { { "A", accented } })).length(),
               juce::String ("Source 1: \n").length() + 500);
}

TEST (PresetResearch, SummaryThenTheFirstThreeSources)
{
    // 300 is the limit: content of exactly 300 characters is kept whole, while 301 is cut to 300
    // and followed by "...".
    const auto exactly300 = juce::String::repeatedString ("x", 300);
    const auto over300 = juce::String::repeatedString ("y", 301);

    const auto reply = searchReply ("Use the warm pads.",
                                    { { "One", exactly300 }, { "Two", over300 }, { "Three", "c" }, { "Four", "d" } });
    // The summary section comes first, then the sources heading and the first three sources, each
    // followed by a blank line; the fourth is dropped.
    EXPECT_EQ (ai::formatPresetResearch (reply),
               "=== Web Research Summary ===\nUse the warm pads.\n\n"
               "=== Relevant Sources ===\n"
               "- One: "
                   + exactly300
                   + "\n\n"
                     "- Two: "
                   + over300.substring (0, 300)
                   + "...\n\n"
                     "- Three: c\n\n");

    // With no answer the summary section disappears, but the sources heading stays even when there
    // are no sources.
    EXPECT_EQ (ai::formatPresetResearch (searchReply ("", {})), "=== Relevant Sources ===\n");

    // A "results" member that is not an array is ignored.
    EXPECT_EQ (ai::formatPresetResearch (juce::JSON::parse (R"({"answer":"a","results":{"title":"t"}})")),
               "=== Web Research Summary ===\na\n\n");
}
} // namespace
