#include "ai/FakeProviderServer.h"

#include <httplib.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace testing_support
{
// Expects an already lower-cased name, because the handler stores every header name in lower case.
// Returns an empty string when the name is absent, so use hasHeader to tell a missing header from
// an empty one.
std::string FakeProviderServer::Request::header (const std::string& lowerCaseName) const
{
    const auto found = headers.find (lowerCaseName);
    return found != headers.end() ? found->second : std::string();
}

// The server exists and is listening by the time the constructor returns, unless binding failed.
FakeProviderServer::FakeProviderServer() : server (std::make_unique<httplib::Server>())
{
    // A client that gave up closes its socket; answering it must not kill the tests.
    std::signal (SIGPIPE, SIG_IGN);

    // Idle keep-alive connections close after one second.
    server->set_keep_alive_timeout (1);

    // httplib may run this on several worker threads at once, which is why every shared member is
    // touched only under the mutex.
    auto handle = [this] (const httplib::Request& in, httplib::Response& out)
    {
        Request request;
        request.method = in.method;
        request.target = in.target;
        request.path = in.path;
        request.body = in.body;
        // "Content-Type" is stored as "content-type", so lookups through header and hasHeader do
        // not depend on how the client capitalised the name.
        for (const auto& [name, value] : in.headers)
            request.headers.emplace (juce::String (name).toLowerCase().toStdString(), value);

        // The request is recorded before any delay or hold, so waitForRequests sees a request even
        // when its reply is held by neverReply.
        record (request);

        // The reply is copied under the lock. Later replyWith or replyTo calls therefore cannot
        // change a reply already being sent, and the event lambda below captures this copy.
        const auto reply = replyFor (in.target, in.path);

        // Blocks this worker thread until stop sets released. After that the handler carries on
        // and fills the response as usual. delayMs, by contrast, is a plain sleep that stop does
        // not cut short.
        if (reply.neverReply)
            holdUntilReleased();
        else if (reply.delayMs > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (reply.delayMs));

        out.status = reply.status;
        for (const auto& [name, value] : reply.headers)
            out.set_header (name.c_str(), value);

        // With no events the whole body goes out at once under contentType. eventsContentType
        // applies only to the chunked path.
        if (reply.events.empty())
        {
            out.set_content (reply.body, reply.contentType.c_str());
            return;
        }

        // The provider lambda captures by value and is called once per chunk, so the index of the
        // next event is kept in a shared_ptr to survive from call to call.
        auto next = std::make_shared<size_t> (0);
        out.set_chunked_content_provider (
            reply.eventsContentType,
            [this, reply, next] (size_t, httplib::DataSink& sink)
            {
                // The wait comes before every call, including the one that ends the body. Three
                // events with eventDelayMs 10 therefore take four waits, about 40 ms, before done.
                // Once stop releases the server the call returns false and the stream is
                // abandoned.
                if (! waitUnlessReleased (reply.eventDelayMs))
                    return false;

                // All events are sent. Returning false here drops the connection without the
                // closing chunk, while sink.done ends the body normally.
                if (*next >= reply.events.size())
                {
                    if (reply.dropAfterEvents)
                        return false;
                    sink.done();
                    return true;
                }

                // The event is copied so that filling in the stamp leaves the stored event
                // unchanged. Only the first "{sent-us}" in an event is replaced.
                auto event = reply.events[(*next)++];
                const std::string stamp ("{sent-us}");
                if (const auto at = event.find (stamp); at != std::string::npos)
                    event.replace (at, stamp.size(),
                                   std::to_string (std::chrono::duration_cast<std::chrono::microseconds> (
                                                       std::chrono::steady_clock::now().time_since_epoch())
                                                       .count()));
                // A failed write, for example to a client that has gone away, returns false and
                // stops the provider.
                return sink.write (event.data(), event.size());
            });
    };

    // The ".*" pattern matches any path. Only GET and POST are routed to the handler.
    server->Get (".*", handle);
    server->Post (".*", handle);

    // bind_to_any_port yields -1 when binding fails, and port() then reports that value.
    boundPort = server->bind_to_any_port ("127.0.0.1");
    listener = std::make_unique<std::thread> ([this] { server->listen_after_bind(); });

    // Waiting for is_running keeps the first test request from being refused. The check on
    // boundPort avoids spinning forever when binding failed.
    while (boundPort > 0 && ! server->is_running())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

FakeProviderServer::~FakeProviderServer()
{
    stop();
}

// The destructor also calls this. Setting released before server->stop lets held handlers and
// paced streams return, so the server can finish and the listener can be joined. On a second call
// the thread is already joined and the join is skipped.
void FakeProviderServer::stop()
{
    {
        // released is set under the lock so a waiter cannot miss the change between checking its
        // predicate and sleeping.
        const std::lock_guard<std::mutex> lock (mutex);
        released = true;
    }
    changed.notify_all();

    server->stop();

    if (listener != nullptr && listener->joinable())
        listener->join();
}

// Used for any request whose target and path have no reply of their own. It replaces the previous
// default.
void FakeProviderServer::replyWith (Reply reply)
{
    const std::lock_guard<std::mutex> lock (mutex);
    defaultReply = std::move (reply);
}

// A second reply for the same key replaces the first.
void FakeProviderServer::replyTo (const std::string& path, Reply reply)
{
    const std::lock_guard<std::mutex> lock (mutex);
    repliesByPath[path] = std::move (reply);
}

// Lookup order is exact target, then path, then default. If only "/v1/models" is registered, a
// request for "/v1/models?limit=5" finds no exact match and gets the path reply. The result is
// returned by value.
FakeProviderServer::Reply FakeProviderServer::replyFor (const std::string& target, const std::string& path) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (const auto exact = repliesByPath.find (target); exact != repliesByPath.end())
        return exact->second;
    const auto found = repliesByPath.find (path);
    return found != repliesByPath.end() ? found->second : defaultReply;
}

// The notify comes after the lock is released and wakes waitForRequests so it can recount.
void FakeProviderServer::record (Request request)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        recorded.push_back (std::move (request));
    }
    changed.notify_all();
}

