#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace httplib { class Server; }

namespace testing_support
{
// An HTTP stand-in for the AI services on 127.0.0.1 and an ephemeral port. Point a
// provider at it through its base-address setting; it records every request and
// answers with whatever reply it was given (by default for every path, or per path).
class FakeProviderServer
{
public:
    struct Request
    {
        std::string method;
        std::string target;     // path and query as sent
        std::string path;
        std::multimap<std::string, std::string> headers;   // names in lower case
        std::string body;

        bool hasHeader (const std::string& lowerCaseName) const { return headers.count (lowerCaseName) > 0; }
        std::string header (const std::string& lowerCaseName) const;
    };

    struct Reply
    {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        int delayMs = 0;
        bool neverReply = false;    // hold the request until the server goes away
        std::vector<std::pair<std::string, std::string>> headers {};
    };

    FakeProviderServer();
    ~FakeProviderServer();

    int port() const { return boundPort; }
    juce::String baseUrl() const { return "http://127.0.0.1:" + juce::String (boundPort); }

    void replyWith (Reply reply);
    void replyTo (const std::string& path, Reply reply);

    std::vector<Request> requests() const;
    Request lastRequest() const;
    bool waitForRequests (size_t count, int timeoutMs = 5000) const;

    // Stops listening; later connections are refused.
    void stop();

private:
    Reply replyFor (const std::string& path) const;
    void record (Request request);
    void holdUntilReleased();

    std::unique_ptr<httplib::Server> server;
    std::unique_ptr<std::thread> listener;
    int boundPort = 0;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    Reply defaultReply;
    std::map<std::string, Reply> repliesByPath;
    std::vector<Request> recorded;
    bool released = false;
};

// The services' reply shapes, as they arrive today.
namespace provider_replies
{
std::string jsonString (const juce::String& text);

std::string openAIAnswer (const juce::String& text);
std::string openAINullContent();
std::string openAIRefusal (const juce::String& refusal);
std::string openAIError (const juce::String& message);

std::string anthropicAnswer (const juce::String& text);
std::string anthropicAnswerAfterThinking (const juce::String& text);
std::string anthropicError (const juce::String& message);

std::string googleAnswer (const juce::String& text);
std::string googleAnswerAfterThought (const juce::String& text);
std::string googleError (const juce::String& message);

// The web search service's reply: its summary answer (null when empty) and results.
struct SearchResult
{
    juce::String title;
    juce::String content;
};
std::string webSearchAnswer (const juce::String& query, const juce::String& answer,
                             const std::vector<SearchResult>& results);
std::string webSearchError (const juce::String& detail);

std::string openAIModelList (const std::vector<std::string>& ids);
std::string anthropicModelList (const std::vector<std::string>& ids);
std::string googleModelList (const std::vector<std::string>& generateContentModels,
                             const std::vector<std::string>& embeddingModels);
} // namespace provider_replies
} // namespace testing_support
