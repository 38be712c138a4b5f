#include "ai/ProviderProfiles.h"

#include <curl/curl.h>

#include <array>
#include <cstring>
#include <memory>
#include <optional>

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
        { AIProvider::OpenAI,
          "OpenAI",
          "platform.openai.com",
          "https://api.openai.com",
          "gpt-6.1-sol",
          "/v1",
          "/v1/chat/completions",
          "/v1/chat/completions",
          "/v1/models",
          { "max_completion_tokens", thinkingModelTokenLimit, -1.0 },
          openAICompatibleLimits,
          ownHostContextChars,
          otherHostContextChars },

        { AIProvider::Anthropic,
          "Anthropic",
          "console.anthropic.com",
          "https://api.anthropic.com",
          "claude-sonnet-5-5",
          "/v1",
          "/v1/messages",
          "/v1/messages",
          "/v1/models?limit=1000",
          { "max_tokens", thinkingModelTokenLimit, -1.0 },
          { "max_tokens", thinkingModelTokenLimit, -1.0 },
          ownHostContextChars,
          otherHostContextChars },

        // One multimodal model serves both text and image requests.
        { AIProvider::Google,
          "Google",
          "aistudio.google.com",
          "https://generativelanguage.googleapis.com",
          "gemini-3.8-flash",
          "/v1beta",
          "/v1beta/models/{model}:generateContent",
          "/v1beta/models/{model}:streamGenerateContent?alt=sse",
          "/v1beta/models?pageSize=1000",
          { nullptr, 0, -1.0 },
          { nullptr, 0, -1.0 },
          ownHostContextChars,
          otherHostContextChars },
    };

    bool isThisMachine (const juce::String& host)
    {
        return host == "localhost" || host.startsWith ("127.") || host == "[::1]" || host == "::1";
    }

    // Four decimal parts 0-255, nothing else. A leading zero is refused: the resolver
    // would read "010" as octal 8.
    std::optional<std::array<int, 4>> ipv4Parts (const juce::String& host)
    {
        juce::StringArray parts;
        parts.addTokens (host, ".", {});
        if (parts.size() != 4)
            return std::nullopt;

        std::array<int, 4> values {};
        for (int i = 0; i < 4; ++i)
        {
            if (parts[i].isEmpty() || parts[i].length() > 3 || ! parts[i].containsOnly ("0123456789")
                || (parts[i].length() > 1 && parts[i].startsWithChar ('0')))
                return std::nullopt;
            values[(size_t) i] = parts[i].getIntValue();
            if (values[(size_t) i] > 255)
                return std::nullopt;
        }
        return values;
    }

    bool isPrivateIPv4 (const std::array<int, 4>& a)
    {
        return a[0] == 127                               // loopback
            || a[0] == 10                                // private
            || (a[0] == 172 && a[1] >= 16 && a[1] <= 31) // private
            || (a[0] == 192 && a[1] == 168)              // private
            || (a[0] == 169 && a[1] == 254);             // link-local
    }

    bool isPrivateIPv6 (juce::String address)
    {
        address = address.removeCharacters ("[]").toLowerCase();
        if (! address.containsChar (':'))
            return false;

        if (address == "::1")
            return true;

        // An IPv4 address written as IPv6 counts as that IPv4 address.
        if (address.startsWith ("::ffff:"))
            if (const auto v4 = ipv4Parts (address.fromLastOccurrenceOf (":", false, false)))
                return isPrivateIPv4 (*v4);

        const auto first = address.upToFirstOccurrenceOf (":", false, false);
        if (first.length() != 4)
            return false;

        const auto high = first.getHexValue32();
        return (high & 0xfe00) == 0xfc00  // unique local fc00::/7
            || (high & 0xffc0) == 0xfe80; // link-local fe80::/10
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
        auto base = normalisedServiceAddress (typed);

        // Servers usually publish their base address with the version at the end.
        if (base.endsWithIgnoreCase (profile.apiVersionPrefix))
            base = withoutTrailingSlashes (base.dropLastCharacters ((int) std::strlen (profile.apiVersionPrefix)));

        return base;
    }

}

juce::String normalisedServiceAddress (const juce::String& typed)
{
    return withoutTrailingSlashes (withScheme (typed.trim()));
}