// The predicate makes spurious wakeups, and the notifications sent by record, go back to waiting.
// Only released ends the hold.
void FakeProviderServer::holdUntilReleased()
{
    std::unique_lock<std::mutex> lock (mutex);
    changed.wait (lock, [this] { return released; });
}

// wait_for with a predicate returns true when released is set, so the negation is true only when
// the full time passed without a stop. Negative delays are clamped to zero, which just checks the
// flag once.
bool FakeProviderServer::waitUnlessReleased (int milliseconds)
{
    std::unique_lock<std::mutex> lock (mutex);
    return ! changed.wait_for (lock, std::chrono::milliseconds (juce::jmax (0, milliseconds)),
                               [this] { return released; });
}

// Returns a copy, so the caller's snapshot does not change as new requests arrive.
std::vector<FakeProviderServer::Request> FakeProviderServer::requests() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return recorded;
}

// When nothing has been recorded, returns a default Request with every field empty.
FakeProviderServer::Request FakeProviderServer::lastRequest() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return recorded.empty() ? Request() : recorded.back();
}

// Counts every request since construction, not just those after the call. A count of 0 returns
// true at once, and a timeout returns false.
bool FakeProviderServer::waitForRequests (size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock (mutex);
    return changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&] { return recorded.size() >= count; });
}

namespace provider_replies
{
    // JSON::toString on a string var gives a quoted, escaped literal. Callers splice the result
    // directly, with no quotes of their own.
    std::string jsonString (const juce::String& text)
    {
        return juce::JSON::toString (juce::var (text)).toStdString();
    }

    // The text is the message content and the finish reason is "stop".
    std::string openAIAnswer (const juce::String& text)
    {
        return R"({"id":"chatcmpl-Cq1","object":"chat.completion","created":1793000000,"model":"gpt-6.1-sol",)"
               R"("choices":[{"index":0,"message":{"role":"assistant","content":)"
            + jsonString (text)
            + R"(,"refusal":null,"annotations":[]},"logprobs":null,"finish_reason":"stop"}],)"
              R"("usage":{"prompt_tokens":3120,"completion_tokens":412,"total_tokens":3532,)"
              R"("completion_tokens_details":{"reasoning_tokens":256}},"service_tier":"default"})";
    }

    // The content is null and the finish reason is "length", so a reader must cope with a finished
    // choice that holds no text.
    std::string openAINullContent()
    {
        return R"({"id":"chatcmpl-Cq2","object":"chat.completion","created":1793000000,"model":"gpt-6.1-sol",)"
               R"("choices":[{"index":0,"message":{"role":"assistant","content":null,"refusal":null},"finish_reason":"length"}]})";
    }

