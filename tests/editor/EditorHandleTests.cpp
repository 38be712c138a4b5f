/*
 * Checks that work posted through the editor, or through a handle copied from it, runs on the
 * message thread against the live editor and is dropped once close() has destroyed that editor.
 * Each test pumps the message loop until a flag changes. Where a test must prove that something
 * did not run, it first posts a callAsync marker and waits for it, because queued calls run in
 * order.
 */
#include "editor/EditorFixture.h"

#include <atomic>
#include <thread>

namespace
{
class EditorLifetime : public testing_support::EditorFixture
{};

TEST_F (EditorLifetime, PostedWorkRunsOnTheMessageThreadWhileTheWindowIsOpen)
{
    QuorvaneEditor* ranOn = nullptr;
    bool onMessageThread = false;

    // The callback receives the editor it ran on, so the test can compare it with the fixture's
    // pointer.
    editor->postToEditor (
        [&] (QuorvaneEditor& e)
        {
            ranOn = &e;
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        });

    // Posting is asynchronous, so nothing has run before the loop is pumped.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return ranOn != nullptr; }));
    EXPECT_EQ (ranOn, editor.get());
    EXPECT_TRUE (onMessageThread);
}

TEST_F (EditorLifetime, WorkPostedBeforeTheWindowClosesIsDropped)
{
    bool ran = false;
    editor->postToEditor (
        [&] (QuorvaneEditor& e)
        {
            ran = true;
            // Touching a control proves the callback would use the editor; if it ran after close()
            // it would reach a destroyed label.
            e.statusLabel.setText ("touched", juce::dontSendNotification);
        });
    close();

    // A marker posted afterwards proves the queue was drained past the first call.
    bool drained = false;
    juce::MessageManager::callAsync ([&] { drained = true; });
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return drained; }));
    EXPECT_FALSE (ran);
}

TEST_F (EditorLifetime, HandleHeldByAWorkerOutlivesTheWindowSafely)
{
    // The worker lambda captures the handle by value, so its copy stays alive after the editor is
    // gone.
    auto handle = editor->getHandle();
    std::atomic<bool> closed { false };
    std::atomic<int> ran { 0 };

    std::thread worker (
        [handle, &closed, &ran]
        {
            handle.post ([&ran] (QuorvaneEditor&) { ++ran; }); // while open

            // The worker spins until the main thread sets closed, so its second post happens
            // strictly after close().
            while (! closed)
                std::this_thread::yield();

            handle.post ([&ran] (QuorvaneEditor&) { ran += 100; }); // after close
        });

    // Waiting for ran == 1 shows the first post ran while the editor existed. The second post
    // would add 100, so a final 1 rather than 101 shows it was dropped.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return ran == 1; }));
    close();
    // A handle whose editor has been destroyed gives nullptr.
    EXPECT_EQ (handle.get(), nullptr);
    closed = true;
    worker.join();

    bool drained = false;
    juce::MessageManager::callAsync ([&] { drained = true; });
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return drained; }));
    EXPECT_EQ (ran, 1);
}

TEST_F (EditorLifetime, AReopenedWindowIsNotTheOneAnOldHandleNamed)
{
    auto oldHandle = editor->getHandle();
    EXPECT_EQ (oldHandle.get(), editor.get());

    open();

    EXPECT_EQ (oldHandle.get(), nullptr);
    // A default-constructed handle names no editor at all.
    EXPECT_EQ (EditorHandle().get(), nullptr);
}
}
