#include "ai/HttpExchange.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace ai
{
namespace
{
    using Clock = std::chrono::steady_clock;

    // Cancels the stream when the deadline passes. JUCE's stream may block inside its
    // connection step for as long as the server stays silent; cancelling it from another
    // thread is the one way out that JUCE offers.
    class Watchdog
    {
    public:
        Watchdog (Clock::time_point deadline, std::function<void()> onExpiry)
            : thread ([this, deadline, expire = std::move (onExpiry)]
                      {
                          std::unique_lock<std::mutex> lock (mutex);
                          if (! wake.wait_until (lock, deadline, [this] { return stopped; }))
                          {
                              fired = true;
                              lock.unlock();
                              expire();
                          }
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

    HttpResponse exchangeUntil (Clock::time_point deadline, const HttpRequest& request, const ExchangeLimits& limits)
    {
        auto url = juce::URL (request.url);
        if (request.body.isNotEmpty())
            url = url.withPOSTData (request.body);

        // The stream that URL::createInputStream would build, held here so that the
        // watchdog can cancel it while it waits for the server.
        juce::WebInputStream stream (url, false);
        configure (stream, request, limits);

        Watchdog watchdog (deadline, [&stream] { stream.cancel(); });

        const bool connected = stream.connect (nullptr);
        const int statusCode = stream.getStatusCode();

        juce::MemoryOutputStream received;
        if (connected && ! stream.isError())
        {
            char buffer[16384];
            while (! watchdog.hasFired())
            {
                const auto count = stream.read (buffer, (int) sizeof (buffer));
                if (count <= 0)
                    break;
                received.write (buffer, (size_t) count);
            }
        }

        watchdog.stop();

        // Too late, refused, or broken off half-way: none of it is an answer.
        if (watchdog.hasFired() || ! connected || stream.isError())
            return {};

        return { statusCode, received.toString() };
    }
}

HttpRequest toHttpRequest (const ProviderRequest& request)
{
    return { "POST", request.url, request.headers, request.body };
}

HttpResponse performExchange (const HttpRequest& request, const ExchangeLimits& limits)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (juce::jmax (0, limits.overallLimitMs));

    try
    {
        return exchangeUntil (deadline, request, limits);
    }
    catch (const std::system_error&)
    {
        // No thread for the watchdog: without it the limit could not be kept.
        return {};
    }
}

void startExchange (HttpRequest request,
                    ExchangeLimits limits,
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
        std::thread ([request = std::move (request), limits, deliver]
                     {
                         deliver (performExchange (request, limits));
                     }).detach();
    }
    catch (const std::system_error&)
    {
        deliver ({});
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