    // The content is null and the text goes into the refusal member instead.
    std::string openAIRefusal (const juce::String& refusal)
    {
        return R"({"id":"chatcmpl-Cq3","object":"chat.completion","created":1793000000,"model":"gpt-6.1-sol",)"
               R"("choices":[{"index":0,"message":{"role":"assistant","content":null,"refusal":)"
            + jsonString (refusal) + R"(},"finish_reason":"stop"}]})";
    }

    // Builds an error object with no choices.
    std::string openAIError (const juce::String& message)
    {
        return R"({"error":{"message":)" + jsonString (message)
            + R"(,"type":"invalid_request_error","param":null,"code":"invalid_api_key"}})";
    }

    // The reply has one text block that holds the answer.
    std::string anthropicAnswer (const juce::String& text)
    {
        return R"({"id":"msg_01A","type":"message","role":"assistant","model":"claude-sonnet-5-5",)"
               R"("content":[{"type":"text","text":)"
            + jsonString (text)
            + R"(}],"stop_reason":"end_turn","stop_sequence":null,"usage":{"input_tokens":3100,"output_tokens":380}})";
    }

    // A thinking block and a redacted_thinking block come before the text block, so a reader must
    // skip non-text blocks to reach the answer.
    std::string anthropicAnswerAfterThinking (const juce::String& text)
    {
        return R"({"id":"msg_01B","type":"message","role":"assistant","model":"claude-sonnet-5-5",)"
               R"("content":[{"type":"thinking","thinking":"The low end sits 4 dB above the target.","signature":"EqQBCkYIBx"},)"
               R"({"type":"redacted_thinking","data":"EmwKAhgBEgy3va"},)"
               R"({"type":"text","text":)"
            + jsonString (text)
            + R"(}],"stop_reason":"end_turn","stop_sequence":null,"usage":{"input_tokens":3100,"output_tokens":910}})";
    }

    // Builds an error envelope whose type is "error", with the message nested inside.
    std::string anthropicError (const juce::String& message)
    {
        return R"({"type":"error","error":{"type":"authentication_error","message":)" + jsonString (message)
            + R"(},"request_id":"req_011CS"})";
    }

    // The answer is the only part of the single candidate.
    std::string googleAnswer (const juce::String& text)
    {
        return R"({"candidates":[{"content":{"parts":[{"text":)" + jsonString (text)
            + R"(}],"role":"model"},"finishReason":"STOP","index":0}],)"
              R"("usageMetadata":{"promptTokenCount":3050,"candidatesTokenCount":390,"totalTokenCount":3440},)"
              R"("modelVersion":"gemini-3.8-flash","responseId":"mJ2a"})";
    }

    // A first part flagged "thought":true comes before the answer part. Reading only the first
    // part would return the thought.
    std::string googleAnswerAfterThought (const juce::String& text)
    {
        return R"({"candidates":[{"content":{"parts":[{"text":"Checking the crest factor first.","thought":true},)"
               R"({"text":)"
            + jsonString (text)
            + R"(}],"role":"model"},"finishReason":"STOP","index":0}],)"
              R"("usageMetadata":{"promptTokenCount":3050,"candidatesTokenCount":390,"thoughtsTokenCount":610},)"
              R"("modelVersion":"gemini-3.8-flash"})";
    }

    // The message goes under error, alongside code 400.
    std::string googleError (const juce::String& message)
    {
        return R"({"error":{"code":400,"message":)" + jsonString (message) + R"(,"status":"INVALID_ARGUMENT"}})";
    }

    // Results are ranked from 1. The rank numbers each url, and the score is "0." followed by 90
    // minus the rank, so rank 1 scores 0.89 and rank 2 scores 0.88. An empty answer becomes JSON
    // null, and no results give an empty array.
    std::string webSearchAnswer (const juce::String& query, const juce::String& answer,
                                 const std::vector<SearchResult>& results)
    {
        std::string entries;
        int rank = 0;
        for (const auto& result : results)
        {
            ++rank;
            // The comma goes only before the second and later entries, keeping the array valid.
            entries += (entries.empty() ? "" : ",") + std::string (R"({"url":"https://example.org/article-)")
                + std::to_string (rank) + R"(","title":)" + jsonString (result.title) + R"(,"content":)"
                + jsonString (result.content) + R"(,"score":0.)" + std::to_string (90 - rank)
                + R"(,"raw_content":null})";
        }

        return R"({"query":)" + jsonString (query) + R"(,"follow_up_questions":null,"answer":)"
            + (answer.isEmpty() ? std::string ("null") : jsonString (answer)) + R"(,"images":[],"results":[)" + entries
            + R"(],"response_time":0.82,"request_id":"4f1c2b7e-9a0d-4e55-8c3b-2d7f61a0c9e4"})";
    }

