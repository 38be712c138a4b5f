/*
 * Checks the text sent to an AI provider when recommending a preset, and the report made from its
 * reply. presetListText turns the scanned list into lines for one instrument, and
 * recommendationRefusal decides whether a request may go out at all. recommendationSystemPrompt
 * wraps that list, and any research, into the prompt. reportRecommendation turns the provider's
 * status code and body into a status line and a chat message; its cases run as one parameterised
 * test over a table with one row per reply shape or failure.
 */
#include "presets/PresetRecommendation.h"

#include <gtest/gtest.h>

namespace
{
// After each of the first othersInterleaved presets, an "OtherN" preset of instrument + "X" is
// inserted: a different instrument whose name begins with the same text, so matching by prefix
// would show up in the list.
std::vector<PresetInfo> presetsFor (const juce::String& instrument, int count, int othersInterleaved = 0)
{
    std::vector<PresetInfo> list;
    for (int i = 0; i < count; ++i)
    {
        list.push_back ({ "P" + juce::String (i), instrument, {}, {}, false });
        if (i < othersInterleaved)
            list.push_back ({ "Other" + juce::String (i), instrument + "X", {}, {}, false });
    }
    return list;
}

// With 150 matching presets there are exactly 150 lines and no remainder line; a 151st adds "...
// and 1 more". The instrument filter matches case, so "acme" finds nothing and the text is empty.
TEST (PresetList, OneHundredFiftyLinesThenTheRemainder)
{
    const auto exactly = presets::presetListText (presetsFor ("Acme", 150, 20), "Acme");
    EXPECT_EQ (juce::StringArray::fromLines (exactly.trimEnd()).size(), 150);
    EXPECT_TRUE (exactly.startsWith ("- P0\n- P1\n"));
    EXPECT_TRUE (exactly.endsWith ("- P149\n"));
    EXPECT_FALSE (exactly.contains ("more"));
    EXPECT_FALSE (exactly.contains ("Other"));

    const auto over = presets::presetListText (presetsFor ("Acme", 151), "Acme");
    EXPECT_TRUE (over.endsWith ("- P149\n... and 1 more\n"));

    EXPECT_TRUE (presets::presetListText (presetsFor ("Acme", 3), "acme").isEmpty());
}

// The list the AI gets reads as a person would sort it ("Kit 2" before "Kit 10"), and
// says which category each preset is in.
TEST (PresetList, NaturalOrderWithCategories)
{
    // The expected text puts the uncategorised preset first, then Bass before Kits, and compares
    // the numbers inside names as numbers. A category follows its preset in parentheses, and the
    // Synthex preset is left out.
    const std::vector<PresetInfo> list {
        { "Kit 10", "Drumatic", "Kits", {}, false }, { "Kit 2", "Drumatic", "Kits", {}, false },
        { "Init", "Drumatic", {}, {}, false },       { "Bass 1", "Drumatic", "Bass", {}, false },
        { "Saw", "Synthex", "Leads", {}, false },
    };

    EXPECT_EQ (presets::presetListText (list, "Drumatic"),
               "- Init\n- Bass 1 (Bass)\n- Kit 2 (Kits)\n- Kit 10 (Kits)\n");
}

// An empty instrument and an instrument without presets are each refused with their own message. A
// present instrument yields no refusal at all, not an empty string.
TEST (PresetRecommendationClick, RefusalsBeforeAnythingIsSent)
{
    const auto list = presetsFor ("Acme", 3);
    EXPECT_EQ (presets::recommendationRefusal (list, {}),
               juce::String ("Please select an instrument first using the dropdown above."));
    EXPECT_EQ (presets::recommendationRefusal (list, "Beta"), juce::String ("No presets found for Beta"));
    EXPECT_FALSE (presets::recommendationRefusal (list, "Acme").has_value());
    EXPECT_EQ (presets::recommendationRequestText ("Diva", "EDM / Electronic"),
               "Recommend a preset for Diva that fits the style: EDM / Electronic");
}

// No research ran: the prompt never speaks of it.
TEST (PresetRecommendationPrompt, WithoutResearch)
{
    // The list is inserted as given and followed by a blank line, which is why three newlines
    // follow "- Warm Keys".
    const auto prompt = presets::recommendationSystemPrompt ("Diva", "Jazz (Natural)", "- Warm Keys\n", {});
    EXPECT_EQ (prompt,
               "You are a music production expert helping recommend synth presets.\n\n"
               "The user has these presets available on their system for Diva:\n- Warm Keys\n\n\n"
               "Based on the available presets, recommend 3-5 specific presets from the user's list. "
               "For each recommendation:\n"
               "1. Name the exact preset from their list\n"
               "2. Explain why it's good for Jazz (Natural)\n"
               "3. Suggest how to use it (layer, tweak, etc.)\n\n"
               "Be specific and practical.");
    EXPECT_FALSE (prompt.containsIgnoreCase ("research"));
}

TEST (PresetRecommendationPrompt, WithResearchKeepsItsWording)
{
    // Once research text is present, the closing instructions name the web research in two places
    // and add a rule to prefer presets it mentions.
    const auto prompt =
        presets::recommendationSystemPrompt ("Diva", "Jazz (Natural)", "- Warm Keys\n", "Warm keys suit jazz.\n");
    EXPECT_TRUE (prompt.endsWith (
        "Based on the web research AND the available presets, recommend 3-5 specific presets from the user's list. "
        "For each recommendation:\n"
        "1. Name the exact preset from their list\n"
        "2. Explain why it's good for Jazz (Natural) based on what you learned from web research\n"
        "3. Suggest how to use it (layer, tweak, etc.)\n\n"
        "If the web research mentions specific presets that match ones in the user's list, prioritize those. "
        "Be specific and practical."))
        << prompt;
}

TEST (PresetRecommendationPrompt, ResearchBlockBeforeTheList)
{
    // The research block comes right after the opening sentence and is followed by two newlines
    // before the list, so research ending in "\n\n" leaves four in a row.
    const auto prompt = presets::recommendationSystemPrompt ("Diva", "Pop (Radio-Ready)", "- A\n",
                                                             "=== Web Research Summary ===\nBright leads.\n\n");
    EXPECT_TRUE (
        prompt.startsWith ("You are a music production expert helping recommend synth presets.\n\n"
                           "I searched the web for information about Diva presets for Pop (Radio-Ready) style music. "
                           "Here's what I found:\n\n=== Web Research Summary ===\nBright leads.\n\n\n\n"
                           "The user has these presets available on their system for Diva:\n- A\n\n\n"));
}

//------------------------------------------------------------------------------
struct ReportCase
{
    const char* name;
    int status;
    // The raw reply body, turned into a juce::String when the outcome is built.
    std::string body;
    AIProvider provider;
    // Research text; the rows show a non-empty value adding a prefix only to an answer that
    // parsed.
    const char* research;
    // Expected status line and chat text from reportRecommendation for the instrument "Hive".
    const char* statusText;
    const char* chatText;
};

// gtest prints a row by its name alone, so a failure names the case rather than dumping the body.
void PrintTo (const ReportCase& c, std::ostream* os)
{
    *os << c.name;
}

class RecommendationReport : public ::testing::TestWithParam<ReportCase>
{};

TEST_P (RecommendationReport, StatusLineAndChatText)
{
    const auto& c = GetParam();
    // The aggregate order is status code, body, research, provider.
    presets::RecommendationOutcome outcome { c.status, juce::String (c.body), c.research, c.provider };

    const auto report = presets::reportRecommendation (outcome, "Hive");
    EXPECT_EQ (report.statusText, c.statusText);
    EXPECT_EQ (report.chatText, c.chatText);
}

// All three reply shapes carry the same text, so the provider rows differ only in where parsing
// looks.
const std::string openAIReply = R"({"choices":[{"message":{"role":"assistant","content":"Try Warm Keys."}}]})";
const std::string anthropicReply = R"({"content":[{"type":"text","text":"Try Warm Keys."}]})";
const std::string googleReply = R"({"candidates":[{"content":{"parts":[{"text":"Try Warm Keys."}]}}]})";

// A 200 body is parsed by the chosen provider's shape, so the OpenAI body under Anthropic fails to
// parse. Status 0 means the provider could not be reached, and a 401 quotes the provider's message
// and points to Settings. An empty body is reported by its status code even when that code is 200.
// A body that is not the expected JSON, or that has no choices, is a parse error, with no research
// prefix.
INSTANTIATE_TEST_SUITE_P (
    Presets, RecommendationReport,
    ::testing::Values (
        ReportCase { "OpenAIAnswer", 200, openAIReply, AIProvider::OpenAI, "", "Hive recommendations",
                     "Try Warm Keys." },
        ReportCase { "AnthropicAnswer", 200, anthropicReply, AIProvider::Anthropic, "", "Hive recommendations",
                     "Try Warm Keys." },
        ReportCase { "GoogleAnswer", 200, googleReply, AIProvider::Google, "", "Hive recommendations",
                     "Try Warm Keys." },
        ReportCase { "ResearchPrefix", 200, openAIReply, AIProvider::OpenAI, "=== Relevant Sources ===\n",
                     "Hive recommendations", "[Based on web research]\n\nTry Warm Keys." },
        ReportCase { "NoConnection", 0, "", AIProvider::OpenAI, "", "Error: 0",
                     "API Error (code 0)\nCould not reach the provider: check the internet connection." },
        ReportCase {
            "Refused", 401, R"({"error":{"message":"bad key"}})", AIProvider::OpenAI, "", "Error: 401",
            "API Error (code 401)\nThe provider says: \"bad key\"\nThe key was refused: check it in Settings." },
        ReportCase { "EmptyBody", 200, "", AIProvider::Anthropic, "", "Error: 200", "API Error (code 200)" },
        ReportCase { "NoChoices", 200, R"({"choices":[]})", AIProvider::OpenAI, "x", "Parse error",
                     "Error parsing response" },
        ReportCase { "PlainText", 200, "hello", AIProvider::Google, "", "Parse error", "Error parsing response" },
        ReportCase { "OtherProvidersShape", 200, openAIReply, AIProvider::Anthropic, "", "Parse error",
                     "Error parsing response" }));
}
