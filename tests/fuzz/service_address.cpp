// A service address as the user types it or the settings file holds it. Whatever the
// text, an address allowed to carry a key over plain http:// reaches, as libcurl reads
// it, this computer or the local network.
#include "FuzzSupport.h"

#include "ai/ProviderProfiles.h"
#include "ai/Utf8Text.h"

#include <curl/curl.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto typed = ai::textFromUtf8Bytes (reinterpret_cast<const char*> (data), size);

    ai::hostOf (typed);
    const auto address = ai::normalisedServiceAddress (typed);

    for (const auto& candidate : { typed.trim(), address })
    {
        if (ai::addressProblem (candidate).isNotEmpty() || ! candidate.startsWithIgnoreCase ("http://"))
            continue;

        auto* url = curl_url();
        fuzz::require (curl_url_set (url, CURLUPART_URL, candidate.toRawUTF8(), 0) == CURLUE_OK,
                       "an accepted address is one libcurl reads");

        char* host = nullptr;
        fuzz::require (curl_url_get (url, CURLUPART_HOST, &host, CURLU_URLDECODE) == CURLUE_OK,
                       "an accepted address has a host libcurl reads");
        fuzz::require (ai::isLocalNetworkHost (juce::String (juce::CharPointer_UTF8 (host)).toLowerCase()),
                       "a key in clear text goes only to a local host as libcurl reaches it");
        curl_free (host);
        curl_url_cleanup (url);
    }
    return 0;
}
