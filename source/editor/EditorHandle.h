#pragma once

#include <juce_events/juce_events.h>

#include <functional>

class QuorvaneEditor;

// How work that outlives a call (worker threads, deferred calls) reaches the
// editor: the host may close the window at any moment, and a closed window
// must never be touched. Make the handle on the message thread before the work
// starts; copy it anywhere.
class EditorHandle
{
public:
    EditorHandle() = default;
    explicit EditorHandle (QuorvaneEditor& editor);

    // Runs fn on the message thread if the editor still exists by then; callable
    // from any thread.
    void post (std::function<void (QuorvaneEditor&)> fn) const;

    // The editor, or null once it has been destroyed. Message thread only.
    QuorvaneEditor* get() const noexcept;

private:
    juce::WeakReference<QuorvaneEditor> editor;
};
