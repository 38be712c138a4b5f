/*
 * Tests the editor's audio-file import against a fake OpenAI server. A dropped or chosen WAV is
 * analysed asynchronously. It then appears in a chip that takes room from the chat, and its
 * summary is added to the system prompt of later questions until it is removed. A picture chosen
 * through the same entry point goes to image analysis instead. Import state survives the editor,
 * so several tests close and reopen it to check what remains.
 */
#include "ai/ImageTestPictures.h"
#include "analysis/AnalysisTestSignals.h"
#include "analysis/AudioFileFixtures.h"
#include "editor/ConversationFixture.h"
#include "editor/EditorLayout.h"
#include "editor/FileDropRules.h"

namespace
{
using testing_support::pumpMessagesUntil;
namespace replies = testing_support::provider_replies;

// Audio files handed over as users hand them over (dropped or chosen), and the chip that
// shows which one travels with every question.
class ImportedAudioFile : public testing_support::ConversationFixture
{
protected:
    ImportedAudioFile()
    {
        // Every request gets the same short answer, so tests that ask a question can wait for its
        // reply.
        useProvider (AIProvider::OpenAI);
        server.replyWith ({ 200, replies::openAIAnswer ("Sure.") });
    }

    juce::File toneFile (const juce::String& name) const
    {
        // Three summed sines, 44100 × 3 samples at 44.1 kHz: three seconds, which is where the
        // "3.0s" in the summaries comes from.
        const auto tone = analysis_test::sines ({ 220.0, 261.63, 329.63 }, 44100.0, 44100 * 3, 0.1f);
        // The same signal on both channels gives a stereo file in the scratch folder.
        analysis_test::writeAudioFile (files.folder.getChildFile (name), { tone, tone }, 44100.0);
        return files.folder.getChildFile (name);
    }

    bool imported()
    {
        // Import finishes asynchronously, so this waits for the editor's flag instead of a fixed
        // time.
        return pumpMessagesUntil ([this] { return editor->hasImportedAudio; });
    }

    juce::String sentSystemPrompt() const
    {
        // The last request body is parsed as JSON, and its system prompt is read in the OpenAI
        // shape the fixture's provider uses.
        return testing_support::systemPromptOf (juce::JSON::parse (juce::String (server.lastRequest().body)),
                                                AIProvider::OpenAI);
    }

    juce::Image render() const
    {
        // The image is cleared and sized to the editor, then the whole component tree is painted
        // into it, so pixel checks see what a window would show.
        juce::Image shot (juce::Image::RGB, editor->getWidth(), editor->getHeight(), true);
        juce::Graphics g (shot);
        editor->paintEntireComponent (g, true);
        return shot;
    }

