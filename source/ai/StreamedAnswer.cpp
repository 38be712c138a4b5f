#include "ai/StreamedAnswer.h"

#include "ai/ProviderErrors.h"
#include "ai/ProviderJson.h"

namespace ai
{
const char* const stoppedMark = "*(stopped)*";

namespace
{
    int numericCode (const juce::var& value)
    {
        return value.isInt() || value.isInt64() || value.isDouble() ? (int) value : 0;
    }
}

StreamedAnswer::StreamedAnswer (AIProvider p) : provider (p)
{}

bool StreamedAnswer::take (const ServerSentEvents::Event& event)
{
    const auto before = answerBytes.size();

    if (provider == AIProvider::OpenAI && event.data.trim() == "[DONE]")
    {
        complete = true;
        return false;
    }

    const auto data = parseProviderJson (event.data);
    if (! data.isObject())
        return false;

    switch (provider)
    {
        case AIProvider::OpenAI: takeOpenAI (data); break;
        case AIProvider::Anthropic:
            takeAnthropic (event.name.isNotEmpty() ? event.name : data["type"].toString(), data);
            break;
        case AIProvider::Google: takeGoogle (data); break;
    }

    return answerBytes.size() != before;
}

void StreamedAnswer::append (const juce::String& piece)
{
    answerBytes.append (piece.toRawUTF8(), piece.getNumBytesAsUTF8());
    answerBehind = true;
    sawText = true;
}

const juce::String& StreamedAnswer::text() const
{
    if (answerBehind)
    {
        answer = juce::String::fromUTF8 (answerBytes.data(), (int) answerBytes.size());
        answerBehind = false;
    }

    return answer;
}

void StreamedAnswer::fail (int statusCode, const juce::var& event)
{
    failed = true;
    code = statusCode;
    errorText = errorMessageIn (event);
}

void StreamedAnswer::takeOpenAI (const juce::var& data)
{
    if (data.hasProperty ("error"))
    {
        // Its error object names no HTTP status: its code or type stands for one.
        const auto error = data["error"];
        auto status = numericCode (error["code"]);
        if (status == 0)
            status = statusForErrorName (error["code"].toString());
        if (status == 0)
            status = statusForErrorName (error["type"].toString());

        fail (status, data);
        return;
    }

    const auto* answerChoice = openAIAnswerChoice (data["choices"]);
    if (answerChoice == nullptr)
        return;

    const auto& choice = *answerChoice;
    const auto delta = choice["delta"];

    if (delta["content"].isString())
        append (delta["content"].toString());
    else if (delta.hasProperty ("content"))
        sawText = true;

    if (delta["refusal"].isString())
    {
        append (delta["refusal"].toString());
        if (withheld.kind == Withholding::Kind::none && delta["refusal"].toString().isNotEmpty())
            withheld = { Withholding::Kind::declined, {} };
    }

    if (choice["finish_reason"].isString())
    {
        complete = true;
        if (choice["finish_reason"].toString() == "content_filter")
            withheld = { Withholding::Kind::answerBlocked, "content_filter" };
    }
}

void StreamedAnswer::takeAnthropic (const juce::String& type, const juce::var& data)
{
    if (type == "content_block_start" && data["content_block"]["type"].toString() == "text")
    {
        append (data["content_block"]["text"].toString());
    }
    else if (type == "content_block_delta" && data["delta"]["type"].toString() == "text_delta")
    {
        append (data["delta"]["text"].toString());
    }
    else if (type == "message_delta" && data["delta"]["stop_reason"].toString() == "refusal")
    {
        withheld = { Withholding::Kind::declined, {} };
    }
    else if (type == "message_stop")
    {
        complete = true;
    }
    else if (type == "error")
    {
        fail (statusForErrorName (data["error"]["type"].toString()), data);
    }
}

void StreamedAnswer::takeGoogle (const juce::var& data)
{
    if (data.hasProperty ("error"))
    {
        fail (numericCode (data["error"]["code"]), data);
        return;
    }

    // A blocked question gets one event with no candidates: the stream ends there.
    const auto blockReason = data["promptFeedback"]["blockReason"];
    if (blockReason.isString() && blockReason.toString().isNotEmpty()
        && blockReason.toString() != "BLOCK_REASON_UNSPECIFIED")
    {
        withheld = { Withholding::Kind::requestBlocked, withholdingReason (blockReason) };
        complete = true;
        return;
    }

    const auto* candidates = data["candidates"].getArray();
    if (candidates == nullptr || candidates->isEmpty())
        return;

    const auto& candidate = candidates->getReference (0);

    if (const auto* parts = candidate["content"]["parts"].getArray())
        for (const auto& part : *parts)
            if (part.hasProperty ("text") && ! static_cast<bool> (part["thought"]))
                append (part["text"].toString());

    if (candidate["finishReason"].isString())
    {
        complete = true;
        if (isGoogleBlockingFinish (candidate["finishReason"].toString()))
            withheld = { Withholding::Kind::answerBlocked, withholdingReason (candidate["finishReason"]) };
    }
}

CompletionReport reportStreamedCompletion (const StreamedReply& reply)
{
    if (reply.stopped)
        return { "Stopped", reply.answer.isEmpty() ? juce::String (stoppedMark) : reply.answer + "\n\n" + stoppedMark,
                 false };

    if (! reply.streamed)
        return reportCompletion (reply.statusCode, reply.responseText, reply.provider, false, reply.context);

    if (reply.statusCode == 200 && reply.complete && ! reply.providerError)
    {
        if (reply.withholding.isWithheld())
            return reportWithheld (reply.answer, reply.withholding);

        // The same answer given whole: an answer without any text piece reads as the
        // reply shape missing, except on OpenAI, whose null content is an empty answer.
        const auto answer = ! reply.answerHasText && reply.provider != AIProvider::OpenAI
            ? juce::String (parseFailureText)
            : reply.answer;

        if (answer.startsWith ("Error:"))
            return { "Parse error", answer, false };

        return { "Ready", answer, answer.contains ("HEALTH:") && answer.contains ("REC1:") };
    }

    const auto code = reply.providerError ? reply.providerErrorCode : 0;
    const auto errorText =
        apiErrorReport (code, reply.providerError ? reply.providerErrorMessage : juce::String(), reply.context, true);
    return { "Error: " + juce::String (code), reply.answer.isEmpty() ? errorText : reply.answer + "\n\n" + errorText,
             false };
}
} // namespace ai
