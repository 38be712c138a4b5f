/*
 * Checks that ai::startExchangeRead runs the request and the reader off the message thread. Only
 * the reader's result may be passed to the final callback, which runs on the message thread. The
 * body has a megabyte of padding before its tail, and the result joins the status with the last
 * six characters.
 */
#include "ai/ReplyReadOnWorker.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
// The reply is read on the worker that received it, and the message thread gets only
// what was read: never the reply's text.
TEST (ReplyReadOnWorker, ReadsOnTheWorkerAndHandsOnlyTheResultToTheMessageThread)
{
    // Starts true so the check fails if the reader never runs.
    std::atomic<bool> readOnMessageThread { true };
    std::optional<juce::String> delivered;
    bool deliveredOnMessageThread = false;

    ai::startExchangeRead<juce::String> (
        []
        {
            ai::HttpResponse response;
            response.statusCode = 200;
            response.text = juce::String::repeatedString ("x", 1 << 20) + "answer";
            return response;
        },
        [&] (const ai::HttpResponse& response)
        {
            readOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            return juce::String (response.statusCode) + ":" + response.text.getLastCharacters (6);
        },
        [&] (juce::String result)
        {
            deliveredOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            delivered = result;
        });

    // The final callback runs on the message thread, so the test pumps messages until it has
    // delivered.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return delivered.has_value(); }));
    EXPECT_EQ (*delivered, "200:answer");
    EXPECT_FALSE (readOnMessageThread.load());
    EXPECT_TRUE (deliveredOnMessageThread);
}
} // namespace
