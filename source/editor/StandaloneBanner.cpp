#include "editor/StandaloneBanner.h"

namespace StandaloneBanner
{
const char* const mutedInputText =
    "Input muted (avoids feedback): Settings..., choose the Input, untick \"Mute audio input\"";

namespace
{
    // JUCE 7's own words, and the name of the label that shows them.
    const char* const juceBannerText = "Audio input is muted to avoid feedback loop";
    const char* const juceBannerLabelName = "notification";

    juce::Label* findBannerLabel (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* label = dynamic_cast<juce::Label*> (child);
                label != nullptr && label->getName() == juceBannerLabelName && label->getText() == juceBannerText)
                return label;

            if (auto* found = findBannerLabel (*child))
                return found;
        }
        return nullptr;
    }
}

bool explainMutedInput (juce::Component& windowContent)
{
    auto* label = findBannerLabel (windowContent);
    if (label == nullptr)
        return false;

    // The bar is 30 pixels high and leaves the label one line beside its button.
    label->setFont (juce::Font (13.0f));
    label->setMinimumHorizontalScale (0.6f);
    label->setText (mutedInputText, juce::dontSendNotification);
    return true;
}
}
