/*
 * Checks the editor's controls as the fixture builds them: label and button styling, the style and
 * instrument selectors, the input box, the idle starting state, the single Preferences command,
 * the thinking-dots timer, which dropped files it accepts, the drag highlight, and where a click
 * moves keyboard focus. The table-driven suites pick one control per row through a
 * pointer-to-member applied to the fixture's editor. PrintTo gives each row its name in test
 * output. Every test reads editor members directly, so renaming one of them breaks these tests at
 * compile time.
 */
#include "editor/EditorFixture.h"
#include "editor/FileDropRules.h"
#include "editor/HeadlessWindow.h"

namespace
{
using testing_support::EditorFixture;

// Empty subclass for the tests that need no table; all setup, including the editor pointer, comes
// from EditorFixture.
class EditorControls : public EditorFixture
{};

//------------------------------------------------------------------------------
struct LabelCase
{
    const char* name;
    // Pointer to a juce::Label member of QuorvaneEditor, so one row can name which label of the
    // fixture's editor to inspect; it is applied with .* in the test body.
    juce::Label QuorvaneEditor::*label;
    const char* text;
    // Compared with EXPECT_FLOAT_EQ against juce::Font::getHeight, so it must match the height set
    // on the label within float rounding.
    float fontHeight;
    bool bold;
    juce::Justification justification;
    juce::Colour colour;
};

// Makes gtest print the row's name, not a byte dump, when a parameterised case is listed or fails.
void PrintTo (const LabelCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each LabelCase row becomes one instance of the test below, with its own fixture instance.
class EditorLabels : public EditorFixture, public ::testing::WithParamInterface<LabelCase>
{};

TEST_P (EditorLabels, ShowTheirTextInTheirFontAndColour)
{
    const auto& c = GetParam();
    // Applies the member pointer to the editor object, giving a reference to that row's label, so
    // the checks read the live component.
    auto& label = (*editor).*c.label;

    EXPECT_EQ (label.getText(), c.text);
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), c.fontHeight);
    EXPECT_EQ (label.getFont().isBold(), c.bold);
    EXPECT_EQ (label.getJustificationType(), c.justification);
    // Reads textColourId as JUCE resolves it for this label, so a colour set on the label or its
    // look-and-feel fallback must equal the row's colour.
    EXPECT_EQ (label.findColour (juce::Label::textColourId), c.colour);
    EXPECT_TRUE (label.isVisible());
    // The label must be a direct child of the editor, not nested inside another component.
    EXPECT_EQ (label.getParentComponent(), editor.get());
}

// The status row also fixes "Ready" as the idle status text that other tests compare against.
INSTANTIATE_TEST_SUITE_P (Table, EditorLabels,
                          ::testing::Values (LabelCase { "title", &QuorvaneEditor::titleLabel, "Quorvane", 16.0f, true,
                                                         juce::Justification::centredLeft, Colors::textPrimary },
                                             LabelCase { "status", &QuorvaneEditor::statusLabel, "Ready", 12.0f, false,
                                                         juce::Justification::centredRight, Colors::textSecondary },
                                             LabelCase { "instrument caption", &QuorvaneEditor::instrumentLabel,
                                                         "Instrument:", 12.0f, false, juce::Justification::centredLeft,
                                                         Colors::textSecondary }));

//------------------------------------------------------------------------------
struct ButtonCase
{
    const char* name;
    // Same member-pointer scheme as LabelCase, for juce::TextButton members.
    juce::TextButton QuorvaneEditor::*button;
    const char* caption;
    // Expected buttonColourId and textColourOffId, compared exactly.
    juce::Colour fill, text;
    // Only the recommend row expects false, so that button starts disabled while every other
    // listed button starts enabled.
    bool enabled;
};

void PrintTo (const ButtonCase& c, std::ostream* os)
{
    *os << c.name;
}

class EditorButtons : public EditorFixture, public ::testing::WithParamInterface<ButtonCase>
{};

