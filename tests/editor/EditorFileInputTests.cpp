/*
 * Tests for getting files into the editor: drag interest, drops, files chosen directly or through
 * the import dialog, and dropped pictures, all checked against a fake provider server. Each test
 * writes real files into its own scratch folder and calls an editor entry point. It then pumps the
 * message loop until the status line or a flag changes, because MIDI and audio are read on a file
 * worker and the result arrives later. Last, it checks the status line, the chat messages and the
 * requests the server received.
 */
#include "ai/ImageAnalysis.h"
#include "ai/ImageTestPictures.h"
#include "analysis/AnalysisTestSignals.h"
#include "analysis/AudioFileFixtures.h"
#include "editor/ConversationFixture.h"
#include "midi/MidiTestFiles.h"

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using testing_support::ConversationFixture;
using testing_support::pumpMessagesUntil;
namespace replies = testing_support::provider_replies;

// Prefix that the system line for an audio import starts with, built from UTF-8 bytes and a
// trailing space; ChosenFilesGoToMidiOrAudioByExtension compares the whole line against it.
const juce::String folderEmoji (juce::CharPointer_UTF8 ("\xf0\x9f\x93\x81 "));

class FileInput : public ConversationFixture
{
protected:
    // Picks OpenAI and queues a 200 answer, so any request a test sets off gets a reply; tests
    // that expect no request check server.requests() instead.
    FileInput()
    {
        useProvider (AIProvider::OpenAI);
        server.replyWith ({ 200, replies::openAIAnswer ("Nice groove.") });
    }

    // Every file a test makes sits in this fixture's scratch folder, so tests do not see each
    // other's files.
    juce::File file (const juce::String& name) const { return files.folder.getChildFile (name); }

    // Two notes: tests read this as midiNoteCount 2, which tells this clip apart from oneNoteClip.
    juce::File midiClip (const juce::String& name) const { return midi_test::writeTwoNoteClip (file (name)); }

    juce::File oneNoteClip (const juce::String& name) const
    {
        // A single-note clip, so reading it by mistake gives a count other than 2.
        return midi_test::writeMidi (file (name), { midi_test::trackOf ({ { 67, 0.0, 1.0, 90 } }) });
    }

    juce::File textFile (const juce::String& name) const
    {
        // Text content that is neither a valid MIDI nor an audio file, so it fails whichever
        // reader it reaches.
        file (name).replaceWithText ("not a clip");
        return file (name);
    }

    juce::File toneFile (const juce::String& name) const
    {
        // Three seconds (132300 frames at 44100 Hz) of an A minor triad at low gain, written as
        // two identical channels; the tests expect a 3.0 s duration and a detected key of Am / A
        // minor.
        const auto tone = analysis_test::sines ({ 220.0, 261.63, 329.63 }, 44100.0, 44100 * 3, 0.1f);
        analysis_test::writeAudioFile (file (name), { tone, tone }, 44100.0);
        return file (name);
    }

    juce::String status() const { return editor->statusLabel.getText(); }

    // Returns whether the status reached the text within pumpMessagesUntil's wait, so it can feed
    // ASSERT_TRUE.
    bool statusBecomes (const juce::String& text)
    {
        return pumpMessagesUntil ([&] { return status() == text; });
    }

    // For waits whose end text is not known in advance, such as an audio result that carries the
    // detected key.
    bool statusLeaves (const juce::String& text)
    {
        return pumpMessagesUntil ([&] { return status() != text; });
    }

    // MIDI files are read on the file worker; the status line says so until they have been.
    bool midiFileRead() { return statusLeaves ("Reading MIDI file..."); }

    // Text of the last turn in the last request the server received, or an empty string if that
    // request had no turns.
    juce::String finalUserTextSent() const
    {
        const auto body = juce::JSON::parse (juce::String (server.lastRequest().body));
        const auto turns = testing_support::turnsOf (body, AIProvider::OpenAI);
        return turns.empty() ? juce::String() : turns.back().second;
    }

