#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace httplib
{
class Server;
}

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
        std::string target; // path and query as sent
        std::string path;
        std::multimap<std::string, std::string> headers; // names in lower case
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
        bool neverReply = false; // hold the request until the server goes away
        std::vector<std::pair<std::string, std::string>> headers {};

        // Not empty: the body is sent as these pieces, each after eventDelayMs, with the
        // content type eventsContentType (the body member is not sent). "{sent-us}" in
        // a piece becomes the steady clock's time in microseconds as it is sent.
        std::vector<std::string> events {};
        int eventDelayMs = 0;
        bool dropAfterEvents = false; // break the connection instead of ending the body
        std::string eventsContentType = "text/event-stream";
    };

    FakeProviderServer();
    ~FakeProviderServer();

    int port() const { return boundPort; }
    juce::String baseUrl() const { return "http://127.0.0.1:" + juce::String (boundPort); }

    void replyWith (Reply reply);
    // path may carry a query ("/v1/models?after_id=m2"): a request whose target is
    // exactly that gets this reply before one for its path alone.
    void replyTo (const std::string& path, Reply reply);

    std::vector<Request> requests() const;
    Request lastRequest() const;
    bool waitForRequests (size_t count, int timeoutMs = 5000) const;

    // Stops listening; later connections are refused.
    void stop();

private:
    Reply replyFor (const std::string& target, const std::string& path) const;
    void record (Request request);
    void holdUntilReleased();
    bool waitUnlessReleased (int milliseconds); // false once the server goes away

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
    // One page of a longer list: "has_more" with the last id, or Google's "nextPageToken".
    std::string anthropicModelListPage (const std::vector<std::string>& ids, bool hasMore);
    std::string googleModelListPage (const std::vector<std::string>& ids, const std::string& nextPageToken);
    std::string googleModelList (const std::vector<std::string>& generateContentModels,
                                 const std::vector<std::string>& embeddingModels);

    // Streamed answers, one server-sent event per element, the answer cut into the given
    // pieces. Each provider's stream opens with reasoning that is not part of the answer.
    std::vector<std::string> openAIStream (const std::vector<juce::String>& pieces);
    std::vector<std::string> anthropicStream (const std::vector<juce::String>& pieces);
    std::vector<std::string> googleStream (const std::vector<juce::String>& pieces);

    // Answers held back, whole and streamed: the model declines (OpenAI's refusal, Anthropic's
    // "refusal" stop reason), or the provider blocks the answer after some text (OpenAI's
    // content filter, Google's SAFETY finish) or the question (Google's prompt feedback).
    std::string openAIContentFiltered (const juce::String& textSoFar);
    std::vector<std::string> openAIRefusalStream (const std::vector<juce::String>& pieces);
    std::vector<std::string> openAIContentFilteredStream (const std::vector<juce::String>& pieces);
    std::string anthropicRefusal (const juce::String& textSoFar);
    std::vector<std::string> anthropicRefusalStream (const std::vector<juce::String>& pieces);
    std::string googleBlockedQuestion (const juce::String& blockReason);
    std::vector<std::string> googleBlockedQuestionStream (const juce::String& blockReason);
    std::string googleBlockedAnswer (const juce::String& textSoFar, const juce::String& finishReason);
    std::vector<std::string> googleBlockedAnswerStream (const std::vector<juce::String>& pieces,
                                                        const juce::String& finishReason);

    // The provider's own report of a failure in the middle of a stream.
    std::string openAIStreamError (const juce::String& message);
    std::string anthropicStreamError (const juce::String& type, const juce::String& message);
    std::string googleStreamError (int code, const juce::String& message);

    // A stream as the provider sends it, with the error taking the place of the end.
    std::vector<std::string> withoutEnd (std::vector<std::string> events, size_t endEvents);
} // namespace provider_replies
} // namespace testing_support