    testing_support::ScratchFolder files;
};

TEST_F (ImportedAudioFile, ADroppedAudioFileIsImportedAsAChosenOneIs)
{
    // An upper-case extension and a space in the name must still import, and both must appear
    // unchanged in the summary.
    const auto take = toneFile ("Take 3.WAV");

    editor->fileDragEnter ({ take.getFullPathName() }, 10, 10);
    EXPECT_TRUE (editor->isDragOver) << "the highlight comes on for audio too";
    editor->filesDropped ({ take.getFullPathName() }, 10, 10);
    EXPECT_FALSE (editor->isDragOver);
    // The status changes at the drop itself, before analysis has finished.
    EXPECT_EQ (editor->statusLabel.getText(), "Analyzing audio...");

    ASSERT_TRUE (imported());
    EXPECT_EQ (editor->importedAudioFileName, "Take 3.WAV");
    // The chat's last message must end with the name, the 3.0s length and the same figures the
    // status shows after "Audio: ", so both come from one analysis.
    EXPECT_TRUE (editor->statusLabel.getText().startsWith ("Audio: Am @ ")) << editor->statusLabel.getText();
    EXPECT_TRUE (editor->chatMessages.back().content.endsWith (
        "Take 3.WAV | 3.0s | " + editor->statusLabel.getText().fromFirstOccurrenceOf ("Audio: ", false, false)));
}

TEST_F (ImportedAudioFile, APictureChosenInTheImportDialogGoesToTheImageAnalysis)
{
    // A 64 × 48 noise picture, encoded as PNG and written to a .png file.
    const auto picture = testing_support::pngOf (testing_support::noisePicture (64, 48));
    const auto shot = files.folder.getChildFile ("console.png");
    shot.replaceWithData (picture.getData(), picture.getSize());

    // The same entry point the import dialog uses, so the file's type alone decides where it goes.
    editor->handleChosenFile (shot);

    // Read on the file worker, then sent from the message thread.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! server.requests().empty(); }, 20000));
    ASSERT_TRUE (waitForReply (20000));
    EXPECT_TRUE (juce::String (server.lastRequest().body).contains ("data:image/png;base64,"));
    // An image does not count as imported audio.
    EXPECT_FALSE (editor->hasImportedAudio);
}

TEST_F (ImportedAudioFile, TheChipShowsTheFileAndTakesTheChatsRoom)
{
    EXPECT_FALSE (editor->importedFileChip.isVisible());
    const auto chatBefore = editor->chatList.getBounds();

    editor->handleChosenFile (toneFile ("demo.wav"));
    ASSERT_TRUE (imported());

    EXPECT_TRUE (editor->importedFileChip.isVisible());
    const auto figures = editor->statusLabel.getText().fromFirstOccurrenceOf ("Audio: ", false, false);
    EXPECT_EQ (editor->importedFileChip.getSummary(), "demo.wav | 3.0s | " + figures);
    // The layout with the chip flag set; the editor must place the chip and the chat exactly
    // there.
    const auto layout = EditorLayout::forSize (550, 700, true);
    EXPECT_EQ (editor->importedFileChip.getBounds(), layout.fileChip);
    EXPECT_EQ (editor->chatList.getBounds(), layout.chatList);
    // Compared with the height taken before the import, the chat must have given up room.
    EXPECT_LT (editor->chatList.getHeight(), chatBefore.getHeight());

    const auto shot = render();
    testing_support::savePng (shot, "imported-file-chip.png");
    // The chip's outline is green, its inside the card colour.
    const auto chip = layout.fileChip;
    // The top edge sampled at the chip's centre is its outline, so a wide tolerance of 90 allows
    // for antialiasing. The second sample, three pixels in, must be the fill.
    EXPECT_TRUE (
        testing_support::coloursNear (shot.getPixelAt (chip.getCentreX(), chip.getY()), Colors::accentGreen, 90));
    EXPECT_TRUE (
        testing_support::coloursNear (shot.getPixelAt (chip.getRight() - 70, chip.getY() + 3), Colors::cardBg));
}

TEST_F (ImportedAudioFile, ClearKeepsTheFileAndAReopenedWindowShowsItAndSendsIt)
{
    editor->handleChosenFile (toneFile ("demo.wav"));
    ASSERT_TRUE (imported());
    const auto summary = editor->importedFileChip.getSummary();

    // Clear empties the chat asynchronously, so the loop is pumped until the message list is
    // empty.
    editor->clearButton.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor->chatMessages.empty(); }));
    EXPECT_TRUE (editor->hasImportedAudio) << "Clear keeps it, as the chip says";
    EXPECT_TRUE (editor->importedFileChip.isVisible());

    // Reopening builds a new editor on the same processor, so everything checked afterwards comes
    // from state kept outside the editor.
    close();
    open();
    EXPECT_TRUE (editor->hasImportedAudio);
    EXPECT_TRUE (editor->importedFileChip.isVisible());
    EXPECT_EQ (editor->importedFileChip.getSummary(), summary);
    EXPECT_EQ (editor->importedAudioFileName, "demo.wav");

    // A loud block is played first, so the question also carries live analysis, as it would while
    // a track plays. The imported section must still be in the prompt.
    testing_support::playTrack (processor);
    editor->callOpenAI ("and the low end?");
    ASSERT_TRUE (server.waitForRequests (1));
    ASSERT_TRUE (waitForReply());
    EXPECT_TRUE (sentSystemPrompt().contains (
        "## IMPORTED AUDIO FILE\nThe user has imported an audio file for analysis:\n- File: demo.wav"));
}

TEST_F (ImportedAudioFile, RemoveTakesItOffEveryQuestionAndEveryWindow)
{
    editor->handleChosenFile (toneFile ("demo.wav"));
    ASSERT_TRUE (imported());
    const auto chatMessagesBefore = editor->chatMessages.size();

    // The chip's own remove button, as a user would press it.
    editor->importedFileChip.removeButton.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! editor->hasImportedAudio; }));
    EXPECT_FALSE (editor->importedFileChip.isVisible());
    EXPECT_EQ (editor->statusLabel.getText(), "Removed demo.wav: no longer sent");
    // The chat returns to the chipless layout.
    EXPECT_EQ (editor->chatList.getBounds(), EditorLayout::forSize (550, 700).chatList);
    EXPECT_EQ (editor->chatMessages.size(), chatMessagesBefore) << "the chat's line about the import stays";

    testing_support::playTrack (processor);
    editor->callOpenAI ("and now?");
    ASSERT_TRUE (server.waitForRequests (1));
    ASSERT_TRUE (waitForReply());
    EXPECT_FALSE (sentSystemPrompt().contains ("## IMPORTED AUDIO FILE"));

    // Closing and reopening must not bring the removed file back.
    close();
    open();
    EXPECT_FALSE (editor->hasImportedAudio);
    EXPECT_FALSE (editor->importedFileChip.isVisible());
}

TEST_F (ImportedAudioFile, TheHintAndTheHighlightSayWhatIsAccepted)
{
    // The exact texts, so a change to what is accepted has to change these words as well.
    EXPECT_STREQ (FileDropRules::dropHint, "Drop image or MIDI for analysis, or audio to import");
    EXPECT_STREQ (FileDropRules::dropHighlightText, "Drop MIDI, Audio or Image Here");

    testing_support::savePng (render(), "drop-hint.png");

    // Entering a drag with an audio path turns the highlight on without any drop. The pixel at
    // (10, 350), just left of the chat's x of 12, must then be green.
    editor->fileDragEnter ({ "/music/take.wav" }, 10, 10);
    const auto shot = render();
    testing_support::savePng (shot, "drop-highlight.png");
    EXPECT_TRUE (testing_support::coloursNear (shot.getPixelAt (10, 350), Colors::accentGreen, 90));
    // Exiting ends the drag this test began.
    editor->fileDragExit ({ "/music/take.wav" });
}
}
