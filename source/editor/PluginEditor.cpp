#include "editor/PluginEditor.h"

#include "ai/MixAdvicePrompt.h"
#include "chat/ChatHistoryText.h"
#include "editor/EditorLayout.h"
#include "editor/FileDropRules.h"
#include "editor/ThinkingIndicator.h"

namespace
{
void styleLabel (juce::Label& label, const juce::String& text, juce::Font font,
                 juce::Justification justification, juce::Colour colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setJustificationType (justification);
    label.setColour (juce::Label::textColourId, colour);
}

void styleButton (juce::TextButton& button, const juce::String& caption, juce::Colour fill, juce::Colour text)
{
    button.setButtonText (caption);
    button.setColour (juce::TextButton::buttonColourId, fill);
    button.setColour (juce::TextButton::textColourOffId, text);
}

void styleSelectorColours (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, Colors::cardBg);
    box.setColour (juce::ComboBox::textColourId, Colors::textPrimary);
}
}

QuorvaneEditor::QuorvaneEditor (QuorvaneProcessor& p)
    : juce::AudioProcessorEditor (p), processorRef (p)
{
    setSize (550, 700);
    setWantsKeyboardFocus (true);

    styleLabel (titleLabel, "Quorvane", juce::Font (16.0f, juce::Font::bold),
                juce::Justification::centredLeft, Colors::textPrimary);
    addAndMakeVisible (titleLabel);

    styleLabel (statusLabel, "Ready", juce::Font (12.0f, juce::Font::plain),
                juce::Justification::centredRight, Colors::textSecondary);
    addAndMakeVisible (statusLabel);

    // The prompt reads the selected id and shows the item text as the style's name.
    for (const auto& style : ai::targetStyleTable)
        styleSelector.addItem (style.name, style.id);
    styleSelector.setSelectedId (1);
    styleSelectorColours (styleSelector);
    addAndMakeVisible (styleSelector);

    styleButton (analyzeButton, "Analyze", Colors::accentGreen, Colors::textPrimary);
    addAndMakeVisible (analyzeButton);

    styleButton (importButton, "Import", Colors::cardBg, Colors::textPrimary);
    addAndMakeVisible (importButton);

    styleButton (settingsButton, "Settings", Colors::cardBg, Colors::textSecondary);
    addAndMakeVisible (settingsButton);

    styleButton (generateMidiButton, "Generate MIDI", Colors::accentYellow, juce::Colours::black);
    addAndMakeVisible (generateMidiButton);

    styleLabel (instrumentLabel, "Instrument:", juce::Font (12.0f, juce::Font::plain),
                juce::Justification::centredLeft, Colors::textSecondary);
    addAndMakeVisible (instrumentLabel);

    styleSelectorColours (instrumentSelector);
    addAndMakeVisible (instrumentSelector);

    styleButton (recommendButton, "Recommend Preset", Colors::accentGreen, Colors::textPrimary);
    recommendButton.setEnabled (false);
    addAndMakeVisible (recommendButton);

    addAndMakeVisible (chatList);

    inputEditor.setMultiLine (true, true);
    inputEditor.setReturnKeyStartsNewLine (false);
    inputEditor.setPopupMenuEnabled (true);
    inputEditor.setCaretVisible (true);
    inputEditor.setWantsKeyboardFocus (true);
    inputEditor.setColour (juce::TextEditor::backgroundColourId, Colors::cardBg);
    inputEditor.setColour (juce::TextEditor::textColourId, Colors::textPrimary);
    inputEditor.setColour (juce::TextEditor::outlineColourId, Colors::cardBorder);
    inputEditor.setColour (juce::TextEditor::focusedOutlineColourId, Colors::accentGreen);
    inputEditor.setTextToShowWhenEmpty ("Ask follow-up... (__ for space)", Colors::textSecondary);
    addAndMakeVisible (inputEditor);

    styleButton (sendButton, "Send", Colors::accentGreen, Colors::textPrimary);
    addAndMakeVisible (sendButton);

    styleButton (clearButton, "Clear", Colors::cardBg, Colors::textSecondary);
    addAndMakeVisible (clearButton);

    restoreChatHistory();
}

QuorvaneEditor::~QuorvaneEditor()
{
    // Anything posted to this window from now on finds it gone.
    masterReference.clear();
    stopTimer();
}

