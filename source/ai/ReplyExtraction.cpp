/*
 * Reads a provider's JSON reply into answer text and a CompletionReport. The reply is parsed once
 * with parseProviderJson. answerIn then runs the provider's reader, which returns an empty
 * optional when the reply lacks the expected shape, and withholdingOf looks in the same parsed
 * reply for a refusal or a block. reportCompletion combines the two: a non-200 or empty reply
 * becomes an error report, a withholding takes precedence over any answer, and a missing answer
 * becomes parseFailureText, which is reported as a parse error.
 */
#include "ai/ReplyExtraction.h"

#include "ai/ProviderJson.h"

#include <optional>

namespace ai
{
const char* const parseFailureText = "Error: Could not parse response";

namespace
{
    using Answer = std::optional<juce::String>;

    // The first element of a member that must be a non-empty array.
    const juce::var* firstElement (const juce::var& object, const char* member)
    {
        if (! object.hasProperty (member))
            return nullptr;

        const auto* array = object[member].getArray();
        if (array == nullptr || array->isEmpty())
            return nullptr;

        // The pointer points into the array held by the object's var, so it stays valid only while
        // that var lives.
        return &array->getReference (0);
    }

    Answer openAIAnswer (const juce::var& reply)
    {
        // The choice with index 0 is used, whatever order the choices arrive in; a missing message
        // counts as an unreadable reply.
        const auto* choice = openAIAnswerChoice (reply["choices"]);
        if (choice == nullptr || ! choice->hasProperty ("message"))
            return {};

        const auto message = (*choice)["message"];
        const auto content = message["content"];

        // A refused request comes back with null content and the reason in "refusal".
        if (content.isVoid() && message["refusal"].isString() && message["refusal"].toString().isNotEmpty())
            return message["refusal"].toString();

        // This check comes after the refusal check, so a null content that has a refusal still
        // yields text. A content that is present is converted with toString instead of being
        // treated as missing.
        if (! message.hasProperty ("content"))
            return {};

        return content.toString();
    }

    Answer anthropicAnswer (const juce::var& reply)
    {
        // firstElement has confirmed a non-empty array here, so the getArray dereference in the
        // loop is not null.
        if (firstElement (reply, "content") == nullptr)
            return {};

        juce::String joined;
        bool foundText = false;

        for (const auto& block : *reply["content"].getArray())
        {
            if (block["type"].toString() == "text" && block.hasProperty ("text"))
            {
                joined << block["text"].toString();
                foundText = true;
            }
        }

        // A reply whose blocks are all non-text, for example only thinking blocks, counts as
        // unreadable rather than as an empty answer.
        return foundText ? Answer (joined) : Answer();
    }

    Answer googleAnswer (const juce::var& reply)
    {
        const auto* candidate = firstElement (reply, "candidates");
        if (candidate == nullptr || ! candidate->hasProperty ("content"))
            return {};

        const auto content = (*candidate)["content"];
        if (firstElement (content, "parts") == nullptr)
            return {};

        juce::String joined;
        bool foundText = false;

        for (const auto& part : *content["parts"].getArray())
        {
            // A part without "thought" reads as void, which converts to false, so such parts are
            // kept.
            if (part.hasProperty ("text") && ! static_cast<bool> (part["thought"]))
            {
                joined << part["text"].toString();
                foundText = true;
            }
        }

        return foundText ? Answer (joined) : Answer();
    }
}

// Examples: [{index:1},{index:0}] gives the second choice; [{index:1}] gives nullptr; [{},{}]
// gives the first choice; [{},{index:1}] gives nullptr, because one numbered choice is enough to
// rule out the fallback.
const juce::var* openAIAnswerChoice (const juce::var& choices)
{
    const auto* array = choices.getArray();
    if (array == nullptr || array->isEmpty())
        return nullptr;

    auto isNumbered = [] (const juce::var& choice)
    {
        // The parser may store an index as int or int64, depending on its size, so both types are
        // accepted.
        return choice["index"].isInt() || choice["index"].isInt64();
    };

    for (const auto& choice : *array)
        if (isNumbered (choice) && (juce::int64) choice["index"] == 0)
            return &choice;

    for (const auto& choice : *array)
        if (isNumbered (choice))
            return nullptr; // numbered, but none of them is the first

    return &array->getReference (0);
}

juce::String withholdingReason (const juce::var& value)
{
    if (! value.isString())
        return {};

    // Characters are filtered first and the result is then cut, so "SAFETY <x>" becomes "SAFETYx",
    // and at most 40 characters remain.
    return value.toString()
        .retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-.")
        .substring (0, 40);
}

bool isGoogleBlockingFinish (const juce::String& finishReason)
{
    // STOP and MAX_TOKENS end an answer; these end it because something was withheld.
    static const juce::StringArray blocking { "SAFETY",
                                              "RECITATION",
                                              "LANGUAGE",
                                              "BLOCKLIST",
                                              "PROHIBITED_CONTENT",
                                              "SPII",
                                              "IMAGE_SAFETY",
                                              "IMAGE_PROHIBITED_CONTENT",
                                              "IMAGE_RECITATION" };
    // The match is exact and case-sensitive, so "STOP", "MAX_TOKENS" and an empty reason all give
    // false.
    return blocking.contains (finishReason);
}

namespace
{
    // A reply that is not a JSON object, including one that failed to parse, reports no
    // withholding.
    Withholding withholdingOf (const juce::var& reply, AIProvider provider)
    {
        if (! reply.isObject())
            return {};

        switch (provider)
        {
            case AIProvider::OpenAI:
                if (const auto* choice = openAIAnswerChoice (reply["choices"]))
                {
                    // The content filter is checked before the refusal, so a filtered choice
                    // counts as a blocked answer under the fixed reason "content_filter".
                    if ((*choice)["finish_reason"].toString() == "content_filter")
                        return { Withholding::Kind::answerBlocked, "content_filter" };

                    const auto refusal = (*choice)["message"]["refusal"];
                    if (refusal.isString() && refusal.toString().isNotEmpty())
                        return { Withholding::Kind::declined, {} };
                }
                break;

            case AIProvider::Anthropic:
                // Anthropic names no reason, so the notice carries no bracketed word.
                if (reply["stop_reason"].toString() == "refusal")
                    return { Withholding::Kind::declined, {} };
                break;

            case AIProvider::Google:
            {
                const auto blockReason = reply["promptFeedback"]["blockReason"];
                // A block of the question itself is checked before the candidate's finish reason
                // and wins over it; "BLOCK_REASON_UNSPECIFIED" counts as no block.
                if (blockReason.isString() && blockReason.toString().isNotEmpty()
                    && blockReason.toString() != "BLOCK_REASON_UNSPECIFIED")
                    return { Withholding::Kind::requestBlocked, withholdingReason (blockReason) };

                // Only the first candidate is examined, which is the same candidate googleAnswer
                // reads.
                if (const auto* candidate = firstElement (reply, "candidates"))
                    if (isGoogleBlockingFinish ((*candidate)["finishReason"].toString()))
                        return { Withholding::Kind::answerBlocked, withholdingReason ((*candidate)["finishReason"]) };
                break;
            }
        }

        return {};
    }