    // Source of every file a test writes; see file().
    testing_support::ScratchFolder files;
};

//------------------------------------------------------------------------------
struct InterestCase
{
    // Label used in test output through PrintTo.
    const char* name;
    // Dropped paths; they need not exist, because interest is judged from the path strings alone.
    std::vector<const char*> paths;
    // Expected result of isInterestedInFileDrag for these paths.
    bool interested;
};

// Lets GoogleTest print a case by its name instead of its bytes.
void PrintTo (const InterestCase& c, std::ostream* os)
{
    *os << c.name;
}

class DropInterest : public FileInput, public ::testing::WithParamInterface<InterestCase>
{};

TEST_P (DropInterest, MidiImagesAndAudio)
{
    const auto& c = GetParam();
    // Turns the table's C strings into the StringArray that the drag API takes.
    juce::StringArray paths;
    for (const auto* p : c.paths)
        paths.add (p);

    EXPECT_EQ (editor->isInterestedInFileDrag (paths), c.interested) << c.name;
}

// One matching path is enough ("text beside an image"). Letter case of the extension does not
// matter. A folder counts if its name looks like a clip. TIFF is not among the accepted image
// types.
INSTANTIATE_TEST_SUITE_P (
    Table, DropInterest,
    ::testing::Values (InterestCase { "nothing", {}, false },
                       InterestCase { "a WAV file is taken", { "/music/take.wav" }, true },
                       InterestCase { "FLAC in capitals", { "/music/Take.FLAC" }, true },
                       InterestCase { "an M4A", { "/music/voice memo.m4a" }, true },
                       InterestCase { "a PDF is none of them", { "/docs/manual.pdf" }, false },
                       InterestCase { "MIDI in capitals", { "/music/Song.MID" }, true },
                       InterestCase { "text beside an image", { "/notes.txt", "/shots/mixer.webp" }, true },
                       InterestCase { "a folder named like a clip", { "/music/loops.mid" }, true },
                       InterestCase { "a TIFF is no image here", { "/scan.tiff" }, false }));

TEST_F (FileInput, DraggingOverHighlightsAndLeavingRestores)
{
    // isDragOver is set on enter and cleared on exit, with the same paths.
    editor->fileDragEnter ({ "/music/Song.mid" }, 10, 10);
    EXPECT_TRUE (editor->isDragOver);
    editor->fileDragExit ({ "/music/Song.mid" });
    EXPECT_FALSE (editor->isDragOver);
}

// Paths run text, then the two-note clip, then the one-note clip. A count of 2 shows that the
// first MIDI path was read, not the first path of all and not the last MIDI path. The drop also
// clears the drag highlight.
TEST_F (FileInput, ADropParsesTheFirstMidiFileOnly)
{
    const auto text = textFile ("readme.txt");
    const auto song = midiClip ("Song.MID");
    const auto other = oneNoteClip ("other.mid");

    editor->fileDragEnter ({ text.getFullPathName(), song.getFullPathName(), other.getFullPathName() }, 0, 0);
    editor->filesDropped ({ text.getFullPathName(), song.getFullPathName(), other.getFullPathName() }, 0, 0);

    EXPECT_FALSE (editor->isDragOver);
    ASSERT_TRUE (midiFileRead());
    EXPECT_EQ (status(), "MIDI loaded: 2 notes");
    EXPECT_TRUE (editor->isProcessing) << "the question went to the chat";
    EXPECT_EQ (editor->midiNoteCount, 2);
    ASSERT_TRUE (waitForReply());
    ASSERT_EQ (server.requests().size(), 1u);
    EXPECT_TRUE (
        finalUserTextSent().startsWith ("Please analyze this MIDI content I just dropped:\n\n- Total notes: 2\n"));
    // The first chat entry is the same text that went to the provider.
    EXPECT_EQ (editor->chatMessages.front().content, finalUserTextSent());
}

