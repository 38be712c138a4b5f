#include "TestSupport.h"
#include "ai/FakeProviderServer.h"
#include "ai/HttpExchange.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <optional>

// The framework goes down soon after the plug-in's last instance: no worker may outlive
// that instance, while one instance going leaves the others' work alone.
namespace
{
TEST (InstanceLifetime, TheLastInstanceGoingCallsOffAndJoinsEveryWorker)
{
    testing_support::ScratchFolder settings;
    testing_support::FakeProviderServer server;
    testing_support::FakeProviderServer::Reply held;
    held.neverReply = true;
    server.replyWith (held);

    auto first = std::make_unique<QuorvaneProcessor> (settings.folder);
    auto second = std::make_unique<QuorvaneProcessor> (settings.folder);

    std::optional<int> status;
    ai::HttpRequest request;
    request.method = "GET";
    request.url = server.baseUrl() + "/v1/models";
    ai::startExchange (request, ai::ExchangeLimits::forModelList(),
                       [&status] (ai::HttpResponse response) { status = response.statusCode; });
    ASSERT_TRUE (server.waitForRequests (1));

    // Another instance is still there: its work, or this, goes on.
    first.reset();
    testing_support::pumpMessages (300);
    EXPECT_FALSE (status.has_value());

    // The last one returns only once the worker has ended; its completion is already queued.
    second.reset();
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&status] { return status.has_value(); }, 1000));
    EXPECT_EQ (status.value_or (-1), 0);
}
} // namespace