    Answer answerIn (const juce::var& reply, AIProvider provider)
    {
        if (! reply.isObject())
            return {};

        switch (provider)
        {
            case AIProvider::OpenAI: return openAIAnswer (reply);
            case AIProvider::Anthropic: return anthropicAnswer (reply);
            case AIProvider::Google: return googleAnswer (reply);
        }

        // This is reached only for a value outside the three listed providers.
        return {};
    }
}

Withholding withholdingIn (const juce::String& responseText, AIProvider provider)
{
    return withholdingOf (parseProviderJson (responseText), provider);
}

juce::String withholdingNotice (const Withholding& withholding)
{
    // For example, reason "SAFETY" gives " (SAFETY)", and an empty reason adds nothing.
    const auto reason = withholding.reason.isEmpty() ? juce::String() : " (" + withholding.reason + ")";

    switch (withholding.kind)
    {
        case Withholding::Kind::declined: return "The model declined to answer" + reason + ".";
        case Withholding::Kind::answerBlocked: return "The provider blocked the answer" + reason + ".";
        case Withholding::Kind::requestBlocked: return "The provider blocked the request" + reason + ".";
        case Withholding::Kind::none: break;
    }

    return {};
}

CompletionReport reportWithheld (const juce::String& textSoFar, const Withholding& withholding)
{
    const auto notice = withholdingNotice (withholding);
    const auto status = withholding.kind == Withholding::Kind::declined ? "Declined" : "Blocked";
    // For example, text "Part" with an answer blocked for SAFETY gives "Part\n\nThe provider
    // blocked the answer (SAFETY)."; with no text, only the notice is shown. A withheld reply is
    // never marked as an analysis.
    return { status, textSoFar.isEmpty() ? notice : textSoFar + "\n\n" + notice, false };
}

juce::String extractAIResponse (const juce::String& responseText, AIProvider provider)
{
    return answerIn (parseProviderJson (responseText), provider).value_or (parseFailureText);
}

CompletionReport reportCompletion (int statusCode, const juce::String& responseText, AIProvider provider,
                                   bool isImageRequest, const ErrorContext& context)
{
    // An HTTP error and an empty successful body are both handed to the error report, and the
    // status code is shown in the label.
    if (statusCode != 200 || responseText.isEmpty())
        return { "Error: " + juce::String (statusCode), apiErrorReportForReply (statusCode, responseText, context),
                 false };

    // The reply is parsed once and the parsed value is shared by both readers.
    const auto reply = parseProviderJson (responseText);
    const auto found = answerIn (reply, provider);

    // The text found is kept. For example, an OpenAI refusal yields the refusal text followed by
    // "The model declined to answer."
    if (const auto withholding = withholdingOf (reply, provider); withholding.isWithheld())
        return reportWithheld (found.value_or (juce::String()), withholding);

    const auto answer = found.value_or (parseFailureText);

    // parseFailureText, or any answer whose text starts with "Error:", is reported as a parse
    // error and never as an analysis.
    if (answer.startsWith ("Error:"))
        return { "Parse error", answer, false };

    // For example, a text answer containing both "HEALTH:" and "REC1:" is flagged as an analysis;
    // if either marker is missing, it is not.
    const bool isAnalysis = ! isImageRequest && answer.contains ("HEALTH:") && answer.contains ("REC1:");
    return { "Ready", answer, isAnalysis };
}
} // namespace ai