// The folder passes the interest check by its name alone, but dropping it leaves the status at
// Ready and the chat empty.
TEST_F (FileInput, AFolderNamedLikeAClipDoesNothingOnRelease)
{
    const auto folder = file ("loops.mid");
    folder.createDirectory();

    EXPECT_TRUE (editor->isInterestedInFileDrag ({ folder.getFullPathName() }));
    editor->filesDropped ({ folder.getFullPathName() }, 0, 0);

    EXPECT_EQ (status(), "Ready");
    EXPECT_TRUE (editor->chatMessages.empty());
}

TEST_F (FileInput, AClipWithoutNotesAnswersInTheChatWithoutARequest)
{
    // Only a controller event, so the clip parses but holds zero notes.
    juce::MidiMessageSequence controllersOnly;
    controllersOnly.addEvent (juce::MidiMessage::controllerEvent (1, 7, 90), 0.0);
    const auto empty = midi_test::writeMidi (file ("empty.mid"), { controllersOnly });

    editor->filesDropped ({ empty.getFullPathName() }, 0, 0);

    ASSERT_TRUE (midiFileRead());
    EXPECT_EQ (status(), "MIDI loaded: 0 notes");
    ASSERT_EQ (editor->chatMessages.size(), 1u);
    EXPECT_EQ (editor->chatMessages[0].role, "assistant");
    EXPECT_EQ (editor->chatMessages[0].content, "No MIDI content loaded. Drag a MIDI file onto this plugin.");
    // Gives any request time to reach the server before the test checks that none did.
    testing_support::pumpMessages (100);
    EXPECT_TRUE (server.requests().empty());
}

TEST_F (FileInput, ABrokenClipOnlyReportsInTheStatusLine)
{
    const auto broken = file ("broken.mid");
    broken.replaceWithText ("MThd but not really");
    // Preset so the test can see that a failed read leaves the earlier count alone.
    editor->midiNoteCount = 7;

    editor->filesDropped ({ broken.getFullPathName() }, 0, 0);

    ASSERT_TRUE (midiFileRead());
    EXPECT_EQ (status(), "Error: Invalid MIDI file");
    EXPECT_EQ (editor->midiNoteCount, 7) << "the previous summary stays";
    EXPECT_TRUE (editor->chatMessages.empty());
}

//------------------------------------------------------------------------------
TEST_F (FileInput, ChosenFilesGoToMidiOrAudioByExtension)
{
    // An upper-case .MIDI extension still takes the MIDI path; the prompt says "imported", where a
    // drop says "dropped".
    editor->handleChosenFile (midiClip ("Groove.MIDI"));
    ASSERT_TRUE (midiFileRead());
    EXPECT_EQ (editor->midiNoteCount, 2);
    ASSERT_TRUE (waitForReply());
    EXPECT_TRUE (finalUserTextSent().startsWith ("Please analyze this MIDI content I imported:\n\n"))
        << "chosen, not dropped";

    editor->handleChosenFile (toneFile ("pad.flac"));
    // Checked with no pumping: the status is set when the call is made, before the worker
    // finishes.
    EXPECT_EQ (status(), "Analyzing audio...") << "shown while the file is read";
    ASSERT_TRUE (statusLeaves ("Analyzing audio..."));

    EXPECT_TRUE (status().startsWith ("Audio: Am @ ")) << status();
    EXPECT_TRUE (editor->hasImportedAudio);
    EXPECT_EQ (editor->importedAudioFileName, "pad.flac");
    EXPECT_NEAR (editor->importedAudioDuration, 3.0f, 0.01f);

    const auto& last = editor->chatMessages.back();
    EXPECT_EQ (last.role, "system");
    // Prefix, file name, duration to one decimal, then the status text after "Audio: ", for
    // example "pad.flac | 3.0s | Am @ ...".
    EXPECT_EQ (last.content,
               folderEmoji + "pad.flac | 3.0s | " + status().fromFirstOccurrenceOf ("Audio: ", false, false));
    EXPECT_TRUE (editor->processorRef.chatHistory.get().contains ("pad.flac | 3.0s")) << "stored with the project";
}

