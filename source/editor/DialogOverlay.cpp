#include "editor/DialogOverlay.h"

DialogOverlay::DialogOverlay()
{
    // Clicks on the backdrop stop here instead of reaching the controls beneath.
    setInterceptsMouseClicks (true, true);
    setVisible (false);
}

DialogOverlay::~DialogOverlay()
{
    // A dialog deleted while it holds the focus hands it around; with nothing left in
    // here to take it, it goes nowhere.
    for (auto& dialog : dialogs)
        removeChildComponent (dialog.get());
}

DialogBox& DialogOverlay::show (std::unique_ptr<DialogBox> dialog)
{
    auto& shown = *dialog;
    dialogs.push_back (std::move (dialog));
    addAndMakeVisible (shown);
    centre (shown);
    shown.toFront (false);

    updateVisibility();
    toFront (false);
    return shown;
}

std::unique_ptr<DialogBox> DialogOverlay::take (DialogBox* dialog)
{
    const auto found =
        std::find_if (dialogs.begin(), dialogs.end(), [dialog] (const auto& open) { return open.get() == dialog; });
    if (found == dialogs.end())
        return nullptr;

    auto owned = std::move (*found);
    dialogs.erase (found);
    removeChildComponent (owned.get());
    updateVisibility();
    return owned;
}

juce::Array<DialogBox*> DialogOverlay::getDialogs() const
{
    juce::Array<DialogBox*> result;
    for (const auto& dialog : dialogs)
        result.add (dialog.get());
    return result;
}

void DialogOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (backdropAlpha));
}

void DialogOverlay::resized()
{
    for (auto& dialog : dialogs)
        centre (*dialog);
}

void DialogOverlay::childBoundsChanged (juce::Component* child)
{
    // A dialog grows as fields are added to it; keep it in the middle.
    if (child != nullptr)
        centre (*child);
}

void DialogOverlay::centre (juce::Component& dialog)
{
    const auto area = getLocalBounds();
    auto bounds = dialog.getBounds().withCentre (area.getCentre());

    // Taller or wider than the window: keep the top-left corner (title, first fields)
    // in view rather than the middle.
    bounds.setPosition (juce::jmax (0, bounds.getX()), juce::jmax (0, bounds.getY()));

    if (bounds != dialog.getBounds())
        dialog.setBounds (bounds);
}

void DialogOverlay::updateVisibility()
{
    setVisible (! dialogs.empty());
}
