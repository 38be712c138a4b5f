#include "ai/HttpExchange.h"
#include "ai/Utf8Text.h"

#include "ai/ProviderProfiles.h"

#include <curl/curl.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace ai
{
namespace
{
    using Clock = std::chrono::steady_clock;

    // Set while every running exchange is being called off (the plug-in is going away).
    std::atomic<bool> callingOffAll { false };

    // How long the exchange's loop waits for the network before it looks again at its
    // deadline, its stop request and the call to end everything: a stop is kept within
    // this, whatever the server does.
    constexpr int lookAgainMs = 25;

    void initialiseLibcurl()
    {
        // Reference-counted in libcurl and never undone: the framework's own transfers
        // share the library, and a cleanup at unload would pull it from under them.
        static const auto result = curl_global_init (CURL_GLOBAL_DEFAULT);
        juce::ignoreUnused (result);
    }

    struct EasyHandle
    {
        void operator() (CURL* h) const { curl_easy_cleanup (h); }
    };
    struct MultiHandle
    {
        void operator() (CURLM* h) const { curl_multi_cleanup (h); }
    };
    struct HeaderList
    {
        void operator() (curl_slist* l) const { curl_slist_free_all (l); }
    };
    struct UrlHandle
    {
        void operator() (CURLU* h) const { curl_url_cleanup (h); }
    };

    // Header bytes are the server's: read as bytes, never decoded as text (a broken UTF-8
    // sequence must not lead a decoder past the end).
    bool startsWithIgnoringCase (const std::string& text, const char* prefix)
    {
        const auto length = std::strlen (prefix);
        if (text.size() < length)
            return false;

        for (size_t i = 0; i < length; ++i)
            if (std::tolower ((unsigned char) text[i]) != std::tolower ((unsigned char) prefix[i]))
                return false;
        return true;
    }

    std::string trimmed (const std::string& text)
    {
        const auto first = text.find_first_not_of (" \t\r\n");
        if (first == std::string::npos)
            return {};
        return text.substr (first, text.find_last_not_of (" \t\r\n") - first + 1);
    }

    bool isEventStreamType (const std::string& contentType)
    {
        const auto mediaType = trimmed (contentType.substr (0, contentType.find (';')));
        return mediaType.size() == std::strlen ("text/event-stream")
            && startsWithIgnoringCase (mediaType, "text/event-stream");
    }

    // One transfer's state, filled by libcurl's callbacks on the exchange's own thread.
    struct Transfer
    {
        CURL* easy = nullptr;
        const BodyPieces* pieces = nullptr;
        const ExchangeControl* control = nullptr;
        Clock::time_point deadline;
        size_t maxBytes = 0;

        std::string contentType;
        std::string body;           // a whole answer
        std::string unfinishedLine; // of an event stream: what follows its last line end
        size_t total = 0;

        bool judged = false;
        bool streamed = false;
        bool tooLong = false;
        bool cutShort = false; // by the deadline, a stop or the call to end everything

        bool shouldEnd() const
        {
            return Clock::now() >= deadline || callingOffAll.load() || (control != nullptr && control->isStopped());
        }

        // An answer is an event stream when the server says so in its Content-Type.
        void judge()
        {
            judged = true;

            long status = 0;
            curl_easy_getinfo (easy, CURLINFO_RESPONSE_CODE, &status);
            streamed = pieces != nullptr && *pieces != nullptr && status == 200 && isEventStreamType (contentType);
        }

        // Hands on every complete line, several at a time: an event shows as soon as its
        // last line is in, and a stop or a cut never hands on half a line. A bare CR ends
        // a line too.
        void handOn (const char* bytes, size_t size)
        {
            size_t end = size;
            while (end > 0 && bytes[end - 1] != '\n' && bytes[end - 1] != '\r')
                --end;

            if (end == 0)
            {
                unfinishedLine.append (bytes, size);
                return;
            }

            if (unfinishedLine.empty())
            {
                (*pieces) (bytes, end);
            }
            else
            {
                unfinishedLine.append (bytes, end);
                (*pieces) (unfinishedLine.data(), unfinishedLine.size());
                unfinishedLine.clear();
            }

            unfinishedLine.append (bytes + end, size - end);
        }

        size_t take (const char* bytes, size_t size)
        {
            // Returning less than was given ends the transfer.
            if (shouldEnd())
            {
                cutShort = true;
                return 0;
            }

            total += size;
            if (total > maxBytes)
            {
                tooLong = true;
                return 0;
            }

            if (! judged)
                judge();

            if (streamed)
                handOn (bytes, size);
            else
                body.append (bytes, size);
            return size;
        }

        void takeHeader (const char* bytes, size_t size)
        {
            const std::string line (bytes, size);

            // Each response (an interim "100 Continue", then the answer) brings its own.
            if (line.rfind ("HTTP/", 0) == 0)
                contentType.clear();
            else if (startsWithIgnoringCase (line, "content-type:"))
                contentType = trimmed (line.substr (std::strlen ("content-type:")));
        }
    };

    size_t receiveBody (char* bytes, size_t size, size_t count, void* transfer)
    {
        return static_cast<Transfer*> (transfer)->take (bytes, size * count);
    }

    size_t receiveHeader (char* bytes, size_t size, size_t count, void* transfer)
    {
        static_cast<Transfer*> (transfer)->takeHeader (bytes, size * count);
        return size * count;
    }

    std::unique_ptr<curl_slist, HeaderList> headerList (const juce::String& headers)
    {
        curl_slist* list = nullptr;
        auto append = [&list] (const char* line)
        {
            if (auto* longer = curl_slist_append (list, line))
                list = longer;
        };

        for (const auto& line : juce::StringArray::fromLines (headers))
            if (line.trim().isNotEmpty())
                append (line.toRawUTF8());

        // libcurl would ask a large body to wait for "100 Continue", which some servers
        // never send: a second lost on every picture.
        append ("Expect:");
        return std::unique_ptr<curl_slist, HeaderList> (list);
    }

    HttpResponse exchangeUntil (Clock::time_point deadline, const HttpRequest& request, const ExchangeLimits& limits,
                                const BodyPieces& pieces, const std::shared_ptr<ExchangeControl>& control)
    {
        initialiseLibcurl();

        HttpResponse response;
        response.stopped = control != nullptr && control->isStopped();

        // Declared before the handles that point at them, so they outlive the handles.
        Transfer transfer;
        const auto headers = headerList (request.headers);
        const std::string body (request.body.toStdString());

        // The address as addressProblem judged it: libcurl reads the same text the same way.
        std::unique_ptr<CURLU, UrlHandle> url (curl_url());
        std::unique_ptr<CURL, EasyHandle> easy (curl_easy_init());
        std::unique_ptr<CURLM, MultiHandle> multi (curl_multi_init());
        if (url == nullptr || easy == nullptr || multi == nullptr
            || curl_url_set (url.get(), CURLUPART_URL, request.url.trim().toRawUTF8(), 0) != CURLUE_OK)
            return response;

        char* scheme = nullptr;
        const bool plainHttp = curl_url_get (url.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK
            && juce::String (scheme).equalsIgnoreCase ("http");
        curl_free (scheme);

        transfer.easy = easy.get();
        transfer.pieces = &pieces;
        transfer.control = control.get();
        transfer.deadline = deadline;
        transfer.maxBytes = (size_t) juce::jmax (0, limits.maxReplyBytes);

        auto* h = easy.get();

        curl_easy_setopt (h, CURLOPT_CURLU, url.get());
        curl_easy_setopt (h, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt (h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt (h, CURLOPT_USERAGENT, "Quorvane");
        curl_easy_setopt (h, CURLOPT_HTTPHEADER, headers.get());

        // Keys travel in custom headers, which a redirect would hand to whatever host it
        // names; the services never redirect their interfaces, so a redirect is reported
        // as its status instead of being followed.
        curl_easy_setopt (h, CURLOPT_FOLLOWLOCATION, 0L);

        // A proxy named by the environment would read a plain-http key on its way to a
        // local server, and could pass it on anywhere; https goes through it encrypted.
        if (plainHttp)
            curl_easy_setopt (h, CURLOPT_PROXY, "");

        if (! body.empty())
        {
            curl_easy_setopt (h, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t) body.size());
            curl_easy_setopt (h, CURLOPT_POSTFIELDS, body.data());
        }

        const juce::String implied (body.empty() ? "GET" : "POST");
        if (request.method.isNotEmpty() && request.method != implied)
            curl_easy_setopt (h, CURLOPT_CUSTOMREQUEST, request.method.toRawUTF8());

        if (limits.connectionTimeoutMs > 0)
        {
            // Also the longest silence tolerated once connected: a model that thinks
            // before its first byte sends nothing for a while.
            curl_easy_setopt (h, CURLOPT_CONNECTTIMEOUT_MS, (long) limits.connectionTimeoutMs);
            curl_easy_setopt (h, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt (h, CURLOPT_LOW_SPEED_TIME,
                              (long) juce::jmax (1, (limits.connectionTimeoutMs + 999) / 1000));
        }

        curl_easy_setopt (h, CURLOPT_WRITEFUNCTION, receiveBody);
        curl_easy_setopt (h, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt (h, CURLOPT_HEADERFUNCTION, receiveHeader);
        curl_easy_setopt (h, CURLOPT_HEADERDATA, &transfer);

        if (curl_multi_add_handle (multi.get(), h) != CURLM_OK)
            return response;

        // The transfer runs here, on the exchange's own thread, in short steps: between
        // them the deadline and the stop request are looked at, so neither waits for the
        // server to send something.
        CURLcode result = CURLE_FAILED_INIT;
        for (int running = 1; running > 0;)
        {
            if (transfer.shouldEnd())
            {
                transfer.cutShort = true;
                break;
            }

            if (curl_multi_perform (multi.get(), &running) != CURLM_OK)
                break;

            int queued = 0;
            while (auto* message = curl_multi_info_read (multi.get(), &queued))
                if (message->msg == CURLMSG_DONE)
                    result = message->data.result;

            if (running > 0)
            {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
                curl_multi_poll (multi.get(), nullptr, 0, (int) juce::jlimit<long long> (0, lookAgainMs, left),
                                 nullptr);
            }
        }

        curl_multi_remove_handle (multi.get(), h);

        long status = 0;
        curl_easy_getinfo (h, CURLINFO_RESPONSE_CODE, &status);

        response.streamed = transfer.streamed;
        response.stopped = control != nullptr && control->isStopped();

        // Too late, stopped, refused, too long or broken off half-way: none of it is a
        // whole answer.
        if (transfer.cutShort || transfer.tooLong || result != CURLE_OK)
            return response;

        if (transfer.streamed && ! transfer.unfinishedLine.empty())
            pieces (transfer.unfinishedLine.data(), transfer.unfinishedLine.size());

        response.statusCode = (int) status;
        if (! transfer.streamed)
            response.text = textFromUtf8Bytes (transfer.body.data(), transfer.body.size());
        return response;
    }
}

namespace
{
    // The workers still running. A plug-in's code can be unloaded while a reply is
    // awaited (the host closes the project, or quits); a worker left running then
    // would execute code that is gone. The list is joined when the plug-in's module
    // is torn down, after every exchange has been called off.
    class Workers
    {
    public:
        static Workers& get()
        {
            static Workers workers;
            return workers;
        }

        ~Workers() { callOffAll(); }

        void launch (std::function<void()> work)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            reapFinished();

            auto done = std::make_shared<std::atomic<bool>> (false);
            std::thread thread (
                [done, work = std::move (work)]
                {
                    work();
                    done->store (true);
                });
            running.push_back ({ std::move (thread), done });
        }

        void callOffAll()
        {
            std::vector<Worker> toJoin;
            {
                const std::lock_guard<std::mutex> lock (mutex);
                toJoin.swap (running);
            }

            callingOffAll = true;
            for (auto& worker : toJoin)
                if (worker.thread.joinable())
                    worker.thread.join();
            callingOffAll = false;
        }

    private:
        struct Worker
        {
            std::thread thread;
            std::shared_ptr<std::atomic<bool>> done;
        };

        void reapFinished()
        {
            for (auto it = running.begin(); it != running.end();)
            {
                if (it->done->load())
                {
                    it->thread.join();
                    it = running.erase (it);
                }
                else
                {
                    ++it;
                }
            }
        }

        std::mutex mutex;
        std::vector<Worker> running;
    };
}

void callOffAllExchanges()
{
    Workers::get().callOffAll();
}

HttpRequest toHttpRequest (const ProviderRequest& request)
{
    return { "POST", request.url, request.headers, request.body };
}

HttpResponse performExchange (const HttpRequest& request, const ExchangeLimits& limits)
{
    return performExchange (request, limits, nullptr, nullptr);
}

HttpResponse performExchange (const HttpRequest& request, const ExchangeLimits& limits, const BodyPieces& pieces,
                              std::shared_ptr<ExchangeControl> control)
{
    // The key travels in the headers: never to an address that would expose it.
    if (addressProblem (request.url).isNotEmpty())
        return {};

    const auto deadline = Clock::now() + std::chrono::milliseconds (juce::jmax (0, limits.overallLimitMs));

    return exchangeUntil (deadline, request, limits, pieces, control);
}

void startExchangeTask (std::function<HttpResponse()> task,
                        std::function<void (HttpResponse)> completionOnMessageThread)
{
    auto completion = std::make_shared<std::function<void (HttpResponse)>> (std::move (completionOnMessageThread));

    auto deliver = [completion] (HttpResponse response)
    {
        juce::MessageManager::callAsync (
            [completion, response = std::move (response)]() mutable
            {
                if (*completion)
                    (*completion) (std::move (response));
            });
    };

    try
    {
        Workers::get().launch ([task = std::move (task), deliver] { deliver (task()); });
    }
    catch (const std::system_error&)
    {
        deliver ({});
    }
}

void startExchange (HttpRequest request, ExchangeLimits limits,
                    std::function<void (HttpResponse)> completionOnMessageThread)
{
    startExchange (std::move (request), limits, nullptr, nullptr, std::move (completionOnMessageThread));
}

void startExchange (HttpRequest request, ExchangeLimits limits, BodyPieces piecesOnWorker,
                    std::shared_ptr<ExchangeControl> control,
                    std::function<void (HttpResponse)> completionOnMessageThread)
{
    startExchangeTask ([request = std::move (request), limits, pieces = std::move (piecesOnWorker),
                        control = std::move (control)] { return performExchange (request, limits, pieces, control); },
                       std::move (completionOnMessageThread));
}

bool launchTrackedWorker (std::function<void()> work)
{
    try
    {
        Workers::get().launch (std::move (work));
        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
}

void startProviderRequest (ProviderRequest request, ExchangeLimits limits,
                           std::function<void (int, juce::String, AIProvider)> completionOnMessageThread)
{
    const auto provider = request.provider;
    startExchange (toHttpRequest (request), limits,
                   [provider, completion = std::move (completionOnMessageThread)] (HttpResponse response)
                   {
                       if (completion)
                           completion (response.statusCode, std::move (response.text), provider);
                   });
}
} // namespace ai