// Named pipes with a clip's or a sound's name are no files to read: opening one waits
// for a writer, and the file worker (and the closing window with it) would wait too. Should a read start
// after all, a writer that comes and goes after three seconds ends its wait.
TEST_F (FileInput, NamedPipesAreNeitherDroppedNorImported)
{
    // Named pipes whose extensions match the MIDI, audio and image paths.
    std::vector<juce::File> pipes { file ("loop.mid"), file ("take.wav"), file ("shot.png") };
    for (const auto& pipe : pipes)
        ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    std::atomic<bool> finished { false }, hadToEndAWait { false };
    // Waits up to 3 s (300 × 10 ms), then tries for up to 5 s (100 × 50 ms) to open each pipe for
    // writing without blocking. Such an open succeeds only while a reader has the pipe open, so a
    // success shows that a read started. Closing the pipe right away lets that blocked read
    // finish.
    std::thread writer (
        [&]
        {
            for (int i = 0; i < 300 && ! finished; ++i)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            for (int round = 0; round < 100 && ! finished; ++round)
            {
                for (const auto& pipe : pipes)
                    if (const auto fd = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); fd >= 0)
                    {
                        hadToEndAWait = true;
                        ::close (fd);
                    }
                std::this_thread::sleep_for (std::chrono::milliseconds (50));
            }
        });

    // Two pipes are dropped and two are chosen, which covers the drop path, the MIDI chooser path
    // and the audio chooser path.
    editor->filesDropped ({ pipes[0].getFullPathName(), pipes[2].getFullPathName() }, 0, 0);
    editor->handleChosenFile (pipes[0]);
    editor->handleChosenFile (pipes[1]);
    testing_support::pumpMessages (200);
    // Stops the writer early once the editor has had its time; join waits for it.
    finished = true;
    writer.join();

    EXPECT_FALSE (hadToEndAWait) << "a pipe was opened and its read waited";
    EXPECT_EQ (status(), "Ready");
    EXPECT_TRUE (editor->chatMessages.empty());
}

TEST_F (FileInput, ACancelledOrMissingChoiceChangesNothing)
{
    // An empty File, a path that does not exist, and a directory: none of them may change the
    // status or the chat.
    editor->handleChosenFile (juce::File());
    editor->handleChosenFile (file ("gone.wav"));
    editor->handleChosenFile (files.folder);
    testing_support::pumpMessages (100);

    EXPECT_EQ (status(), "Ready");
    EXPECT_TRUE (editor->chatMessages.empty());
}

TEST_F (FileInput, AnUnreadableAudioFileKeepsThePreviousImport)
{
    editor->handleChosenFile (toneFile ("first.wav"));
    ASSERT_TRUE (statusLeaves ("Analyzing audio..."));
    // The first import's level, compared after the failed import to show that nothing was
    // overwritten.
    const auto before = editor->importedAudioRmsDb;

    // A .txt file takes the audio path, as the "Analyzing audio..." wait and the audio error show.
    editor->handleChosenFile (textFile ("notes.txt"));
    ASSERT_TRUE (statusLeaves ("Analyzing audio..."));

    EXPECT_EQ (status(), "Error: Cannot read audio file");
    EXPECT_EQ (editor->chatMessages.back().role, "assistant");
    EXPECT_EQ (editor->chatMessages.back().content,
               "Could not read audio file. Supported formats: MP3, WAV, AIFF, FLAC, M4A");
    EXPECT_EQ (editor->importedAudioFileName, "first.wav");
    EXPECT_EQ (editor->importedAudioRmsDb, before);
}

