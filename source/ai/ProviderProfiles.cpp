#include "ai/ProviderProfiles.h"

#include <cstring>

namespace ai
{
namespace
{
    // Current models think before they answer, and on both OpenAI and Anthropic the
    // thinking counts against the token limit: 1500 tokens would leave many answers
    // empty. The larger cap leaves room for it; the answer format keeps replies short.
    constexpr int thinkingModelTokenLimit = 16000;

    // About four characters make a token. The services' current models take far more
    // than this; the budget keeps a long chat's requests fast and affordable, and the
    // system prompt alone is some 15,000 characters. Servers at other addresses are
    // often local models with a context of 8,000 tokens or so.
    constexpr int ownHostContextChars = 200000;
    constexpr int otherHostContextChars = 24000;

    // What OpenAI-compatible servers (local model runners, proxies) accept.
    constexpr AnswerLimits openAICompatibleLimits { "max_tokens", 1500, 0.7 };

    const ProviderProfile profiles[] {
        { AIProvider::OpenAI, "OpenAI", "platform.openai.com",
          "https://api.openai.com", "gpt-6.1-sol",
          "/v1", "/v1/chat/completions", "/v1/chat/completions", "/v1/models",
          { "max_completion_tokens", thinkingModelTokenLimit, -1.0 },
          openAICompatibleLimits,
          ownHostContextChars, otherHostContextChars },

        { AIProvider::Anthropic, "Anthropic", "console.anthropic.com",
          "https://api.anthropic.com", "claude-sonnet-5-5",
          "/v1", "/v1/messages", "/v1/messages", "/v1/models?limit=1000",
          { "max_tokens", thinkingModelTokenLimit, -1.0 },
          { "max_tokens", thinkingModelTokenLimit, -1.0 },
          ownHostContextChars, otherHostContextChars },

        // One multimodal model serves both text and image requests.
        { AIProvider::Google, "Google", "aistudio.google.com",
          "https://generativelanguage.googleapis.com", "gemini-3.8-flash",
          "/v1beta", "/v1beta/models/{model}:generateContent", "/v1beta/models/{model}:streamGenerateContent?alt=sse",
          "/v1beta/models?pageSize=1000",
          { nullptr, 0, -1.0 },
          { nullptr, 0, -1.0 },
          ownHostContextChars, otherHostContextChars },
    };

    bool isThisMachine (const juce::String& host)
    {
        return host == "localhost" || host.startsWith ("127.") || host == "[::1]" || host == "::1";
    }

    juce::String withScheme (const juce::String& address)
    {
        if (address.contains ("://"))
            return address;

        return (isThisMachine (hostOf ("http://" + address)) ? "http://" : "https://") + address;
    }

    juce::String withoutTrailingSlashes (juce::String address)
    {
        while (address.endsWithChar ('/'))
            address = address.dropLastCharacters (1);
        return address;
    }

    juce::String normalisedBaseUrl (const juce::String& typed, const ProviderProfile& profile)
    {
        auto base = withoutTrailingSlashes (withScheme (typed.trim()));

        // Servers usually publish their base address with the version at the end.
        if (base.endsWithIgnoreCase (profile.apiVersionPrefix))
            base = withoutTrailingSlashes (base.dropLastCharacters ((int) std::strlen (profile.apiVersionPrefix)));

        return base;
    }

    juce::String cleanedKey (const juce::String& apiKey)
    {
        // A line break would end the header early and start another one.
        return apiKey.removeCharacters ("\r\n");
    }
}

const ProviderProfile& profileFor (AIProvider provider)
{
    for (const auto& profile : profiles)
        if (profile.provider == provider)
            return profile;

    return profiles[0];
}

const AnswerLimits& ProviderEndpoint::answerLimits() const
{
    return isProvidersOwnHost ? profile().onOwnHost : profile().onOtherHost;
}

juce::String ProviderEndpoint::chatUrl() const
{
    return baseUrl + juce::String (profile().chatPath).replace ("{model}", juce::URL::addEscapeChars (model, true));
}

juce::String ProviderEndpoint::streamUrl() const
{
    return baseUrl + juce::String (profile().streamedChatPath).replace ("{model}", juce::URL::addEscapeChars (model, true));
}

juce::String ProviderEndpoint::modelListUrl() const
{
    return baseUrl + profile().modelListPath;
}

juce::String hostOf (const juce::String& address)
{
    auto rest = address.trim().fromFirstOccurrenceOf ("://", false, false);
    if (rest.isEmpty())
        rest = address.trim();

    auto authority = rest.upToFirstOccurrenceOf ("/", false, false)
                         .upToFirstOccurrenceOf ("?", false, false)
                         .upToFirstOccurrenceOf ("#", false, false);
    authority = authority.fromLastOccurrenceOf ("@", false, false);

    if (authority.startsWithChar ('['))
        return authority.upToFirstOccurrenceOf ("]", true, false).toLowerCase();

    return authority.upToFirstOccurrenceOf (":", false, false).toLowerCase();
}

ProviderEndpoint resolveEndpoint (AIProvider provider, const ProviderService& userChoice)
{
    const auto& profile = profileFor (provider);

    ProviderEndpoint endpoint;
    endpoint.provider = profile.provider;

    const auto typedBase = userChoice.baseUrl.trim();
    endpoint.baseUrl = normalisedBaseUrl (typedBase.isNotEmpty() ? typedBase : juce::String (profile.defaultBaseUrl), profile);
    endpoint.isProvidersOwnHost = hostOf (endpoint.baseUrl) == hostOf (profile.defaultBaseUrl);

    auto model = userChoice.model.trim();
    if (model.startsWith ("models/"))
        model = model.fromFirstOccurrenceOf ("models/", false, false);
    endpoint.model = model.isNotEmpty() ? model : juce::String (profile.defaultModel);

    endpoint.contextChars = userChoice.contextChars > 0 ? userChoice.contextChars
                          : endpoint.isProvidersOwnHost ? profile.contextCharsOnOwnHost
                                                        : profile.contextCharsOnOtherHost;

    return endpoint;
}

juce::String authorisationHeaders (AIProvider provider, const juce::String& apiKey)
{
    const auto key = cleanedKey (apiKey);

    switch (provider)
    {
        case AIProvider::Anthropic: return "x-api-key: " + key + "\r\nanthropic-version: 2023-06-01";
        case AIProvider::Google:    return "x-goog-api-key: " + key;
        case AIProvider::OpenAI:    break;
    }
    return "Authorization: Bearer " + key;
}

juce::String jsonRequestHeaders (AIProvider provider, const juce::String& apiKey)
{
    return authorisationHeaders (provider, apiKey) + "\r\nContent-Type: application/json";
}
} // namespace ai