TEST_P (EditorButtons, HaveTheirCaptionAndColours)
{
    const auto& c = GetParam();
    auto& button = (*editor).*c.button;

    EXPECT_EQ (button.getButtonText(), c.caption);
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), c.fill);
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), c.text);
    EXPECT_EQ (button.isEnabled(), c.enabled);
    EXPECT_TRUE (button.isVisible());
    EXPECT_EQ (button.getParentComponent(), editor.get());
}

// Seven rows, one per text button; a colour change in the editor's theme needs this table changed
// too.
INSTANTIATE_TEST_SUITE_P (
    Table, EditorButtons,
    ::testing::Values (
        ButtonCase { "analyze", &QuorvaneEditor::analyzeButton, "Analyze", Colors::accentGreen, Colors::textPrimary,
                     true },
        ButtonCase { "import", &QuorvaneEditor::importButton, "Import", Colors::cardBg, Colors::textPrimary, true },
        ButtonCase { "settings", &QuorvaneEditor::settingsButton, "Settings", Colors::cardBg, Colors::textSecondary,
                     true },
        ButtonCase { "generate", &QuorvaneEditor::generateMidiButton, "Generate MIDI", Colors::accentYellow,
                     juce::Colours::black, true },
        ButtonCase { "recommend", &QuorvaneEditor::recommendButton, "Recommend Preset", Colors::accentGreen,
                     Colors::textPrimary, false },
        ButtonCase { "send", &QuorvaneEditor::sendButton, "Send", Colors::accentGreen, Colors::textPrimary, true },
        ButtonCase { "clear", &QuorvaneEditor::clearButton, "Clear", Colors::cardBg, Colors::textSecondary, true }));

//------------------------------------------------------------------------------
TEST_F (EditorControls, StyleSelectorOffersTheElevenStylesWithTheFirstSelected)
{
    // Order matters: index i must hold the text below and carry item id i + 1, so "Hip-Hop / Trap"
    // at index 4 has id 5, the id the conversation tests select.
    const char* const expected[] = { "General / Balanced",  "Pop (Radio-Ready)",  "Rock (Punchy)",
                                     "EDM / Electronic",    "Hip-Hop / Trap",     "Jazz (Natural)",
                                     "Classical (Dynamic)", "Metal (Aggressive)", "Acoustic / Folk",
                                     "R&B / Soul",          "Lo-Fi / Chill" };
    auto& selector = editor->styleSelector;

    // ASSERT rather than EXPECT, so the loop never indexes past a shorter list.
    ASSERT_EQ (selector.getNumItems(), 11);
    for (int i = 0; i < 11; ++i)
    {
        EXPECT_EQ (selector.getItemId (i), i + 1);
        EXPECT_EQ (selector.getItemText (i), expected[i]);
    }

    // Id 1 being selected means the first entry is the default style.
    EXPECT_EQ (selector.getSelectedId(), 1);
    EXPECT_EQ (selector.getText(), "General / Balanced");
}

TEST_F (EditorControls, SelectorsAreCardColouredAndTheInstrumentListStartsEmpty)
{
    // Both selectors share the card background and primary text colours.
    for (auto* selector : { &editor->styleSelector, &editor->instrumentSelector })
    {
        EXPECT_EQ (selector->findColour (juce::ComboBox::backgroundColourId), Colors::cardBg);
        EXPECT_EQ (selector->findColour (juce::ComboBox::textColourId), Colors::textPrimary);
        EXPECT_TRUE (selector->isVisible());
    }

    // The instrument list starts with no items, and JUCE's getSelectedId gives 0 when nothing is
    // selected.
    EXPECT_EQ (editor->instrumentSelector.getNumItems(), 0);
    EXPECT_EQ (editor->instrumentSelector.getSelectedId(), 0);
}

