#include "ai/ProviderErrors.h"

#include "ai/ProviderJson.h"
#include "ai/ProviderProfiles.h"

namespace ai
{
const char* const hiddenKeyText = "[key hidden]";

namespace
{
    bool isKeyCharacter (juce::juce_wchar c)
    {
        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '-' || c == '_' || c == '*';
    }

    // A word that may be a key: it carries a known key prefix, or it is a long run of
    // letters and digits with both in it (no word of a sentence looks like that).
    bool looksLikeKey (const juce::String& word)
    {
        if (word.contains ("sk-") || word.contains ("AIza"))
            return true;

        if (word.length() < 24
            || ! word.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_*"))
            return false;

        return word.containsAnyOf ("0123456789")
            && word.containsAnyOf ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    }

    juce::String withKeysHidden (const juce::String& line, const juce::String& apiKey)
    {
        auto text = line;
        if (const auto key = apiKey.trim(); key.length() >= 4)
            text = text.replace (key, hiddenKeyText);

        juce::StringArray words;
        words.addTokens (text, " ", {});

        for (auto& word : words)
        {
            // The word without what surrounds it in a sentence ("sk-abc." or "(AIza...)").
            int start = 0, end = word.length();
            while (start < end && ! isKeyCharacter (word[start]))
                ++start;
            while (end > start && ! isKeyCharacter (word[end - 1]))
                --end;

            if (looksLikeKey (word.substring (start, end)))
                word = word.substring (0, start) + hiddenKeyText + word.substring (end);
        }

        return words.joinIntoString (" ");
    }

    juce::String oneLine (const juce::String& text)
    {
        juce::String line;
        bool space = false;

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;
            if (juce::CharacterFunctions::isWhitespace (c) || c < 0x20 || c == 0x7f)
            {
                space = line.isNotEmpty();
                continue;
            }

            if (space)
                line << ' ';
            line << juce::String::charToString (c);
            space = false;
        }

        return line;
    }

    juce::String firstSentence (const juce::String& line)
    {
        for (int i = 1; i + 1 < line.length(); ++i)
        {
            if ((line[i] != '.' && line[i] != '!' && line[i] != '?') || line[i + 1] != ' ')
                continue;

            // Google's "Resource has been exhausted (e.g. check quota)." is one sentence.
            const auto ending = line.substring (juce::jmax (0, i - 3), i + 1).toLowerCase();
            if (ending == "e.g." || ending == "i.e.")
                continue;

            return line.substring (0, i + 1);
        }

        return line;
    }

    juce::String capped (const juce::String& line)
    {
        if (line.length() <= maxErrorMessageLength)
            return line;

        auto cut = line.substring (0, maxErrorMessageLength - 3);
        if (const auto lastSpace = cut.lastIndexOfChar (' '); lastSpace > maxErrorMessageLength / 2)
            cut = cut.substring (0, lastSpace);

        return cut + "...";
    }
}

juce::String errorMessageIn (const juce::var& body)
{
    const auto& reply = body.isArray() && body.size() > 0 ? body[0] : body;
    const auto error = reply["error"];

    if (error.isString())
        return error.toString();

    if (error.isObject() && error["message"].isString())
        return error["message"].toString();

    return {};
}

juce::String readableErrorMessage (const juce::String& message, const juce::String& apiKey)
{
    // Keys are hidden before the sentence is cut, so no cut can leave part of one behind.
    return capped (firstSentence (withKeysHidden (oneLine (message), apiKey)));
}

juce::String shownAddress (const juce::String& address)
{
    const auto trimmed = address.trim();
    if (! trimmed.contains ("://"))
        return {};

    const auto scheme = trimmed.upToFirstOccurrenceOf ("://", false, false);
    const auto authority = trimmed.fromFirstOccurrenceOf ("://", false, false)
                               .upToFirstOccurrenceOf ("/", false, false)
                               .upToFirstOccurrenceOf ("?", false, false)
                               .upToFirstOccurrenceOf ("#", false, false)
                               .fromLastOccurrenceOf ("@", false, false); // never a user name or password

    return authority.isEmpty() ? juce::String() : scheme + "://" + authority;
}

juce::String errorAction (int statusCode, const ErrorContext& context)
{
    if (statusCode == 0)
    {
        const auto address = shownAddress (context.address);
        if (address.isEmpty())
            return "Could not reach the provider: check the internet connection.";

        if (isLocalNetworkHost (hostOf (address)))
            return "Could not reach " + address + ": is the local server running?";

        return "Could not reach " + address + ": check the internet connection and the address in Settings.";
    }

    if (statusCode == 401 || statusCode == 403)
        return "The key was refused: check it in Settings.";

    if (statusCode == 402 || statusCode == 429)
        return "Rate limit or credit reached: wait a minute, or check your plan and credit with the provider.";

    if (statusCode == 404)
        return "The address or model was not found: check them in Settings.";

    if (statusCode >= 500 && statusCode <= 599)
        return "The provider is busy: try again in a moment.";

    return {};
}

int statusForErrorName (const juce::String& name)
{
    struct Entry
    {
        const char* name;
        int status;
    };
    static constexpr Entry table[] {
        // Anthropic's error types
        { "invalid_request_error", 400 },
        { "authentication_error", 401 },
        { "billing_error", 402 },
        { "permission_error", 403 },
        { "not_found_error", 404 },
        { "request_too_large", 413 },
        { "rate_limit_error", 429 },
        { "api_error", 500 },
        { "timeout_error", 504 },
        { "overloaded_error", 529 },
        // OpenAI's error codes and types
        { "invalid_api_key", 401 },
        { "insufficient_quota", 429 },
        { "rate_limit_exceeded", 429 },
        { "server_error", 500 },
        { "service_unavailable", 503 },
    };

    for (const auto& entry : table)
        if (name == entry.name)
            return entry.status;
    return 0;
}

juce::String apiErrorReport (int statusCode, const juce::String& providerMessage, const ErrorContext& context,
                             bool reachedServer)
{
    juce::StringArray lines { "API Error (code " + juce::String (statusCode) + ")" };

    if (const auto message = readableErrorMessage (providerMessage, context.apiKey); message.isNotEmpty())
        lines.add ("The provider says: \"" + message + "\"");

    const auto action = statusCode == 0 && reachedServer ? juce::String ("The answer broke off: try again.")
                                                         : errorAction (statusCode, context);
    if (action.isNotEmpty())
        lines.add (action);

    return lines.joinIntoString ("\n");
}

juce::String apiErrorReportForReply (int statusCode, const juce::String& responseText, const ErrorContext& context)
{
    const auto message = responseText.isEmpty() ? juce::String() : errorMessageIn (parseProviderJson (responseText));
    return apiErrorReport (statusCode, message, context, statusCode != 0);
}
} // namespace ai
