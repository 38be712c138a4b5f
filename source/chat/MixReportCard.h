#pragma once

#include "chat/MixReport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// A mix analysis answer drawn as a card inside its bubble: the health score large with
// the four ratings as small bars beside it, the three recommendations with their
// reasons, and the detail as text. The card is only a view: the message keeps its text,
// which is what is stored, sent back as history and copied (the pop-up menu's "Copy", or
// Ctrl+C / Cmd+C once the card has the focus).
class MixReportCard : public juce::Component
{
public:
    MixReportCard (const MixReport& report, const juce::String& messageText);

    // Where each part goes at a width; the height is what the bubble's layout asks for.
    struct Layout
    {
        juce::Rectangle<int> score;                   // the large number and its caption
        std::vector<juce::Rectangle<int>> ratingBars; // one per MixReport::Rating, the bar alone
        std::vector<juce::Rectangle<int>> ratingLabels;
        std::vector<juce::Rectangle<int>> recommendations;
        juce::Rectangle<int> detail;
        int height = 0;
    };

    const Layout& layoutFor (int width) const;
    int getHeightForWidth (int width) const { return layoutFor (width).height; }

    const MixReport& getReport() const noexcept { return report; }

    // Puts the message's text on the clipboard.
    void copyToClipboard() const;

    static juce::Colour scoreColour (float score, float scale);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

    static constexpr const char* copyItemText = "Copy";
    static constexpr const char* healthCaption = "MIX HEALTH";

private:
    juce::TextLayout recommendationText (int index, int width) const;
    juce::TextLayout detailText (int width) const;

    MixReport report;
    juce::String messageText;

    mutable Layout layout;
    mutable int layoutWidth = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixReportCard)
};
