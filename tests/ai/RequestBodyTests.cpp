/*
 * Checks the JSON bodies built for each provider layout. Each builder takes a system prompt, chat
 * history, new user text, an optional base64 image with its MIME type and an endpoint from
 * resolveEndpoint. The tests compare the output to JUCE's exact text or parse it back to check its
 * structure. conversationFor merges runs of same-role turns and moves trailing user-side turns
 * into the final text. buildRequestBody is run for all three layouts to check escaping, removal of
 * character 7 and turn order.
 */
#include "ai/ProviderJson.h"
#include "ai/RequestBodies.h"

#include <gtest/gtest.h>

namespace
{
using ai::ChatHistory;
using ai::resolveEndpoint;

// JUCE's JSON layout: two-space indents, CR LF line breaks.
juce::String lines (std::initializer_list<const char*> text)
{
    juce::StringArray all;
    for (auto* line : text)
        all.add (juce::String::fromUTF8 (line));
    // Joined with CR LF and no trailing break, to match the builders' output text exactly.
    return all.joinIntoString ("\r\n");
}

// A user turn then an answer, reused as history by several body tests.
const ChatHistory earlierTurns { { "user", "How is my low end?" }, { "assistant", "Tight." } };

TEST (OpenAIBody, CloudBodyCarriesHistoryOnceAndTheNewTokenLimit)
{
    // An empty endpoint setting means the cloud defaults: the default model and
    // max_completion_tokens 16000, with no temperature.
    const auto body = ai::buildOpenAIRequest ("SYS", earlierTurns, "And the highs?", {}, {},
                                              resolveEndpoint (AIProvider::OpenAI, {}));
    EXPECT_EQ (body,
               lines ({ "{",
                        "  \"model\": \"gpt-6.1-sol\",",
                        "  \"messages\": [",
                        "    {",
                        "      \"role\": \"system\",",
                        "      \"content\": \"SYS\"",
                        "    },",
                        "    {",
                        "      \"role\": \"user\",",
                        "      \"content\": \"How is my low end?\"",
                        "    },",
                        "    {",
                        "      \"role\": \"assistant\",",
                        "      \"content\": \"Tight.\"",
                        "    },",
                        "    {",
                        "      \"role\": \"user\",",
                        "      \"content\": \"And the highs?\"",
                        "    }",
                        "  ],",
                        "  \"max_completion_tokens\": 16000",
                        "}" }));
}

TEST (OpenAIBody, CompatibleServerGetsTemperatureThenMaxTokens)
{
    // A custom base address and model mark a compatible server: the model comes from the setting,
    // and temperature 0.7 comes before max_tokens 1500.
    const auto body = ai::buildOpenAIRequest (
        "SYS", {}, "Hi", {}, {}, resolveEndpoint (AIProvider::OpenAI, { "http://localhost:11434/v1", "llama3.3" }));
    EXPECT_EQ (body,
               lines ({ "{", "  \"model\": \"llama3.3\",", "  \"messages\": [", "    {", "      \"role\": \"system\",",
                        "      \"content\": \"SYS\"", "    },", "    {", "      \"role\": \"user\",",
                        "      \"content\": \"Hi\"", "    }", "  ],", "  \"temperature\": 0.7,",
                        "  \"max_tokens\": 1500", "}" }));
}

TEST (OpenAIBody, ImageGoesAfterTheTextAsADataAddress)
{
    // The image becomes a data address built from the MIME type and the base64 text, placed after
    // the text part of the same user message.
    const auto body = ai::buildOpenAIRequest ("SYS", {}, "What do you see?", "iVBORw0KGgo=", "image/png",
                                              resolveEndpoint (AIProvider::OpenAI, {}));
    EXPECT_EQ (body,
               lines ({ "{",
                        "  \"model\": \"gpt-6.1-sol\",",
                        "  \"messages\": [",
                        "    {",
                        "      \"role\": \"system\",",
                        "      \"content\": \"SYS\"",
                        "    },",
                        "    {",
                        "      \"role\": \"user\",",
                        "      \"content\": [",
                        "        {",
                        "          \"type\": \"text\",",
                        "          \"text\": \"What do you see?\"",
                        "        },",
                        "        {",
                        "          \"type\": \"image_url\",",
                        "          \"image_url\": {",
                        "            \"url\": \"data:image/png;base64,iVBORw0KGgo=\"",
                        "          }",
                        "        }",
                        "      ]",
                        "    }",
                        "  ],",
                        "  \"max_completion_tokens\": 16000",
                        "}" }));
}

TEST (OpenAIBody, HistoryRolesTravelUnchanged)
{
    // A "system" entry in the history keeps the role system in the OpenAI layout, between the
    // system prompt and the new message.
    const auto parsed = juce::JSON::parse (ai::buildOpenAIRequest ("SYS", { { "system", "demo.wav | 3.0s" } }, "Hi", {},
                                                                   {}, resolveEndpoint (AIProvider::OpenAI, {})));
    const auto* messages = parsed["messages"].getArray();
    ASSERT_NE (messages, nullptr);
    ASSERT_EQ (messages->size(), 3);
    EXPECT_EQ ((*messages)[1]["role"].toString(), "system");
    EXPECT_EQ ((*messages)[1]["content"].toString(), "demo.wav | 3.0s");
}

TEST (AnthropicBody, SystemIsTopLevelAndImageBlockComesFirst)
{
    // Here the system prompt is a top-level field after max_tokens, and the image block comes
    // before the text in the user message.
    const auto body = ai::buildAnthropicRequest ("SYS", { { "assistant", "Earlier answer" } }, "Look at this",
                                                 "R0lGODlh", "image/gif", resolveEndpoint (AIProvider::Anthropic, {}));
    EXPECT_EQ (body,
               lines ({ "{",
                        "  \"model\": \"claude-sonnet-5-5\",",
                        "  \"max_tokens\": 16000,",
                        "  \"system\": \"SYS\",",
                        "  \"messages\": [",
                        "    {",
                        "      \"role\": \"assistant\",",
                        "      \"content\": \"Earlier answer\"",
                        "    },",
                        "    {",
                        "      \"role\": \"user\",",
                        "      \"content\": [",
                        "        {",
                        "          \"type\": \"image\",",
                        "          \"source\": {",
                        "            \"type\": \"base64\",",
                        "            \"media_type\": \"image/gif\",",
                        "            \"data\": \"R0lGODlh\"",
                        "          }",
                        "        },",
                        "        {",
                        "          \"type\": \"text\",",
                        "          \"text\": \"Look at this\"",
                        "        }",
                        "      ]",
                        "    }",
                        "  ]",
                        "}" }));
}

TEST (AnthropicBody, EveryRoleButAssistantIsSentAsUser)
{
    // Only the exact lower-case "assistant" keeps its role, so "system", "Assistant" and "user"
    // are all sent as user.
    const ChatHistory history { { "system", "a" }, { "assistant", "b" }, { "Assistant", "c" }, { "user", "d" } };
    const auto parsed = juce::JSON::parse (
        ai::buildAnthropicRequest ("SYS", history, "e", {}, {}, resolveEndpoint (AIProvider::Anthropic, {})));
    const auto* messages = parsed["messages"].getArray();
    ASSERT_NE (messages, nullptr);
    // The five inputs give three messages: "a" alone, then "b", then "Assistant", "user" and the
    // new text merged into one user turn.
    ASSERT_EQ (messages->size(), 3);

    // "Assistant" is not the answering model's role: it joins the user's words after it.
    const char* expectedRoles[] { "user", "assistant", "user" };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ ((*messages)[i]["role"].toString(), expectedRoles[i]) << i;

    // Merged turns are joined with a blank line: "c", "d" and the new "e" give "c\n\nd\n\ne".
    EXPECT_EQ ((*messages)[2]["content"].toString(), "c\n\nd\n\ne");
}

// Google refuses turns that do not alternate; no provider gains from two in a row.
struct TurnCase
{
    const char* name;
    AIProvider provider;
    // The history passed in, before merging.
    ChatHistory history;
    // The expected turns as role and text pairs, after merging and with the trailing user-side
    // turns removed.
    std::vector<std::pair<const char*, const char*>> turns;
    // The expected final user message, including any turns folded into it.
    const char* finalText;
};

void PrintTo (const TurnCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProviderTurns : public ::testing::TestWithParam<TurnCase>
{};

TEST_P (ProviderTurns, TurnsInARowWithTheSameRoleBecomeOne)
{
    const auto& c = GetParam();
    // conversationFor returns the history turns and the final text separately; the final text
    // holds the new message and any trailing user-side turns.
    const auto conversation = ai::conversationFor (c.history, "Now?", c.provider);

    ASSERT_EQ (conversation.turns.size(), c.turns.size());
    for (size_t i = 0; i < c.turns.size(); ++i)
    {
        EXPECT_EQ (conversation.turns[i].role, c.turns[i].first) << i;
        EXPECT_EQ (conversation.turns[i].text, c.turns[i].second) << i;
    }
    EXPECT_EQ (conversation.finalText, c.finalText);
}

// A history ending in a system line, as after an audio import. Where system counts as user, that
// line trails and joins the new message.
const ChatHistory afterAudioImport { { "user", "How is my low end?" },
                                     { "assistant", "Tight." },
                                     { "system", "mix.wav | 30.0s" } };

// Google names the answering role "model" and Anthropic keeps "assistant"; both fold the trailing
// system line into the final text, while OpenAI keeps it as a turn of its own. Empty turns are
// dropped before merging, so "b", "", "" and "c" give "b\n\nc". A trailing user turn moves into
// the final text.
INSTANTIATE_TEST_SUITE_P (
    Table, ProviderTurns,
    ::testing::Values (
        TurnCase { "Google after an audio import",
                   AIProvider::Google,
                   afterAudioImport,
                   { { "user", "How is my low end?" }, { "model", "Tight." } },
                   "mix.wav | 30.0s\n\nNow?" },
        TurnCase { "Anthropic after an audio import",
                   AIProvider::Anthropic,
                   afterAudioImport,
                   { { "user", "How is my low end?" }, { "assistant", "Tight." } },
                   "mix.wav | 30.0s\n\nNow?" },
        TurnCase { "OpenAI keeps a system line apart",
                   AIProvider::OpenAI,
                   afterAudioImport,
                   { { "user", "How is my low end?" }, { "assistant", "Tight." }, { "system", "mix.wav | 30.0s" } },
                   "Now?" },
        TurnCase { "two answers in a row, an empty one between",
                   AIProvider::Google,
                   { { "user", "a" }, { "assistant", "b" }, { "assistant", "" }, { "user", "" }, { "assistant", "c" } },
                   { { "user", "a" }, { "model", "b\n\nc" } },
                   "Now?" },
        TurnCase { "a question left without an answer",
                   AIProvider::OpenAI,
                   { { "user", "a" }, { "assistant", "b" }, { "user", "c" } },
                   { { "user", "a" }, { "assistant", "b" } },
                   "c\n\nNow?" },
        TurnCase { "an empty history", AIProvider::Anthropic, {}, {}, "Now?" }),
    [] (const auto& testInfo)
    {
        // gtest parameter names allow only letters, digits and underscores, so everything but
        // letters and spaces is dropped and spaces become underscores.
        return juce::String (testInfo.param.name)
            .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ")
            .replaceCharacter (' ', '_')
            .toStdString();
    });

TEST (GoogleBody, TurnsAlternateAfterAnAudioImportAndThePictureStaysWithTheLastTurn)
{
    // The system line after the answer joins the new text in the third turn, which is a user turn,
    // so the roles still alternate.
    const auto parsed = juce::JSON::parse (ai::buildGoogleRequest (
        "SYS", afterAudioImport, "Look at this", "/9j/4AAQ", "image/jpeg", resolveEndpoint (AIProvider::Google, {})));
    const auto* contents = parsed["contents"].getArray();
    ASSERT_NE (contents, nullptr);
    ASSERT_EQ (contents->size(), 3);

    const char* expectedRoles[] { "user", "model", "user" };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ ((*contents)[i]["role"].toString(), expectedRoles[i]) << i;

    const auto* lastParts = (*contents)[2]["parts"].getArray();
    ASSERT_NE (lastParts, nullptr);
    ASSERT_EQ (lastParts->size(), 2);
    // The image part comes first in the last turn, and the text part holds the merged system line
    // and question.
    EXPECT_EQ ((*lastParts)[0]["inline_data"]["data"].toString(), "/9j/4AAQ");
    EXPECT_EQ ((*lastParts)[1]["text"].toString(), "mix.wav | 30.0s\n\nLook at this");
}

TEST (GoogleBody, CarriesSystemInstructionHistoryAndImageBeforeText)
{
    // In the Google layout, systemInstruction is its own object with parts, the answering role is
    // "model", and inline_data comes before the text part.
    const auto body = ai::buildGoogleRequest ("SYS", earlierTurns, "Now this", "/9j/4AAQ", "image/jpeg",
                                              resolveEndpoint (AIProvider::Google, {}));
    EXPECT_EQ (body,
               lines ({ "{",
                        "  \"systemInstruction\": {",
                        "    \"parts\": [",
                        "      {",
                        "        \"text\": \"SYS\"",
                        "      }",
                        "    ]",
                        "  },",
                        "  \"contents\": [",
                        "    {",
                        "      \"role\": \"user\",",
                        "      \"parts\": [",
                        "        {",
                        "          \"text\": \"How is my low end?\"",
                        "        }",
                        "      ]",
                        "    },",
                        "    {",
                        "      \"role\": \"model\",",
                        "      \"parts\": [",
                        "        {",
                        "          \"text\": \"Tight.\"",
                        "        }",
                        "      ]",
                        "    },",
                        "    {",
                        "      \"role\": \"user\",",
                        "      \"parts\": [",
                        "        {",
                        "          \"inline_data\": {",
                        "            \"mime_type\": \"image/jpeg\",",
                        "            \"data\": \"/9j/4AAQ\"",
                        "          }",
                        "        },",
                        "        {",
                        "          \"text\": \"Now this\"",
                        "        }",
                        "      ]",
                        "    }",
                        "  ]",
                        "}" }));
}

TEST (GoogleBody, TextOnlyRequestHasOneTextPartAndNoGenerationSettings)
{
    const auto parsed =
        juce::JSON::parse (ai::buildGoogleRequest ("SYS", {}, "Hi", {}, {}, resolveEndpoint (AIProvider::Google, {})));
    const auto* contents = parsed["contents"].getArray();
    ASSERT_NE (contents, nullptr);
    ASSERT_EQ (contents->size(), 1);
    EXPECT_EQ ((*contents)[0]["parts"].size(), 1);
    EXPECT_EQ ((*contents)[0]["parts"][0]["text"].toString(), "Hi");
    // A plain request writes no generationConfig at all, not even an empty one.
    EXPECT_FALSE (parsed.hasProperty ("generationConfig"));
}

struct BuilderCase
{
    const char* name;
    AIProvider provider;
};

void PrintTo (const BuilderCase& c, std::ostream* os)
{
    *os << c.name;
}

// Runs each test against all three layouts through buildRequestBody, with no image and the default
// endpoint.
class EveryBuilder : public ::testing::TestWithParam<BuilderCase>
{
protected:
    juce::String build (const ChatHistory& history, const juce::String& userText) const
    {
        return ai::buildRequestBody ("SYS", history, userText, {}, {}, resolveEndpoint (GetParam().provider, {}));
    }

    // The user-visible texts of a body, in order, whatever the provider's layout.
    static juce::StringArray texts (const juce::var& body)
    {
        juce::StringArray result;
        // Walks arrays and objects depth-first. It takes any string under a content or text key
        // and descends into everything else, so messages, content blocks and parts all give their
        // texts in order.
        std::function<void (const juce::var&)> walk = [&] (const juce::var& v)
        {
            if (auto* array = v.getArray())
            {
                for (auto& element : *array)
                    walk (element);
            }
            else if (auto* object = v.getDynamicObject())
            {
                for (auto& property : object->getProperties())
                {
                    if ((property.name == juce::Identifier ("content") || property.name == juce::Identifier ("text"))
                        && property.value.isString())
                        result.add (property.value.toString());
                    else
                        walk (property.value);
                }
            }
        };
        // OpenAI and Anthropic keep turns under messages, Google under contents.
        walk (body["messages"].isVoid() ? body["contents"] : body["messages"]);
        result.removeString ("SYS"); // OpenAI keeps the system prompt among the messages
        return result;
    }
};

TEST_P (EveryBuilder, EscapesQuotesBackslashesAndLineBreaksSoTheTextArrivesUnchanged)
{
    // Quotes, backslashes, CR LF, a tab and characters outside ASCII, including the emoji whose
    // escape needs a surrogate pair.
    const auto tricky =
        juce::String::fromUTF8 ("Say \"loud\" \\ not C:\\mix\r\nnext\tline \xe2\x86\x92 \xf0\x9f\x8e\xb8");
    const auto body = build ({}, tricky);

    EXPECT_TRUE (body.contains ("\\\"loud\\\""));
    EXPECT_TRUE (body.contains ("C:\\\\mix\\r\\nnext\\tline"));
    // No raw CR LF from the user text may remain inside the body.
    EXPECT_FALSE (body.contains ("\r\nnext"));

    // What a JSON reader at the service gets back (JUCE's own reader needs the emoji's
    // surrogate pair joined first).
    const auto parsed = ai::parseProviderJson (body);
    ASSERT_TRUE (parsed.isObject()) << GetParam().name;
    // The last text found is the new message, so the round trip must return it exactly.
    EXPECT_EQ (texts (parsed).strings.getLast(), tricky) << GetParam().name;
}

TEST_P (EveryBuilder, DropsTheBellCharacterThatJucesWriterWouldTurnIntoInvalidJson)
{
    // Character 7 must be removed, not escaped, in history and new text alike. The one expected
    // text shows the history's user turn merged with the new message by a blank line.
    const auto body = build ({ { "user", juce::String ("ding") + juce::String::charToString (7) } },
                             juce::String ("a") + juce::String::charToString (7) + "b");
    EXPECT_FALSE (body.contains ("\\a"));
    EXPECT_TRUE (juce::JSON::parse (body).isObject());
    EXPECT_EQ (texts (juce::JSON::parse (body)), juce::StringArray ({ "ding\n\nab" })) << GetParam().name;
}

TEST_P (EveryBuilder, SendsTheNewMessageOnceAfterTheHistoryAndSkipsEmptyTurns)
{
    // The empty answer is skipped, leaving user, answer, user, so nothing merges and each text
    // appears once in order.
    const ChatHistory history { { "user", "first" }, { "assistant", "" }, { "assistant", "second" } };
    EXPECT_EQ (texts (juce::JSON::parse (build (history, "third"))), juce::StringArray ({ "first", "second", "third" }))
        << GetParam().name;
}

// The provider name becomes the test suffix, for example Providers/EveryBuilder.X/OpenAI.
INSTANTIATE_TEST_SUITE_P (Providers, EveryBuilder,
                          ::testing::Values (BuilderCase { "OpenAI", AIProvider::OpenAI },
                                             BuilderCase { "Anthropic", AIProvider::Anthropic },
                                             BuilderCase { "Google", AIProvider::Google }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