// The figures of the import travel with every later question.
TEST_F (FileInput, TheImportedFileJoinsTheNextQuestion)
{
    editor->handleChosenFile (toneFile ("reference.wav"));
    ASSERT_TRUE (statusLeaves ("Analyzing audio..."));

    // Asks directly, with no drop; the imported file's figures must still appear in the system
    // prompt.
    editor->callOpenAI ("How does it compare?");
    ASSERT_TRUE (waitForReply());
    const auto body = juce::JSON::parse (juce::String (server.lastRequest().body));
    const auto prompt = testing_support::systemPromptOf (body, AIProvider::OpenAI);
    EXPECT_TRUE (prompt.contains ("## IMPORTED AUDIO FILE")) << prompt;
    EXPECT_TRUE (prompt.contains ("- File: reference.wav"));
    EXPECT_TRUE (prompt.contains ("- Detected Key: A minor"));
}

// The import dialog lives inside the window: choose a file in it or cancel it.
TEST_F (FileInput, TheImportDialogOpensInsideTheWindow)
{
    midiClip ("Clip.MIDI");
    // The browser is expected to open at the user's desktop folder, so the folder must exist.
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    desktop.createDirectory();
    editor->importButton.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor->getImportBrowser() != nullptr; }));

    auto* dialog = editor->getImportBrowser();
    EXPECT_EQ (dialog->getName(), "Select MIDI or Audio File, or an Image");
    EXPECT_EQ (dialog->getParentComponent(), editor.get());
    EXPECT_EQ (dialog->getBounds(), editor->getLocalBounds());
    EXPECT_FALSE (dialog->isOnDesktop());
    EXPECT_EQ (dialog->getBrowser().getRoot(), desktop);

    // Points the browser at the scratch folder and enters the clip's name, as a user would.
    dialog->getBrowser().setRoot (files.folder);
    dialog->getBrowser().setFileName ("Clip.MIDI");

    // Draws the whole editor into an image, with the dialog over it, and saves it for people to
    // look at.
    juce::Image shot (juce::Image::RGB, editor->getWidth(), editor->getHeight(), true);
    {
        juce::Graphics g (shot);
        editor->paintEntireComponent (g, true);
    }
    testing_support::savePng (shot, "import-dialog.png");

    // Opening the clip closes the browser, reads the MIDI file and sends a request, so the test
    // waits for the reply before reopening the browser.
    dialog->getOpenButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor->getImportBrowser() == nullptr; }));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor->hasMidiSummary; }));
    EXPECT_EQ (editor->midiNoteCount, 2);
    ASSERT_TRUE (waitForReply());

    editor->importButton.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor->getImportBrowser() != nullptr; }));
    const auto messagesBefore = editor->chatMessages.size();
    // Cancelling closes the browser and adds no chat message.
    editor->getImportBrowser()->getCancelButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor->getImportBrowser() == nullptr; }));
    EXPECT_EQ (editor->chatMessages.size(), messagesBefore);
}

//------------------------------------------------------------------------------
// Pictures dropped on the window reach the chosen provider, in its own shape.
struct ImageCase
{
    const char* name;
    // Provider whose request format and limits apply.
    AIProvider provider;
    int width, height; // of a noise PNG
    // If true, the bytes sent must differ from the PNG and be labelled image/jpeg; if false, the
    // PNG goes unchanged.
    bool mustBeScaled;
};

void PrintTo (const ImageCase& c, std::ostream* os)
{
    *os << c.name;
}

