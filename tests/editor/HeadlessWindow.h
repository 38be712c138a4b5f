#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_support
{
// A desktop window without a native window behind it. Components inside count
// as showing, so keyboard focus and the peer's key dispatch work exactly as in
// a host, yet nothing reaches the X server.
class HeadlessPeer : public juce::ComponentPeer
{
public:
    HeadlessPeer (juce::Component& c, int windowStyle) : juce::ComponentPeer (c, windowStyle) {}

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& b, bool) override { bounds = b; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    using juce::ComponentPeer::localToGlobal;
    using juce::ComponentPeer::globalToLocal;
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return true; }
    void grabFocus() override {}
    void repaint (const juce::Rectangle<int>&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return { "Software Renderer" }; }

private:
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

    juce::Rectangle<int> bounds;
};

// Top-level component on a HeadlessPeer. Keys that no child consumed end up in
// unusedKeys.
class HeadlessWindow : public juce::Component
{
public:
    explicit HeadlessWindow (juce::Component& content)
    {
        setBounds (content.getLocalBounds());
        addAndMakeVisible (content);
        addToDesktop (0);
        setVisible (true);
    }

    ~HeadlessWindow() override
    {
        removeAllChildren();
        removeFromDesktop();
    }

    juce::ComponentPeer& peer() { return *getPeer(); }

    // Delivers a key press the way a native window does.
    bool press (const juce::KeyPress& key) { return peer().handleKeyPress (key); }

    bool keyPressed (const juce::KeyPress& key) override
    {
        unusedKeys.add (key);
        return false;
    }

    juce::Array<juce::KeyPress> unusedKeys;

private:
    juce::ComponentPeer* createNewPeer (int windowStyle, void*) override
    {
        return new HeadlessPeer (*this, windowStyle);
    }
};

// A typed character as a keyboard delivers it.
inline juce::KeyPress typedKey (juce::juce_wchar c)
{
    return juce::KeyPress ((int) c, juce::ModifierKeys(), c);
}
}
