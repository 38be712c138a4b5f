#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <ostream>

// A text handed between the host's threads (state save and restore, track properties)
// and the message thread. A plain juce::String read on one thread while another assigns
// it can copy a buffer that is being freed; here every read takes its own reference under
// a short lock, and the text a write replaces is released after the lock. The audio
// thread never touches it.
class SharedText
{
public:
    SharedText() = default;
    SharedText (const SharedText& other) : text (other.get()) {}

    SharedText& operator= (const SharedText& other)
    {
        set (other.get());
        return *this;
    }
    SharedText& operator= (const juce::String& newText)
    {
        set (newText);
        return *this;
    }
    SharedText& operator= (const char* newText)
    {
        set (juce::String (newText));
        return *this;
    }

    juce::String get() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return text;
    }

    void set (juce::String newText)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            std::swap (text, newText);
        }
        // newText, now the old text, goes here, outside the lock.
    }

    operator juce::String() const { return get(); }

    bool isEmpty() const { return get().isEmpty(); }
    bool isNotEmpty() const { return get().isNotEmpty(); }
    void clear() { set ({}); }

    friend bool operator== (const SharedText& a, const SharedText& b) { return a.get() == b.get(); }
    friend bool operator== (const SharedText& a, const juce::String& b) { return a.get() == b; }
    friend bool operator== (const juce::String& a, const SharedText& b) { return a == b.get(); }
    friend bool operator== (const SharedText& a, const char* b) { return a.get() == b; }
    friend bool operator!= (const SharedText& a, const SharedText& b) { return ! (a == b); }
    friend bool operator!= (const SharedText& a, const juce::String& b) { return ! (a == b); }
    friend bool operator!= (const juce::String& a, const SharedText& b) { return ! (a == b); }
    friend bool operator!= (const SharedText& a, const char* b) { return ! (a == b); }

    friend std::ostream& operator<< (std::ostream& out, const SharedText& t) { return out << t.get().toStdString(); }

private:
    mutable std::mutex mutex;
    juce::String text;
};
