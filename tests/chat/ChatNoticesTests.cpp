/*
 * Tests ChatNotices, which decides how much of an assistant message is the AI's own answer and
 * builds, from the chat history, the conversation sent to a provider. The first test gathers
 * notices that other features write into the chat (error and stop reports, import and MIDI
 * failures, preset refusals) and requires answerPart to find no answer in any of them. The table
 * passes each chat through conversationOf directly and again after a serialise and parse round
 * trip, and compares the user, system and AI turns that remain.
 */
#include "ai/ContextBudget.h"
#include "ai/ProviderErrors.h"
#include "ai/ReplyExtraction.h"
#include "ai/StreamedAnswer.h"
#include "analysis/AudioFileImport.h"
#include "chat/ChatHistoryText.h"
#include "chat/ChatNotices.h"
#include "midi/GeneratedMidiFile.h"
#include "midi/MidiFileSummary.h"
#include "midi/MidiGenerationRequest.h"
#include "presets/PresetRecommendation.h"

#include <gtest/gtest.h>

namespace
{
ChatMessage said (const char* role, const juce::String& content)
{
    ChatMessage message;
    message.role = role;
    message.content = content;
    return message;
}

// Turns each turn into "role: content" so a whole conversation compares as one string array.
juce::StringArray flattened (const ai::ChatHistory& turns)
{
    juce::StringArray result;
    for (const auto& turn : turns)
        result.add (turn.role + ": " + turn.content);
    return result;
}

// Every notice as the feature that writes it writes it today: none of them reaches a
// provider as the AI's own words.
TEST (ChatNotices, EveryNoticeTheFeaturesWriteStaysOutOfTheConversation)
{
    ai::StreamedReply stoppedEarly;
    stoppedEarly.stopped = true;

    presets::RecommendationOutcome refused;
    refused.statusCode = 401;
    presets::RecommendationOutcome unreadable;
    unreadable.statusCode = 200;
    unreadable.responseText = "<html>";

    // Each call gets input that makes it write a notice instead of an answer: status 0 or 401, a
    // non-JSON, HTML or blocked body, a stopped stream, text with no notes, or a preset list that
    // is empty or lacks the asked-for entry; recommendationRefusal is dereferenced, so it must
    // return a refusal for these inputs.
    const juce::String notices[] {
        ai::reportCompletion (0, {}, AIProvider::OpenAI, false).chatText,
        ai::reportCompletion (401, "{}", AIProvider::Anthropic, false).chatText,
        ai::reportCompletion (200, "plain text", AIProvider::Google, false).chatText,
        ai::reportCompletion (200, "{\"promptFeedback\":{\"blockReason\":\"SAFETY\"}}", AIProvider::Google, false)
            .chatText,
        ai::reportStreamedCompletion (stoppedEarly).chatText,
        ai::leftOutTurnsNotice (1),
        ai::leftOutTurnsNotice (12),
        analysis::audioImportErrorChat,
        midi::noMidiContentText,
        midi::interpretMidiReply (500, {}, AIProvider::OpenAI).chatText,
        midi::interpretMidiReply (200, "<html>", AIProvider::OpenAI).chatText,
        midi::writeGeneratedClip ("no notes here", juce::File()).chatText,
        *presets::recommendationRefusal ({}, {}),
        *presets::recommendationRefusal ({ PresetInfo { "Warm Pad", "Alpha", "Pads", "/p", true } }, "Beta"),
        presets::reportRecommendation (refused, "Alpha").chatText,
        presets::reportRecommendation (unreadable, "Alpha").chatText,
    };

    for (const auto& notice : notices)
    {
        EXPECT_TRUE (notice.isNotEmpty());
        // An empty answer part means no word of the notice is passed on as the AI's.
        EXPECT_EQ (ChatNotices::answerPart (said ("assistant", notice)), juce::String()) << notice;
    }
}

struct ConversationCase
{
    const char* name;
    std::vector<ChatMessage> chat;
    juce::StringArray expected;
};

void PrintTo (const ConversationCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChatConversation : public ::testing::TestWithParam<ConversationCase>
{};

TEST_P (ChatConversation, HoldsWhatTheUserAndTheAISaid)
{
    const auto& c = GetParam();
    // c.expected lists the kept turns in order; a dropped notice leaves no turn behind.
    EXPECT_EQ (flattened (ChatNotices::conversationOf (c.chat)), c.expected);

    // The same after the history was stored with the project and read back.
    const auto reloaded = ChatHistoryText::parse (ChatHistoryText::serialise (c.chat));
    EXPECT_EQ (flattened (ChatNotices::conversationOf (reloaded)), c.expected);
}

// A bare error report drops that reply while the question stays; text before an appended error
// report is kept; a stop mark stays after text but alone is no answer; a declined or blocked
// answer takes its question with it, so the blocked case gives an empty conversation; notice words
// inside longer AI text or typed by the user are kept.
INSTANTIATE_TEST_SUITE_P (
    Table, ChatConversation,
    ::testing::Values (
        ConversationCase { "an error report, then the question again",
                           { said ("user", "How is my low end?"), said ("assistant", "API Error (code 429)"),
                             said ("user", "How is my low end?"), said ("assistant", "Tight.") },
                           { "user: How is my low end?", "user: How is my low end?", "assistant: Tight." } },
        ConversationCase { "an error report with the provider's words and the action",
                           { said ("user", "Low end?"),
                             said ("assistant", ai::apiErrorReport (401, "Incorrect API key provided.", {}, true)),
                             said ("user", "Highs?"),
                             said ("assistant", "Cut 2 dB\n\n" + ai::apiErrorReport (529, "Overloaded", {}, true)) },
                           { "user: Low end?", "user: Highs?", "assistant: Cut 2 dB" } },
        ConversationCase { "an answer broken off keeps what arrived",
                           { said ("user", "Highs?"), said ("assistant", "Cut 2 dB\n\nAPI Error (code 0)") },
                           { "user: Highs?", "assistant: Cut 2 dB" } },
        ConversationCase { "a stopped answer keeps its mark, a stop before any text is no answer",
                           { said ("user", "a"), said ("assistant", juce::String ("Cut\n\n") + ai::stoppedMark),
                             said ("user", "b"), said ("assistant", ai::stoppedMark) },
                           { "user: a", juce::String ("assistant: Cut\n\n") + ai::stoppedMark, "user: b" } },
        ConversationCase { "an unreadable audio file and an import",
                           { said ("assistant", analysis::audioImportErrorChat), said ("system", "mix.wav | 30.0s"),
                             said ("user", "And now?") },
                           { "system: mix.wav | 30.0s", "user: And now?" } },
        ConversationCase { "a declined question leaves with its answer",
                           { said ("user", "a"), said ("assistant", "b"), said ("user", "forbidden"),
                             said ("assistant", "The model declined to answer."), said ("user", "c") },
                           { "user: a", "assistant: b", "user: c" } },
        ConversationCase {
            "a blocked answer leaves with what arrived of it",
            { said ("user", "forbidden"), said ("assistant", "Cut 2 dB\n\nThe provider blocked the answer (SAFETY).") },
            {} },
        ConversationCase {
            "the words of a notice inside an answer are the AI's",
            { said ("user", "What does it say?"),
              said ("assistant", "It says API Error (code 401) when the key is wrong.\n\nCheck the key.") },
            { "user: What does it say?",
              "assistant: It says API Error (code 401) when the key is wrong.\n\nCheck the key." } },
        ConversationCase { "the user may type a notice's words",
                           { said ("user", "API Error (code 401)") },
                           { "user: API Error (code 401)" } }),
    [] (const auto& testInfo)
    {
        // gtest only accepts letters, digits and underscores in a case name, so the name keeps
        // letters and spaces and the spaces become underscores: "an error report, then the
        // question again" becomes an_error_report_then_the_question_again.
        return juce::String (testInfo.param.name)
            .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ")
            .replaceCharacter (' ', '_')
            .toStdString();
    });
}