TEST_F (EditorControls, InputBoxSendsOnReturnAndShowsItsHintWhenEmpty)
{
    auto& box = editor->inputEditor;

    EXPECT_TRUE (box.isMultiLine());
    // Return does not insert a newline even though the box is multi-line; per the test's name,
    // Return is left to send the message.
    EXPECT_FALSE (box.getReturnKeyStartsNewLine());
    EXPECT_TRUE (box.isPopupMenuEnabled());
    EXPECT_TRUE (box.isCaretVisible());
    EXPECT_TRUE (box.getWantsKeyboardFocus());
    EXPECT_FALSE (box.isReadOnly());
    // The hint shows only while the box is empty; its wording is compared exactly.
    EXPECT_EQ (box.getTextToShowWhenEmpty(), "Ask follow-up... (__ for space)");
    EXPECT_EQ (box.findColour (juce::TextEditor::backgroundColourId), Colors::cardBg);
    EXPECT_EQ (box.findColour (juce::TextEditor::textColourId), Colors::textPrimary);
    EXPECT_EQ (box.findColour (juce::TextEditor::outlineColourId), Colors::cardBorder);
    EXPECT_EQ (box.findColour (juce::TextEditor::focusedOutlineColourId), Colors::accentGreen);
    EXPECT_TRUE (box.getText().isEmpty());
}

TEST_F (EditorControls, StartIdleWithEmptyFeatureState)
{
    EXPECT_TRUE (editor->getWantsKeyboardFocus());
    // No request is in flight at start, so the thinking animation timer must be stopped.
    EXPECT_FALSE (editor->isTimerRunning());
    EXPECT_FALSE (editor->isProcessing);
    EXPECT_EQ (editor->thinkingDots, 0);
    EXPECT_FALSE (editor->isDragOver);
    EXPECT_TRUE (editor->chatMessages.empty());
    EXPECT_EQ (editor->fileChooser, nullptr);

    // Starting values are checked exactly: 127 and 999 for the MIDI note fields, -60 for every
    // imported dB figure, -1 for the key root and 0 for the tempo.
    EXPECT_FALSE (editor->hasMidiSummary);
    EXPECT_EQ (editor->midiLowestNote, 127);
    EXPECT_FLOAT_EQ (editor->midiShortestNote, 999.0f);

    EXPECT_FALSE (editor->hasImportedAudio);
    EXPECT_FLOAT_EQ (editor->importedAudioRmsDb, -60.0f);
    EXPECT_FLOAT_EQ (editor->importedAudioPeakDb, -60.0f);
    EXPECT_FLOAT_EQ (editor->importedAudioLowDb, -60.0f);
    EXPECT_FLOAT_EQ (editor->importedAudioMidDb, -60.0f);
    EXPECT_FLOAT_EQ (editor->importedAudioHighDb, -60.0f);
    EXPECT_EQ (editor->importedAudioKeyRoot, -1);
    EXPECT_FLOAT_EQ (editor->importedAudioBpm, 0.0f);

    EXPECT_TRUE (editor->installedPresets.empty());
    EXPECT_TRUE (editor->selectedInstrument.isEmpty());
    EXPECT_TRUE (editor->lastImageBase64.isEmpty());
}

//------------------------------------------------------------------------------
TEST_F (EditorControls, OffersOnlyThePreferencesCommand)
{
    juce::Array<juce::CommandID> commands;
    editor->getAllCommands (commands);
    // Exactly one command, id 0x2000; the next check ties that literal to showSettingsCommand,
    // since 0x2000 is 8192.
    ASSERT_EQ (commands, juce::Array<juce::CommandID> ({ 0x2000 }));
    EXPECT_EQ (QuorvaneEditor::showSettingsCommand, 8192);

    // The info is built with the id and then filled in by getCommandInfo.
    juce::ApplicationCommandInfo info (0x2000);
    editor->getCommandInfo (0x2000, info);
    EXPECT_EQ (info.shortName, "Preferences...");
    EXPECT_EQ (info.description, "Configure AI provider and API key");
    EXPECT_EQ (info.categoryName, "Application");
    EXPECT_EQ (info.flags, 0);
    ASSERT_EQ (info.defaultKeypresses.size(), 1);
    // The default shortcut is Command plus comma, with no text character beyond the comma.
    EXPECT_EQ (info.defaultKeypresses[0], juce::KeyPress (',', juce::ModifierKeys::commandModifier, 0));

    // An id the editor doesn't offer is left unfilled, so its short name stays empty.
    juce::ApplicationCommandInfo other (0x2001);
    editor->getCommandInfo (0x2001, other);
    EXPECT_TRUE (other.shortName.isEmpty());

    // No next target, so a command this editor doesn't handle is passed on to nothing.
    EXPECT_EQ (editor->getNextCommandTarget(), nullptr);
    // perform reports true only for the Preferences id; 0x2001 and 0 both give false.
    EXPECT_TRUE (editor->perform (juce::ApplicationCommandTarget::InvocationInfo (0x2000)));
    EXPECT_FALSE (editor->perform (juce::ApplicationCommandTarget::InvocationInfo (0x2001)));
    EXPECT_FALSE (editor->perform (juce::ApplicationCommandTarget::InvocationInfo (0)));
}