class ImageDrop : public FileInput, public ::testing::WithParamInterface<ImageCase>
{
protected:
    // The picture's Base64 text and MIME type as the server received them.
    std::pair<juce::String, juce::String> sentImage (const juce::var& body) const
    {
        const auto provider = GetParam().provider;
        if (provider == AIProvider::OpenAI)
        {
            const auto& messages = *body["messages"].getArray();
            const auto parts = messages.getLast()["content"];
            EXPECT_EQ (parts[0]["type"].toString(), "text");
            EXPECT_EQ (parts[0]["text"].toString(), ai::imageUserText);
            const auto url = parts[1]["image_url"]["url"].toString();
            return { url.fromFirstOccurrenceOf (";base64,", false, false),
                     url.fromFirstOccurrenceOf ("data:", false, false).upToFirstOccurrenceOf (";", false, false) };
        }

        if (provider == AIProvider::Anthropic)
        {
            const auto blocks = body["messages"].getArray()->getLast()["content"];
            EXPECT_EQ (blocks[1]["text"].toString(), ai::imageUserText);
            return { blocks[0]["source"]["data"].toString(), blocks[0]["source"]["media_type"].toString() };
        }

        const auto parts = body["contents"].getArray()->getLast()["parts"];
        EXPECT_EQ (parts[1]["text"].toString(), ai::imageUserText);
        return { parts[0]["inline_data"]["data"].toString(), parts[0]["inline_data"]["mime_type"].toString() };
    }
};

TEST_P (ImageDrop, ReachesTheProviderInAFormItAccepts)
{
    const auto& c = GetParam();
    useProvider (c.provider);
    // The answer waits a moment, so that the waiting state can be seen before it ends: the
    // reply is read on the worker, and a quick one could otherwise end the waiting state
    // within the same turn of the message loop that began it.
    server.replyWith ({ 200,
                        c.provider == AIProvider::OpenAI          ? replies::openAIAnswer ("A mixer.")
                            : c.provider == AIProvider::Anthropic ? replies::anthropicAnswer ("A mixer.")
                                                                  : replies::googleAnswer ("A mixer."),
                        "application/json", 500 });

    const auto picture = testing_support::pngOf (testing_support::noisePicture (c.width, c.height));
    const auto shot = file ("Mixer.PNG");
    shot.replaceWithData (picture.getData(), picture.getSize());

    editor->filesDropped ({ shot.getFullPathName() }, 0, 0);
    // Large pictures take time to encode, hence the 20 s wait; the message holds the status if the
    // wait fails.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor->isProcessing; }, 20000)) << status();

    EXPECT_EQ (editor->lastImageMimeType.isNotEmpty(), true);
    const auto& entry = editor->chatMessages.back();
    EXPECT_EQ (entry.role, "user");
    EXPECT_EQ (entry.content, ai::imageUserText);
    // The chat keeps only the first 100 Base64 characters plus "...", and lastImageBase64 is
    // cleared once the reply has arrived.
    EXPECT_EQ (entry.imagePreview, editor->lastImageBase64.substring (0, 100) + "...");

    ASSERT_TRUE (waitForReply (20000));
    EXPECT_EQ (status(), "Ready");
    EXPECT_EQ (editor->chatMessages.back().content, "A mixer.");
    EXPECT_TRUE (editor->lastImageBase64.isEmpty());
    EXPECT_FALSE (editor->chatMessages.back().isAnalysis);

    const auto request = server.lastRequest();
    const auto body = juce::JSON::parse (juce::String (request.body));
    const auto [base64, mimeType] = sentImage (body);

    juce::MemoryOutputStream decoded;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (decoded, base64));
    const auto sent = decoded.getMemoryBlock();

    const auto limits = ai::imageLimitsFor (c.provider);
    // A limit of zero is not checked for that provider; the whole request body is always checked
    // against maxRequestBytes.
    if (limits.maxImageBytes > 0)
    {
        EXPECT_LE ((juce::int64) sent.getSize(), limits.maxImageBytes);
    }
    if (limits.maxEncodedImageBytes > 0)
    {
        EXPECT_LE ((juce::int64) base64.length(), limits.maxEncodedImageBytes);
    }
    EXPECT_LE ((juce::int64) request.body.size(), limits.maxRequestBytes);

    // The bytes sent differ from the file exactly when the case says the picture had to be scaled.
    EXPECT_EQ (sent != picture, c.mustBeScaled);
    EXPECT_GT (testing_support::decodedSize (sent).x, 0);
    EXPECT_EQ (mimeType, c.mustBeScaled ? "image/jpeg" : "image/png");

    if (c.provider == AIProvider::Google)
    {
        EXPECT_EQ (request.path,
                   "/v1beta/models/" + std::string (ai::profileFor (AIProvider::Google).defaultModel)
                       + ":generateContent")
            << "the configured multimodal model, not a retired vision model";
    }
}