juce::String headerSafeKey (const juce::String& key)
{
    // A line break would end the header early and start another one.
    return key.removeCharacters ("\r\n");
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
    return baseUrl
        + juce::String (profile().streamedChatPath).replace ("{model}", juce::URL::addEscapeChars (model, true));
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

bool isLocalNetworkHost (const juce::String& hostName)
{
    const auto host = hostName.trim().toLowerCase();
    if (host.isEmpty())
        return false;

    if (host.startsWithChar ('[') || host.containsChar (':'))
        return isPrivateIPv6 (host);

    if (const auto v4 = ipv4Parts (host))
        return isPrivateIPv4 (*v4);

    // The resolver also reads "134744072" and "0x08080808" as addresses (8.8.8.8).
    if (host.containsOnly ("0123456789") || host.startsWith ("0x"))
        return false;

    if (! host.containsChar ('.'))
        return true;

    for (const auto* suffix : { ".localhost", ".local", ".lan", ".home.arpa", ".internal" })
        if (host.endsWith (suffix))
            return true;

    return false;
}

namespace
{
    struct UrlHandle
    {
        void operator() (CURLU* h) const { curl_url_cleanup (h); }
    };

    // The host that libcurl connects to for this address, lower case: it decodes percent
    // escapes, reads "134744072" or "0x7f.1" as IPv4 addresses and takes whatever comes
    // before the last "@" as credentials. Nothing when libcurl refuses the address.
    std::optional<juce::String> hostAsLibcurlReadsIt (const juce::String& address)
    {
        const std::unique_ptr<CURLU, UrlHandle> url (curl_url());
        if (url == nullptr || curl_url_set (url.get(), CURLUPART_URL, address.toRawUTF8(), 0) != CURLUE_OK)
            return std::nullopt;

        char* host = nullptr;
        if (curl_url_get (url.get(), CURLUPART_HOST, &host, CURLU_URLDECODE) != CURLUE_OK)
            return std::nullopt;

        const auto result = juce::String (juce::CharPointer_UTF8 (host)).toLowerCase();
        curl_free (host);
        return result;
    }

    // A host as it may be judged for a key in clear text: plain ASCII letters, digits,
    // "-", "_" and dots, or an IPv6 literal (its zone, "%25eth0", names only the
    // network card). Anything else could turn into another name on the way: a percent
    // escape, a character that name conversion makes into a dot, a trailing dot that
    // sends a name past the local search domains to the DNS.
    bool isPlainLocalHost (juce::String host)
    {
        if (host.startsWithChar ('['))
        {
            if (host.contains ("%25"))
                host = host.upToFirstOccurrenceOf ("%25", false, false) + "]";

            return host.endsWithChar (']') && host.containsOnly ("[]0123456789abcdef:.") && isLocalNetworkHost (host);
        }

        return host.isNotEmpty() && host.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789-_.")
            && ! host.endsWithChar ('.') && isLocalNetworkHost (host);
    }
}

juce::String addressProblem (const juce::String& url)
{
    const auto address = url.trim();
    const auto scheme = address.upToFirstOccurrenceOf ("://", false, false).toLowerCase();

    if (! address.contains ("://") || (scheme != "https" && scheme != "http"))
        return "Use an address that starts with https://.";

    const auto afterScheme = address.fromFirstOccurrenceOf ("://", false, false);
    if (afterScheme.isEmpty() || afterScheme.startsWithChar ('/') || hostOf (address).isEmpty())
        return "The address has no host name.";

    const auto reached = hostAsLibcurlReadsIt (address);
    if (! reached.has_value())
        return "This is not a valid address.";

    // Judged both as written and as reached, so that no reading of the address takes
    // the key elsewhere.
    if (scheme == "http" && ! (isPlainLocalHost (hostOf (address)) && isPlainLocalHost (*reached)))
        return "Use https:// for this address: plain http:// would send the key unencrypted, "
               "so it is allowed only for this computer and the local network.";

    return {};
}

ProviderEndpoint resolveEndpoint (AIProvider provider, const ProviderService& userChoice)
{
    const auto& profile = profileFor (provider);

    ProviderEndpoint endpoint;
    endpoint.provider = profile.provider;

    const auto typedBase = userChoice.baseUrl.trim();
    endpoint.baseUrl =
        normalisedBaseUrl (typedBase.isNotEmpty() ? typedBase : juce::String (profile.defaultBaseUrl), profile);
    endpoint.isProvidersOwnHost = hostOf (endpoint.baseUrl) == hostOf (profile.defaultBaseUrl);

    auto model = userChoice.model.trim();
    if (model.startsWith ("models/"))
        model = model.fromFirstOccurrenceOf ("models/", false, false);
    endpoint.model = model.isNotEmpty() ? model : juce::String (profile.defaultModel);

    endpoint.contextChars = userChoice.contextChars > 0 ? userChoice.contextChars
        : endpoint.isProvidersOwnHost                   ? profile.contextCharsOnOwnHost
                                                        : profile.contextCharsOnOtherHost;

    return endpoint;
}

juce::String authorisationHeaders (AIProvider provider, const juce::String& apiKey)
{
    const auto key = headerSafeKey (apiKey);

    switch (provider)
    {
        case AIProvider::Anthropic: return "x-api-key: " + key + "\r\nanthropic-version: 2023-06-01";
        case AIProvider::Google: return "x-goog-api-key: " + key;
        case AIProvider::OpenAI: break;
    }
    return "Authorization: Bearer " + key;
}

juce::String jsonRequestHeaders (AIProvider provider, const juce::String& apiKey)
{
    return authorisationHeaders (provider, apiKey) + "\r\nContent-Type: application/json";
}
} // namespace ai

namespace ai
{
ImageLimits imageLimitsFor (AIProvider provider)
{
    switch (provider)
    {
        // 5 MB per image (measured on the Base64 text), 8000 px per side, 32 MB per request.
        case AIProvider::Anthropic: return { 0, 5 * 1024 * 1024, 32000000, 8000, true };

        // Inline data: the whole request below 20 MB; PNG, JPEG, WebP, HEIC and HEIF only.
        case AIProvider::Google: return { 0, 0, 20000000, 0, false };

        // 20 MB per image, 50 MB per request; larger pictures are scaled by the service.
        case AIProvider::OpenAI: break;
    }
    return { 20000000, 0, 50000000, 0, true };
}
} // namespace ai
