#include "ai/HttpExchange.h"
#include "ai/Utf8Text.h"

#include "ai/ProviderProfiles.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace ai
{
namespace
{
    using Clock = std::chrono::steady_clock;

    // Cancels the stream when the deadline passes. JUCE's stream may block inside its
    // connection step for as long as the server stays silent; cancelling it from another
    // thread is the one way out that JUCE offers.
    // Set while every running exchange is being called off (the plug-in is going away).
    std::atomic<bool> callingOffAll { false };

    class Watchdog
    {
    public:
        Watchdog (Clock::time_point deadline, std::function<void()> onExpiry, std::shared_ptr<ExchangeControl> control)
            : thread ([this, deadline, expire = std::move (onExpiry), control = std::move (control)]
                      {
                          std::unique_lock<std::mutex> lock (mutex);
                          for (;;)
                          {
                              const auto nextLook = std::min (deadline, Clock::now() + std::chrono::milliseconds (50));
                              if (wake.wait_until (lock, nextLook, [this] { return stopped; }))
                                  return;

                              if (Clock::now() >= deadline || callingOffAll.load()
                                  || (control != nullptr && control->isStopped()))
                                  break;
                          }

                          fired = true;
                          lock.unlock();
                          expire();
                      })
        {
        }

        ~Watchdog() { stop(); }

        void stop()
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                stopped = true;
            }
            wake.notify_all();

            if (thread.joinable())
                thread.join();
        }

        bool hasFired() const { return fired; }

    private:
        std::mutex mutex;
        std::condition_variable wake;
        bool stopped = false;
        std::atomic<bool> fired { false };
        std::thread thread;
    };

    void configure (juce::WebInputStream& stream, const HttpRequest& request, const ExchangeLimits& limits)
    {
        if (request.headers.isNotEmpty())
            stream.withExtraHeaders (request.headers);

        if (limits.connectionTimeoutMs != 0)
            stream.withConnectionTimeout (limits.connectionTimeoutMs);

        // Keys travel in custom headers, which a redirect would hand to whatever host it
        // names; the services never redirect their interfaces, so a redirect is reported
        // as its status instead of being followed.
        stream.withNumRedirectsToFollow (0);

        // JUCE picks POST when there is a body and GET otherwise.
        const juce::String implied (request.body.isNotEmpty() ? "POST" : "GET");
        if (request.method.isNotEmpty() && request.method != implied)
            stream.withCustomRequestCommand (request.method);
    }

    // Whether a body is an event stream, from its first bytes: JUCE's Linux stream drops
    // the first response header (often Content-Type), so the header cannot be trusted.
    // An event stream opens with a field ("data:", "event:", "id:", "retry:") or a
    // comment (":"); a whole answer opens with JSON or plain text. The bytes read to
    // decide are handed back in opening.
    bool opensAnEventStream (juce::WebInputStream& stream, std::string& opening)
    {
        char byte = 0;
        while (stream.read (&byte, 1) == 1)
        {
            opening.push_back (byte);
            if (juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) (unsigned char) byte))
                continue;

            return byte == ':' || byte == 'd' || byte == 'e' || byte == 'i' || byte == 'r';
        }
        return false;
    }

    HttpResponse exchangeUntil (Clock::time_point deadline, const HttpRequest& request, const ExchangeLimits& limits,
                                const BodyPieces& pieces, const std::shared_ptr<ExchangeControl>& control)
    {
        auto url = juce::URL (request.url);
        if (request.body.isNotEmpty())
            url = url.withPOSTData (request.body);

        // The stream that URL::createInputStream would build, held here so that the
        // watchdog can cancel it while it waits for the server.
        juce::WebInputStream stream (url, false);
        configure (stream, request, limits);

        Watchdog watchdog (deadline, [&stream] { stream.cancel(); }, control);

        const bool connected = stream.connect (nullptr);
        const int statusCode = stream.getStatusCode();
        std::string opening;
        const bool streamed = connected && ! stream.isError() && pieces != nullptr && statusCode == 200
                              && opensAnEventStream (stream, opening);

        juce::MemoryOutputStream received;
        const auto maxBytes = (size_t) juce::jmax (0, limits.maxReplyBytes);
        bool tooLong = opening.size() > maxBytes;

        if (streamed && ! tooLong)
        {
            // JUCE's read waits until it has every byte asked for, so an event stream is
            // read a byte at a time and handed on a line at a time: an event shows as
            // soon as its last line is in, not when the next event fills a buffer. The
            // cap counts every byte of the stream.
            std::string line (opening);
            auto total = opening.size();
            char byte = 0;
            while (! watchdog.hasFired() && stream.read (&byte, 1) == 1)
            {
                if (++total > maxBytes)
                {
                    tooLong = true;
                    break;
                }

                line.push_back (byte);
                if (byte == '\n')
                {
                    pieces (line.data(), line.size());
                    line.clear();
                }
            }

            if (! line.empty() && ! watchdog.hasFired() && ! tooLong)
                pieces (line.data(), line.size());
        }
        else if (connected && ! stream.isError() && ! tooLong)
        {
            received.write (opening.data(), opening.size());

            char buffer[16384];
            while (! watchdog.hasFired())
            {
                const auto count = stream.read (buffer, (int) sizeof (buffer));
                if (count <= 0)
                    break;

                if (received.getDataSize() + (size_t) count > (size_t) juce::jmax (0, limits.maxReplyBytes))
                {
                    tooLong = true;
                    break;
                }

                received.write (buffer, (size_t) count);
            }
        }

        watchdog.stop();

        HttpResponse response;
        response.streamed = streamed;
        response.stopped = control != nullptr && control->isStopped();

        // Too late, stopped, refused, too long or broken off half-way: none of it is a
        // whole answer.
        if (watchdog.hasFired() || tooLong || ! connected || stream.isError())
            return response;

        response.statusCode = statusCode;
        response.text = textFromUtf8Bytes (received.getData(), received.getDataSize());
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
            std::thread thread ([done, work = std::move (work)]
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

HttpResponse performExchange (const HttpRequest& request, const ExchangeLimits& limits,
                              const BodyPieces& pieces, std::shared_ptr<ExchangeControl> control)
{
    // The key travels in the headers: never to an address that would expose it.
    if (addressProblem (request.url).isNotEmpty())
        return {};

    const auto deadline = Clock::now() + std::chrono::milliseconds (juce::jmax (0, limits.overallLimitMs));

    try
    {
        return exchangeUntil (deadline, request, limits, pieces, control);
    }
    catch (const std::system_error&)
    {
        // No thread for the watchdog: without it the limit could not be kept.
        return {};
    }
}

void startExchangeTask (std::function<HttpResponse()> task,
                        std::function<void (HttpResponse)> completionOnMessageThread)
{
    auto completion = std::make_shared<std::function<void (HttpResponse)>> (std::move (completionOnMessageThread));

    auto deliver = [completion] (HttpResponse response)
    {
        juce::MessageManager::callAsync ([completion, response = std::move (response)]() mutable
                                         {
                                             if (*completion)
                                                 (*completion) (std::move (response));
                                         });
    };

    try
    {
        Workers::get().launch ([task = std::move (task), deliver]
                               {
                                   deliver (task());
                               });
    }
    catch (const std::system_error&)
    {
        deliver ({});
    }
}

void startExchange (HttpRequest request,
                    ExchangeLimits limits,
                    std::function<void (HttpResponse)> completionOnMessageThread)
{
    startExchange (std::move (request), limits, nullptr, nullptr, std::move (completionOnMessageThread));
}

void startExchange (HttpRequest request,
                    ExchangeLimits limits,
                    BodyPieces piecesOnWorker,
                    std::shared_ptr<ExchangeControl> control,
                    std::function<void (HttpResponse)> completionOnMessageThread)
{
    startExchangeTask ([request = std::move (request), limits, pieces = std::move (piecesOnWorker), control = std::move (control)]
                       { return performExchange (request, limits, pieces, control); },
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

void startProviderRequest (ProviderRequest request,
                           ExchangeLimits limits,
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