//------------------------------------------------------------------------------
TEST_F (EditorControls, TimerTicksCycleTheThinkingDots)
{
    // Starting from 0 makes the sequence below fixed.
    editor->thinkingDots = 0;

    // Each tick adds one dot and wraps after three: from 0 the count goes 1, 2, 3, 0, 1, so five
    // ticks end with thinkingDots at 1 and "Thinking." showing again.
    const char* const expected[] = { "Thinking.", "Thinking..", "Thinking...", "Thinking", "Thinking." };
    for (const auto* text : expected)
    {
        editor->timerCallback();
        EXPECT_EQ (editor->statusLabel.getText(), text);
    }

    EXPECT_EQ (editor->thinkingDots, 1);
}

// Uses the real JUCE timer rather than calling timerCallback, so ticks must arrive through the
// message loop.
TEST_F (EditorControls, RunningTimerAnimatesTheStatusLineUntilStopped)
{
    juce::StringArray seen;
    editor->thinkingDots = 0;
    // A 5 ms interval keeps collecting the four distinct texts quick.
    editor->startTimer (5);

    testing_support::pumpMessagesUntil (
        [&]
        {
            // "Ready" is skipped so only animation frames are counted; the loop ends once all four
            // frames of the cycle have been seen.
            if (editor->statusLabel.getText() != "Ready")
                seen.addIfNotAlreadyThere (editor->statusLabel.getText());
            return seen.size() == 4;
        });
    // Stops the timer the test started, so it doesn't keep firing after the test.
    editor->stopTimer();

    // sort(false) is case-sensitive; each text is a prefix of the next, so they end up ordered by
    // length.
    seen.sort (false);
    EXPECT_EQ (seen.joinIntoString ("|"), "Thinking|Thinking.|Thinking..|Thinking...");
}

//------------------------------------------------------------------------------
// Plain strings: JUCE objects in a test table would outlive JUCE's leak checks.
struct DragCase
{
    const char* name;
    // Plain C strings, turned into a juce::StringArray inside the test.
    std::vector<const char*> paths;
    // Whether isInterestedInFileDrag must accept the whole set of paths.
    bool interested;
};