    // Places the message at detail.error.
    std::string webSearchError (const juce::String& detail)
    {
        return R"({"detail":{"error":)" + jsonString (detail) + "}}";
    }

    // Ids are spliced without escaping, so they must hold no quote or backslash. No ids give an
    // empty data array.
    std::string openAIModelList (const std::vector<std::string>& ids)
    {
        std::string entries;
        for (const auto& id : ids)
            entries += (entries.empty() ? "" : ",") + std::string (R"({"id":")") + id
                + R"(","object":"model","created":1790000000,"owned_by":"system"})";
        return R"({"object":"list","data":[)" + entries + "]}";
    }

    // display_name repeats the id. has_more is false and both first_id and last_id are null.
    std::string anthropicModelList (const std::vector<std::string>& ids)
    {
        std::string entries;
        for (const auto& id : ids)
            entries += (entries.empty() ? "" : ",") + std::string (R"({"type":"model","id":")") + id
                + R"(","display_name":")" + id + R"(","created_at":"2026-09-28T00:00:00Z"})";
        return R"({"data":[)" + entries + R"(],"has_more":false,"first_id":null,"last_id":null})";
    }

    // first_id and last_id come from the first and last ids. For {"m1","m2"} with hasMore true
    // this gives has_more true, first_id "m1" and last_id "m2". No ids give null for both.
    std::string anthropicModelListPage (const std::vector<std::string>& ids, bool hasMore)
    {
        std::string entries;
        for (const auto& id : ids)
            entries += (entries.empty() ? "" : ",") + std::string (R"({"type":"model","id":")") + id
                + R"(","display_name":")" + id + R"(","created_at":"2026-09-28T00:00:00Z"})";
        const auto mark = [] (const std::string& id)
        {
            return id.empty() ? std::string ("null") : "\"" + id + "\"";
        };
        return R"({"data":[)" + entries + R"(],"has_more":)" + (hasMore ? "true" : "false") + R"(,"first_id":)"
            + mark (ids.empty() ? "" : ids.front()) + R"(,"last_id":)" + mark (ids.empty() ? "" : ids.back()) + "}";
    }

    // Each name gets the "models/" prefix. nextPageToken is left out entirely when empty.
    std::string googleModelListPage (const std::vector<std::string>& ids, const std::string& nextPageToken)
    {
        std::string entries;
        for (const auto& id : ids)
            entries += (entries.empty() ? "" : ",") + std::string (R"({"name":"models/)") + id
                + R"(","version":"001","displayName":")" + id
                + R"(","supportedGenerationMethods":["generateContent","countTokens"]})";
        return R"({"models":[)" + entries + "]"
            + (nextPageToken.empty() ? std::string() : R"(,"nextPageToken":")" + nextPageToken + "\"") + "}";
    }

    // Content models come before embedding models, and only content models carry inputTokenLimit.
    // Unlike googleModelListPage, this always includes nextPageToken, as an empty string.
    std::string googleModelList (const std::vector<std::string>& generateContentModels,
                                 const std::vector<std::string>& embeddingModels)
    {
        std::string entries;
        for (const auto& id : generateContentModels)
            entries += (entries.empty() ? "" : ",") + std::string (R"({"name":"models/)") + id
                + R"(","version":"001","displayName":")" + id
                + R"(","inputTokenLimit":1048576,"supportedGenerationMethods":["generateContent","countTokens","createCachedContent"]})";
        for (const auto& id : embeddingModels)
            entries += (entries.empty() ? "" : ",") + std::string (R"({"name":"models/)") + id
                + R"(","version":"004","displayName":")" + id + R"(","supportedGenerationMethods":["embedContent"]})";
        return R"({"models":[)" + entries + R"(],"nextPageToken":""})";
    }

    namespace
    {
        // A data line followed by a blank line, which ends one server-sent event.
        std::string event (const std::string& data)
        {
            return "data: " + data + "\n\n";
        }

        // Adds an event line naming the event type before the data line.
        std::string namedEvent (const std::string& name, const std::string& data)
        {
            return "event: " + name + "\n" + "data: " + data + "\n\n";
        }
    }

    // Events come in this order: a role chunk, two reasoning chunks, one chunk per piece, a finish
    // chunk, and "[DONE]". Two pieces give seven events, and withoutEnd(events, 2) removes the
    // finish chunk and "[DONE]".
    std::vector<std::string> openAIStream (const std::vector<juce::String>& pieces)
    {
        const std::string head =
            R"({"id":"chatcmpl-S1","object":"chat.completion.chunk","created":1793000000,"model":"gpt-6.1-sol","choices":[{"index":0,"delta":)";

        std::vector<std::string> events;
        events.push_back (event (head + R"({"role":"assistant","content":""},"finish_reason":null}]})"));
        // What local servers send while a reasoning model thinks.
        events.push_back (event (head + R"({"reasoning_content":"Low end first."},"finish_reason":null}]})"));
        // The same kind of delta, under the other key, "reasoning".
        events.push_back (event (head + R"({"reasoning":"Then the vocal."},"finish_reason":null}]})"));
        for (const auto& piece : pieces)
            events.push_back (event (head + R"({"content":)" + jsonString (piece) + R"(},"finish_reason":null}]})"));
        // An empty delta carries the "stop" finish reason. "[DONE]" follows as a bare sentinel
        // that is not JSON.
        events.push_back (event (head + R"({},"finish_reason":"stop"}]})"));
        events.push_back (event ("[DONE]"));
        return events;
    }

    // A thinking block at index 0 comes before the text block at index 1. Counting the keep-alive
    // and ping, there are eight events before the pieces and three after, so the last three are
    // the end.
    std::vector<std::string> anthropicStream (const std::vector<juce::String>& pieces)
    {
        std::vector<std::string> events;
        events.push_back (namedEvent (
            "message_start",
            R"({"type":"message_start","message":{"id":"msg_S1","type":"message","role":"assistant","model":"claude-sonnet-5-5","content":[],"stop_reason":null,"usage":{"input_tokens":3100,"output_tokens":1}}})"));
        events.push_back (namedEvent (
            "content_block_start",
            R"({"type":"content_block_start","index":0,"content_block":{"type":"thinking","thinking":"","signature":""}})"));
        events.push_back (namedEvent (
            "content_block_delta",
            R"({"type":"content_block_delta","index":0,"delta":{"type":"thinking_delta","thinking":"The low end sits 4 dB high."}})"));
        events.push_back (namedEvent (
            "content_block_delta",
            R"({"type":"content_block_delta","index":0,"delta":{"type":"signature_delta","signature":"EqQBCkYIBx"}})"));
        events.push_back (namedEvent ("content_block_stop", R"({"type":"content_block_stop","index":0})"));
        events.push_back (
            namedEvent ("content_block_start",
                        R"({"type":"content_block_start","index":1,"content_block":{"type":"text","text":""}})"));
        // An SSE comment line with no event or data field, which a reader must ignore.
        events.push_back (": keep-alive\n\n");
        // A ping event carries no content.
        events.push_back (namedEvent ("ping", R"({"type": "ping"})"));
        for (const auto& piece : pieces)
            events.push_back (
                namedEvent ("content_block_delta",
                            R"({"type":"content_block_delta","index":1,"delta":{"type":"text_delta","text":)"
                                + jsonString (piece) + "}}"));
        events.push_back (namedEvent ("content_block_stop", R"({"type":"content_block_stop","index":1})"));
        events.push_back (namedEvent (
            "message_delta",
            R"({"type":"message_delta","delta":{"stop_reason":"end_turn","stop_sequence":null},"usage":{"output_tokens":380}})"));
        events.push_back (namedEvent ("message_stop", R"({"type":"message_stop"})"));
        return events;
    }

    // There is no closing sentinel: the last piece carries finishReason STOP. With three pieces
    // that is the one at i = 2. With no pieces only the thought event is sent, and no STOP
    // appears.
    std::vector<std::string> googleStream (const std::vector<juce::String>& pieces)
    {
        std::vector<std::string> events;
        // Google ends its events with CRLF pairs.
        auto crlf = [] (const std::string& data)
        {
            return "data: " + data + "\r\n\r\n";
        };
        events.push_back (crlf (
            R"({"candidates":[{"content":{"parts":[{"text":"Checking the crest factor first.","thought":true}],"role":"model"},"index":0}],"modelVersion":"gemini-3.8-flash"})"));
        for (size_t i = 0; i < pieces.size(); ++i)
            events.push_back (crlf (
                R"({"candidates":[{"content":{"parts":[{"text":)" + jsonString (pieces[i]) + R"(}],"role":"model"},)"
                + (i + 1 == pieces.size() ? std::string (R"("finishReason":"STOP",)") : std::string())
                + R"("index":0}],"usageMetadata":{"promptTokenCount":3050},"modelVersion":"gemini-3.8-flash"})"));
        return events;
    }

    // The text so far is the content and the finish reason is "content_filter".
    std::string openAIContentFiltered (const juce::String& textSoFar)
    {
        return R"({"id":"chatcmpl-Cq4","object":"chat.completion","created":1793000000,"model":"gpt-6.1-sol",)"
               R"("choices":[{"index":0,"message":{"role":"assistant","content":)"
            + jsonString (textSoFar)
            + R"(,"refusal":null,"annotations":[]},"logprobs":null,"finish_reason":"content_filter"}],)"
              R"("usage":{"prompt_tokens":3100,"completion_tokens":12,"total_tokens":3112}})";
    }

    namespace
    {
        // member names the delta key that carries each piece. The opening chunk has content and
        // refusal both null. A finish chunk and "[DONE]" follow the pieces, giving pieces + 3
        // events.
        std::vector<std::string> openAIChunks (const std::vector<juce::String>& pieces, const char* member,
                                               const char* finishReason)
        {
            const std::string head =
                R"({"id":"chatcmpl-S2","object":"chat.completion.chunk","created":1793000000,"model":"gpt-6.1-sol","choices":[{"index":0,"delta":)";

            std::vector<std::string> events;
            events.push_back (event (
                head
                + R"({"role":"assistant","content":null,"refusal":null},"logprobs":null,"finish_reason":null}]})"));
            for (const auto& piece : pieces)
                events.push_back (event (head + "{\"" + member + "\":" + jsonString (piece)
                                         + R"(},"logprobs":null,"finish_reason":null}]})"));
            events.push_back (event (head + R"({},"logprobs":null,"finish_reason":")" + finishReason + R"("}]})"));
            events.push_back (event ("[DONE]"));
            return events;
        }
    }

    // The pieces go out as refusal deltas and the stream ends with "stop".
    std::vector<std::string> openAIRefusalStream (const std::vector<juce::String>& pieces)
    {
        return openAIChunks (pieces, "refusal", "stop");
    }

    // The pieces go out as content deltas and the stream ends with "content_filter".
    std::vector<std::string> openAIContentFilteredStream (const std::vector<juce::String>& pieces)
    {
        return openAIChunks (pieces, "content", "content_filter");
    }

    // With empty text the content array stays empty, and only the "refusal" stop reason marks the
    // decline.
    std::string anthropicRefusal (const juce::String& textSoFar)
    {
        const auto content =
            textSoFar.isEmpty() ? std::string() : R"({"type":"text","text":)" + jsonString (textSoFar) + "}";
        return R"({"id":"msg_01R","type":"message","role":"assistant","model":"claude-sonnet-5-5","content":[)"
            + content
            + R"(],"stop_reason":"refusal","stop_sequence":null,"usage":{"input_tokens":3100,"output_tokens":2}})";
    }

    // There is no thinking block: the text is block 0, and the "refusal" stop reason arrives in
    // message_delta.
    std::vector<std::string> anthropicRefusalStream (const std::vector<juce::String>& pieces)
    {
        std::vector<std::string> events;
        events.push_back (namedEvent (
            "message_start",
            R"({"type":"message_start","message":{"id":"msg_S2","type":"message","role":"assistant","model":"claude-sonnet-5-5","content":[],"stop_reason":null,"stop_sequence":null,"usage":{"input_tokens":3100,"output_tokens":1}}})"));
        events.push_back (
            namedEvent ("content_block_start",
                        R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})"));
        for (const auto& piece : pieces)
            events.push_back (
                namedEvent ("content_block_delta",
                            R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":)"
                                + jsonString (piece) + "}}"));
        events.push_back (namedEvent ("content_block_stop", R"({"type":"content_block_stop","index":0})"));
        events.push_back (namedEvent (
            "message_delta",
            R"({"type":"message_delta","delta":{"stop_reason":"refusal","stop_sequence":null},"usage":{"output_tokens":2}})"));
        events.push_back (namedEvent ("message_stop", R"({"type":"message_stop"})"));
        return events;
    }

    namespace
    {
        // One category carries "blocked":true and the other two do not. Both blocked-reply
        // builders share this array.
        const std::string googleSafetyRatings =
            R"([{"category":"HARM_CATEGORY_HATE_SPEECH","probability":"NEGLIGIBLE"},)"
            R"({"category":"HARM_CATEGORY_DANGEROUS_CONTENT","probability":"HIGH","blocked":true},)"
            R"({"category":"HARM_CATEGORY_HARASSMENT","probability":"NEGLIGIBLE"}])";
    }

    // The reply has promptFeedback and no candidates at all.
    std::string googleBlockedQuestion (const juce::String& blockReason)
    {
        return R"({"promptFeedback":{"blockReason":)" + jsonString (blockReason) + R"(,"safetyRatings":)"
            + googleSafetyRatings
            + R"(},"usageMetadata":{"promptTokenCount":3050,"totalTokenCount":3050},"modelVersion":"gemini-3.8-flash","responseId":"bQ7c"})";
    }

    // Wraps the same body as a single CRLF-terminated data event.
    std::vector<std::string> googleBlockedQuestionStream (const juce::String& blockReason)
    {
        return { "data: " + googleBlockedQuestion (blockReason) + "\r\n\r\n" };
    }

    // Empty text leaves out the content member, so the candidate holds only finishReason, index
    // and safetyRatings.
    std::string googleBlockedAnswer (const juce::String& textSoFar, const juce::String& finishReason)
    {
        const auto content = textSoFar.isEmpty()
            ? std::string()
            : R"("content":{"parts":[{"text":)" + jsonString (textSoFar) + R"(}],"role":"model"},)";
        return R"({"candidates":[{)" + content + R"("finishReason":)" + jsonString (finishReason)
            + R"(,"index":0,"safetyRatings":)" + googleSafetyRatings
            + R"(}],)"
              R"("usageMetadata":{"promptTokenCount":3050,"candidatesTokenCount":12},"modelVersion":"gemini-3.8-flash"})";
    }

    // The pieces carry no finishReason. A final event from googleBlockedAnswer with empty text
    // adds the finish reason and no content.
    std::vector<std::string> googleBlockedAnswerStream (const std::vector<juce::String>& pieces,
                                                        const juce::String& finishReason)
    {
        std::vector<std::string> events;
        for (const auto& piece : pieces)
            events.push_back (
                std::string ("data: ") + R"({"candidates":[{"content":{"parts":[{"text":)" + jsonString (piece)
                + R"(}],"role":"model"},"index":0}],"usageMetadata":{"promptTokenCount":3050},"modelVersion":"gemini-3.8-flash"})"
                + "\r\n\r\n");
        events.push_back ("data: " + googleBlockedAnswer ({}, finishReason) + "\r\n\r\n");
        return events;
    }

    // An unnamed data event whose code is null.
    std::string openAIStreamError (const juce::String& message)
    {
        return event (R"({"error":{"message":)" + jsonString (message)
                      + R"(,"type":"server_error","param":null,"code":null}})");
    }

    // Sent as a named "error" event, with both the type and the message escaped.
    std::string anthropicStreamError (const juce::String& type, const juce::String& message)
    {
        return namedEvent ("error",
                           R"({"type":"error","error":{"type":)" + jsonString (type) + R"(,"message":)"
                               + jsonString (message) + "}}");
    }

    // The status is always "UNAVAILABLE", whatever code is given.
    std::string googleStreamError (int code, const juce::String& message)
    {
        return event (R"({"error":{"code":)" + std::to_string (code) + R"(,"message":)" + jsonString (message)
                      + R"(,"status":"UNAVAILABLE"}})");
    }

    // Removes the last endEvents elements, and jmin keeps the count from passing the size. Three
    // events with endEvents 5 give an empty vector. Callers then append the error event.
    std::vector<std::string> withoutEnd (std::vector<std::string> events, size_t endEvents)
    {
        events.resize (events.size() - juce::jmin (endEvents, events.size()));
        return events;
    }
} // namespace provider_replies
} // namespace testing_support
