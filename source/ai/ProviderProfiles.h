#pragma once

#include "settings/ProviderSettings.h"

// Everything that differs between the three AI services lives in one table of
// constants, one row per provider. Adding a provider means adding a row here and a body
// builder; the exchange, the reporting and the model list follow the row.
namespace ai
{
// How a request body bounds the answer. The member name matters: OpenAI's current
// models reject "max_tokens" and any non-default temperature, while the self-hosted
// servers that speak OpenAI's protocol only read "max_tokens".
struct AnswerLimits
{
    const char* tokenLimitMember; // nullptr: no limit is sent
    int tokenLimit;
    double temperature; // negative: not sent
};

struct ProviderProfile
{
    AIProvider provider;
    const char* displayName;
    const char* keyPageDomain;  // where users get their key, for the provider choice
    const char* defaultBaseUrl; // the provider's public host
    const char* defaultModel;
    const char* apiVersionPrefix; // first segment of every path, "/v1" or "/v1beta"
    const char* chatPath;         // "{model}" stands for the model id
    const char* streamedChatPath; // the same turn answered as server-sent events
    const char* modelListPath;
    AnswerLimits onOwnHost;
    AnswerLimits onOtherHost; // a proxy or a self-hosted server at a user-chosen address

    // How many characters of system prompt, history and new message a request may carry
    // unless the user set another budget: the newest turns that fit are sent.
    int contextCharsOnOwnHost;
    int contextCharsOnOtherHost;
};

const ProviderProfile& profileFor (AIProvider provider);

// A provider with the user's choices applied: the base address without a trailing
// slash (nor a repeated API version segment) and the model id to use.
struct ProviderEndpoint
{
    AIProvider provider = AIProvider::OpenAI;
    juce::String baseUrl;
    juce::String model;
    bool isProvidersOwnHost = true;
    int contextChars = 0; // the character budget of one request

    const ProviderProfile& profile() const { return profileFor (provider); }
    const AnswerLimits& answerLimits() const;
    juce::String chatUrl() const;
    juce::String streamUrl() const;
    juce::String modelListUrl() const;
};

// Blank settings fall back to the profile's defaults. A base address typed without a
// scheme gets "https://" ("http://" for this machine); a trailing "/v1" (or "/v1beta")
// is dropped because the paths carry it, and a model pasted as "models/<id>" loses the
// prefix.
ProviderEndpoint resolveEndpoint (AIProvider provider, const ProviderService& userChoice);

// A service address as typed, made usable: trimmed, a scheme added when missing
// ("http://" for this machine, "https://" elsewhere), no trailing slash.
juce::String normalisedServiceAddress (const juce::String& typed);

// A key as it may go into a header line: line breaks would start another header.
juce::String headerSafeKey (const juce::String& key);

// The host part of an address, lower case, without port or credentials.
juce::String hostOf (const juce::String& address);

// This computer or the local network, judged by the name or address as written:
// "localhost" and "*.localhost", loopback, private and link-local IPv4 and IPv6
// addresses, names without a dot ("gpu-box") and the names of home and office networks
// ("*.local", "*.lan", "*.home.arpa", "*.internal").
bool isLocalNetworkHost (const juce::String& host);

// Empty when a key may travel to this address; otherwise the reason it may not, fit to
// show: only http:// and https:// are spoken, and plain http:// (the key would cross the
// network unencrypted) only to this computer or the local network.
juce::String addressProblem (const juce::String& url);

// Header lines joined by "\r\n", no line break after the last. The key travels only in
// headers (never in an address, since addresses end up in logs and traces).
juce::String authorisationHeaders (AIProvider provider, const juce::String& apiKey);
juce::String jsonRequestHeaders (AIProvider provider, const juce::String& apiKey);
} // namespace ai

// What a provider accepts of one image sent inline, from its published limits. A limit
// of 0 means none is published. Base64 makes the text a third larger than the file.
namespace ai
{
struct ImageLimits
{
    juce::int64 maxImageBytes;        // the image file's own size
    juce::int64 maxEncodedImageBytes; // the Base64 text of the image
    juce::int64 maxRequestBytes;      // the whole request body
    int maxLongEdge;                  // pixels
    bool acceptsGif;
};

ImageLimits imageLimitsFor (AIProvider provider);
} // namespace ai