void QuorvaneEditor::paint (juce::Graphics& g)
{
    g.fillAll (Colors::background);

    if (isDragOver)
    {
        const auto area = getLocalBounds().reduced (10).toFloat();
        g.setColour (Colors::dropHighlight);
        g.fillRoundedRectangle (area, 10.0f);
        g.setColour (Colors::accentGreen);
        g.drawRoundedRectangle (area, 10.0f, 3.0f);

        g.setColour (Colors::textPrimary);
        g.setFont (juce::Font (18.0f, juce::Font::bold));
        g.drawText ("Drop MIDI or Image Here", getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    g.setColour (Colors::textSecondary);
    g.setFont (juce::Font (11.0f, juce::Font::plain));
    g.drawText ("Drop image or MIDI for analysis",
                EditorLayout::forSize (getWidth(), getHeight()).dropHint,
                juce::Justification::centred, true);
}

void QuorvaneEditor::resized()
{
    const auto layout = EditorLayout::forSize (getWidth(), getHeight());

    titleLabel.setBounds (layout.title);
    statusLabel.setBounds (layout.status);
    styleSelector.setBounds (layout.styleSelector);
    importButton.setBounds (layout.importButton);
    generateMidiButton.setBounds (layout.generateMidiButton);
    analyzeButton.setBounds (layout.analyzeButton);
    settingsButton.setBounds (layout.settingsButton);
    instrumentLabel.setBounds (layout.instrumentLabel);
    instrumentSelector.setBounds (layout.instrumentSelector);
    recommendButton.setBounds (layout.recommendButton);
    chatList.setBounds (layout.chatList);
    inputEditor.setBounds (layout.inputEditor);
    sendButton.setBounds (layout.sendButton);
    clearButton.setBounds (layout.clearButton);
}

void QuorvaneEditor::mouseDown (const juce::MouseEvent& event)
{
    // The box's outline is thin; a press anywhere in its rectangle means "type here".
    if (inputEditor.getBounds().contains (event.getEventRelativeTo (this).getPosition()))
        inputEditor.grabKeyboardFocus();
}

bool QuorvaneEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    return FileDropRules::isInterestedIn (files);
}

void QuorvaneEditor::fileDragEnter (const juce::StringArray&, int, int)
{
    isDragOver = true;
    repaint();
}

void QuorvaneEditor::fileDragExit (const juce::StringArray&)
{
    isDragOver = false;
    repaint();
}

void QuorvaneEditor::filesDropped (const juce::StringArray&, int, int)
{
    isDragOver = false;
    repaint();
}

juce::ApplicationCommandTarget* QuorvaneEditor::getNextCommandTarget()
{
    return nullptr;
}

void QuorvaneEditor::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.add (showSettingsCommand);
}

void QuorvaneEditor::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    if (commandID != showSettingsCommand)
        return;

    result.setInfo ("Preferences...", "Configure AI provider and API key", "Application", 0);
    result.addDefaultKeypress (',', juce::ModifierKeys::commandModifier);
}

bool QuorvaneEditor::perform (const InvocationInfo& info)
{
    if (info.commandID != showSettingsCommand)
        return false;

    showApiKeyDialog();
    return true;
}

void QuorvaneEditor::timerCallback()
{
    thinkingDots = ThinkingIndicator::nextDots (thinkingDots);
    statusLabel.setText (ThinkingIndicator::text (thinkingDots), juce::dontSendNotification);
}

void QuorvaneEditor::appendToChat (const juce::String& role, const juce::String& content, bool isAnalysis)
{
    ChatMessage message;
    message.role = role;
    message.content = content;
    message.isAnalysis = isAnalysis;
    chatMessages.push_back (std::move (message));

    chatList.rebuildFromHistory (chatMessages);
    saveChatHistory();
}

void QuorvaneEditor::saveChatHistory()
{
    processorRef.chatHistory = ChatHistoryText::serialise (chatMessages);
}

void QuorvaneEditor::clearChat()
{
    chatMessages.clear();
    lastImageBase64.clear();
    lastImageMimeType.clear();
    chatList.clear();
    saveChatHistory();
}

void QuorvaneEditor::restoreChatHistory()
{
    // Not saved back: a stored text this window cannot read stays as it was
    // until the next change replaces it.
    chatMessages = ChatHistoryText::parse (processorRef.chatHistory);

    if (! chatMessages.empty())
        chatList.rebuildFromHistory (chatMessages);
}

void QuorvaneEditor::showApiKeyDialog()
{
    // The provider and key dialog comes with the AI settings feature.
}

void QuorvaneEditor::postToEditor (std::function<void (QuorvaneEditor&)> fn)
{
    getHandle().post (std::move (fn));
}