void PrintTo (const DragCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileDragInterest : public EditorFixture, public ::testing::WithParamInterface<DragCase>
{};

TEST_P (FileDragInterest, AcceptsMidiImagesAndAudio)
{
    juce::StringArray paths;
    for (const auto* path : GetParam().paths)
        paths.add (path);

    EXPECT_EQ (editor->isInterestedInFileDrag (paths), GetParam().interested) << GetParam().name;
}

// Acceptance goes by extension alone, ignoring case: mid/midi, png/jpg/jpeg/gif/webp and
// wav/mp3/flac/aif/ogg are taken. One accepted path is enough in a mixed set, and an empty set is
// refused. "/tmp/loops.mid" passes on its name alone. ".mid.bak" and a bare "mid" with no dot are
// refused.
INSTANTIATE_TEST_SUITE_P (
    Table, FileDragInterest,
    ::testing::Values (DragCase { "nothing", {}, false }, DragCase { "midi", { "/tmp/song.mid" }, true },
                       DragCase { "midi, long ending", { "/tmp/song.midi" }, true },
                       DragCase { "midi in capitals", { "/tmp/Song.MID" }, true },
                       DragCase { "png", { "/tmp/mix.png" }, true }, DragCase { "jpg", { "/tmp/mix.JPG" }, true },
                       DragCase { "jpeg", { "/tmp/mix.jpeg" }, true }, DragCase { "gif", { "/tmp/mix.gif" }, true },
                       DragCase { "webp", { "/tmp/mix.WebP" }, true }, DragCase { "wav", { "/tmp/mix.wav" }, true },
                       DragCase { "mp3", { "/tmp/mix.mp3" }, true }, DragCase { "flac", { "/tmp/mix.flac" }, true },
                       DragCase { "aiff", { "/tmp/mix.AIF" }, true }, DragCase { "ogg", { "/tmp/mix.ogg" }, true },
                       DragCase { "text and midi", { "/tmp/notes.txt", "/tmp/Song.MID" }, true },
                       DragCase { "only unwanted files", { "/tmp/notes.txt", "/tmp/scan.tiff" }, false },
                       DragCase { "folder named like midi", { "/tmp/loops.mid" }, true },
                       DragCase { "ending inside the name", { "/tmp/song.mid.bak" }, false },
                       DragCase { "no extension", { "/tmp/mid" }, false }));

TEST_F (EditorControls, DragHighlightGoesOnWhenFilesEnterAndOffWhenTheyLeaveOrDrop)
{
    const juce::StringArray files { "/tmp/song.mid" };

    editor->fileDragEnter (files, 10, 10);
    EXPECT_TRUE (editor->isDragOver);
    editor->fileDragExit (files);
    EXPECT_FALSE (editor->isDragOver);

    editor->fileDragEnter (files, 10, 10);
    // A drop must clear the highlight by itself, since no fileDragExit follows it in this
    // sequence.
    editor->filesDropped (files, 10, 10);
    EXPECT_FALSE (editor->isDragOver);
}

//------------------------------------------------------------------------------
// Clicks on the editor itself; the input box sits at (12, 606, 463, 54).
struct ClickCase
{
    const char* name;
    // Click point in the editor's own coordinates.
    int x, y;
    bool focusesInput;
};

void PrintTo (const ClickCase& c, std::ostream* os)
{
    *os << c.name;
}

class EditorClicks : public EditorFixture, public ::testing::WithParamInterface<ClickCase>
{};

TEST_P (EditorClicks, FocusTheInputBoxOnlyInsideItsRectangle)
{
    // Puts the editor in a window on the desktop, since JUCE only gives keyboard focus to a
    // component that is showing.
    testing_support::HeadlessWindow window (*editor);
    editor->grabKeyboardFocus();
    // Starting with focus on the editor lets the final check see whether the click moved focus
    // away from it.
    ASSERT_TRUE (editor->hasKeyboardFocus (false));

    const juce::Point<float> at ((float) GetParam().x, (float) GetParam().y);
    // The editor is both the event and the originating component, so the point needs no
    // conversion; click count is 1 and no modifier keys are held.
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), at, {},
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, editor.get(),
                                  editor.get(), juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1,
                                  false);
    // Calls the handler directly instead of sending the press through the window.
    editor->mouseDown (press);

    EXPECT_EQ (editor->inputEditor.hasKeyboardFocus (false), GetParam().focusesInput) << GetParam().name;
    // Exactly one of the editor and the input box holds focus afterwards.
    EXPECT_EQ (editor->hasKeyboardFocus (false), ! GetParam().focusesInput) << GetParam().name;
}

// The box spans x 12 to 474 and y 606 to 659 (12 + 463 - 1, 606 + 54 - 1), so (474, 659) is the
// last pixel inside, while x 475, y 660, x 11 and y 605 each fall one pixel outside an edge.
INSTANTIATE_TEST_SUITE_P (
    Table, EditorClicks,
    ::testing::Values (ClickCase { "top left corner", 12, 606, true }, ClickCase { "middle", 240, 630, true },
                       ClickCase { "last pixel inside", 474, 659, true }, ClickCase { "right edge", 475, 630, false },
                       ClickCase { "bottom edge", 240, 660, false }, ClickCase { "left of it", 11, 630, false },
                       ClickCase { "above it", 240, 605, false },
                       ClickCase { "background between rows", 300, 135, false }));
}
