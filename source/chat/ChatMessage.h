#pragma once

#include <juce_core/juce_core.h>

// One entry of the conversation. Only role and content are stored with the
// project; the other fields live as long as the window.
struct ChatMessage
{
    juce::String role;
    juce::String content;
    juce::String imagePreview;
    juce::String imageMimeType;
    bool isAnalysis = false;

    // A file the message announces (a generated MIDI clip): its bubble can be dragged
    // onto a track in the host.
    juce::File attachedFile;
};