// Small 320×200 screenshots go out unchanged; the larger sizes are chosen to pass each provider's
// limit named in the case.
INSTANTIATE_TEST_SUITE_P (
    Table, ImageDrop,
    ::testing::Values (ImageCase { "OpenAI, a screenshot", AIProvider::OpenAI, 320, 200, false },
                       ImageCase { "OpenAI, a picture over 20 MB", AIProvider::OpenAI, 2600, 2570, true },
                       ImageCase { "Anthropic, a screenshot", AIProvider::Anthropic, 320, 200, false },
                       ImageCase { "Anthropic, a picture over 5 MB", AIProvider::Anthropic, 1600, 1200, true },
                       ImageCase { "Google, a screenshot", AIProvider::Google, 320, 200, false },
                       ImageCase { "Google, a picture whose request would pass 20 MB", AIProvider::Google, 2600, 2000,
                                   true }));

TEST_F (FileInput, ImageChecksReportInTheStatusLineOnly)
{
    // Writing one byte at offset maxDroppedImageBytes gives a file one byte over the limit. The
    // drop rejects it at once, so the status is checked without pumping.
    const auto tooLarge = file ("huge.png");
    {
        juce::FileOutputStream out (tooLarge);
        out.setPosition (ai::maxDroppedImageBytes);
        out.writeByte (0);
    }
    editor->filesDropped ({ tooLarge.getFullPathName() }, 0, 0);
    EXPECT_EQ (status(), "Error: Image too large (max 20MB)");

    // A zero-byte PNG reaches the reader and fails there; the status changes later, hence
    // statusBecomes.
    file ("empty.png").create();
    editor->processDroppedImage (file ("empty.png"));
    EXPECT_TRUE (statusBecomes ("Error: Could not read image file"));

    // Calling processDroppedImage directly skips the drop's interest check, so the image path
    // itself must reject the TIFF.
    const auto tiff = file ("scan.tiff");
    tiff.replaceWithText ("II*");
    editor->processDroppedImage (tiff);
    EXPECT_TRUE (statusBecomes ("Error: Unsupported image format"));

    EXPECT_TRUE (editor->chatMessages.empty());
    testing_support::pumpMessages (50);
    EXPECT_TRUE (server.requests().empty());
}

TEST_F (FileInput, AnImageWithoutAKeyOpensTheSetupDialogAndLeavesTheChat)
{
    // Without a key the picture is still read (see the status), but the Setup Required dialog
    // opens instead of a request, and the chat stays empty and idle.
    processor.apiKey.clear();
    const auto picture = testing_support::pngOf (testing_support::noisePicture (40, 40));
    const auto shot = file ("shot.png");
    shot.replaceWithData (picture.getData(), picture.getSize());

    editor->filesDropped ({ shot.getFullPathName() }, 0, 0);
    ASSERT_TRUE (statusBecomes ("Image loaded: shot.png - Analyzing..."));

    ASSERT_EQ (editor->getOpenDialogs().size(), 1);
    EXPECT_EQ (editor->getOpenDialogs()[0]->getName(), "Setup Required");
    EXPECT_TRUE (editor->chatMessages.empty());
    EXPECT_FALSE (editor->isProcessing);
}
} // namespace
