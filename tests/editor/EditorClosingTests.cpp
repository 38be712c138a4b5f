#include "ai/HttpExchange.h"
#include "analysis/AnalysisTestSignals.h"
#include "analysis/AudioFileFixtures.h"
#include "ai/ImageTestPictures.h"
#include "editor/ConversationFixture.h"

#include <unistd.h>

#include <functional>

// The host may close the window at any moment, whatever the window started in the
// background. Each case here closes it while one kind of work is really under way (its
// request held by the server, its file still open), then checks that the work never
// reaches the closed window nor a new one, that the worker is joined, and that the
// processor goes on as before.
namespace
{
using testing_support::ConversationFixture;
using testing_support::FakeProviderServer;
using testing_support::pumpMessages;
using testing_support::pumpMessagesUntil;
namespace replies = testing_support::provider_replies;

const std::string chatPath = "/v1/chat/completions";

const juce::String drumAnswer = R"({"type":"drum_pattern","bpm":96,"key":"C","isMinor":false,"bars":1,"notes":[
  {"noteNumber":36,"velocity":110,"startBeat":0,"durationBeats":0.5}]})";

FakeProviderServer::Reply heldReply()
{
    FakeProviderServer::Reply reply;
    reply.neverReply = true;
    return reply;
}

FakeProviderServer::Reply quickly (std::string body)
{
    FakeProviderServer::Reply reply;
    reply.body = std::move (body);
    return reply;
}

// Whether this process has the file open right now (Linux: its descriptors are links in
// /proc/self/fd).
bool isOpenHere (const juce::File& file)
{
    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc/self/fd"), false, "*",
                                        juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
    {
        char target[4096] {};
        const auto length = ::readlink (entry.getFile().getFullPathName().toRawUTF8(), target, sizeof (target) - 1);
        if (length > 0 && juce::String::fromUTF8 (target, (int) length) == file.getFullPathName())
            return true;
    }
    return false;
}

class ClosingWhileWorking;

struct ClosingCase
{
    const char* name;

    // Sets up the replies and starts the work in the open window.
    std::function<void (ClosingWhileWorking&)> start;

    // True once the work is under way and cannot finish by itself.
    std::function<bool (ClosingWhileWorking&)> isUnderWay;

    // Work the closing itself waits for (the file worker): true once it has let go of
    // everything it held. Empty for work on tracked workers.
    std::function<bool (ClosingWhileWorking&)> isLetGoOnClosing = nullptr;
};

void PrintTo (const ClosingCase& c, std::ostream* os)
{
    *os << c.name;
}

class ClosingWhileWorking : public ConversationFixture, public ::testing::WithParamInterface<ClosingCase>
{
public:
    ClosingWhileWorking()
    {
        useProvider (AIProvider::OpenAI);
        editor->midiClipFolder = clips.folder;
    }

    bool serverHolds (const std::string& path)
    {
        return pumpMessagesUntil (
            [this, path]
            {
                for (const auto& request : server.requests())
                    if (request.path == path)
                        return true;
                return false;
            },
            20000);
    }

    // The processor a closed window leaves behind still passes audio through untouched,
    // measures it and hands its state to the host.
    void expectProcessorStillWorks()
    {
        constexpr int blockSize = 512;
        processor.setPlayConfigDetails (2, 2, 44100.0, blockSize);
        processor.prepareToPlay (44100.0, blockSize);

        const auto tone = analysis_test::sines ({ 440.0 }, 44100.0, blockSize * 100, 0.5f);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        bool untouched = true;
        for (int start = 0; start + blockSize <= (int) tone.size(); start += blockSize)
        {
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, tone.data() + start, blockSize);
            processor.processBlock (block, midi);
            for (int c = 0; c < 2; ++c)
                untouched = untouched
                    && std::equal (tone.data() + start, tone.data() + start + blockSize, block.getReadPointer (c));
        }
        EXPECT_TRUE (untouched);
        EXPECT_GT (processor.analysisSnapshot.load().rmsDb, -12.0f);

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        QuorvaneProcessor restored (settings.folder);
        restored.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (restored.chatHistory, processor.chatHistory);
    }

    testing_support::ScratchFolder clips;
    testing_support::ScratchFolder files;
};

TEST_P (ClosingWhileWorking, LeavesNoTraceAndTheWorkerIsJoined)
{
    const auto& c = GetParam();
    editor->appendToChat ("user", "An earlier question");
    editor->appendToChat ("assistant", "An earlier answer");

    c.start (*this);
    ASSERT_TRUE (c.isUnderWay (*this)) << "the work never got under way";

    const auto storedWhenClosed = processor.chatHistory.get();
    close();

    if (c.isLetGoOnClosing != nullptr)
    {
        EXPECT_TRUE (c.isLetGoOnClosing (*this));
    }

    // A window opened at once is not the one that started the work.
    open();
    editor->midiClipFolder = clips.folder;
    const auto messagesOfNewWindow = editor->chatMessages.size();

    // Every worker ends, held request or not, and is joined; whatever it posted then
    // reaches the message thread and must find nothing to touch.
    ai::callOffAllExchanges();
    pumpMessages (300);

    EXPECT_EQ (processor.chatHistory, storedWhenClosed);
    EXPECT_EQ (editor->chatMessages.size(), messagesOfNewWindow);
    EXPECT_FALSE (editor->isProcessing);
    EXPECT_EQ (editor->statusLabel.getText(), "Ready");
    EXPECT_FALSE (editor->hasImportedAudio);
    EXPECT_TRUE (editor->getOpenDialogs().isEmpty());
    EXPECT_TRUE (clips.folder.findChildFiles (juce::File::findFiles, true).isEmpty());

    expectProcessorStillWorks();

    // And the new window talks to the provider as usual.
    server.replyTo (chatPath, quickly (replies::openAIAnswer ("Still here.")));
    editor->callOpenAI ("Are you there?");
    ASSERT_TRUE (waitForReply());
    EXPECT_EQ (editor->chatMessages.back().content, "Still here.");
}

INSTANTIATE_TEST_SUITE_P (
    EachKindOfWork, ClosingWhileWorking,
    ::testing::Values (
        ClosingCase { "modelListFetch",
                      [] (ClosingWhileWorking& test)
                      {
                          // AI Settings asks for the saved provider's models as it opens.
                          test.server.replyTo ("/v1/models", heldReply());
                          test.editor->showApiKeyDialog();
                      },
                      [] (ClosingWhileWorking& test)
                      {
                          return test.serverHolds ("/v1/models");
                      } },

        ClosingCase { "midiGenerationWithoutSearch",
                      [] (ClosingWhileWorking& test)
                      {
                          test.server.replyTo (chatPath, heldReply());
                          test.editor->executeGenerateMidi ("Generate a 1-bar drum pattern in C Major at 96 BPM");
                      },
                      [] (ClosingWhileWorking& test)
                      {
                          return test.serverHolds (chatPath);
                      } },

        // The search has been answered; the request it fed is held.
        ClosingCase { "midiGenerationAfterItsWebSearch",
                      [] (ClosingWhileWorking& test)
                      {
                          test.processor.webSearchKey = "tvly-user-key";
                          test.processor.webSearchBaseUrl = test.server.baseUrl();
                          test.server.replyTo ("/search",
                                               quickly (replies::webSearchAnswer ("q", "Sparse, dry drums.", {})));
                          test.server.replyTo (chatPath, heldReply());
                          test.editor->executeGenerateMidi ("Generate a 1-bar drum pattern like Velmora");
                      },
                      [] (ClosingWhileWorking& test)
                      {
                          return test.serverHolds ("/search") && test.serverHolds (chatPath);
                      } },

        ClosingCase { "imageAnalysis",
                      [] (ClosingWhileWorking& test)
                      {
                          test.server.replyTo (chatPath, heldReply());
                          const auto picture = testing_support::pngOf (testing_support::noisePicture (64, 48));
                          const auto shot = test.files.folder.getChildFile ("Mixer.png");
                          shot.replaceWithData (picture.getData(), picture.getSize());
                          test.editor->filesDropped ({ shot.getFullPathName() }, 0, 0);
                      },
                      [] (ClosingWhileWorking& test)
                      {
                          return test.serverHolds (chatPath);
                      } },

        ClosingCase {
            "presetRecommendation",
            [] (ClosingWhileWorking& test)
            {
                test.server.replyTo (chatPath, heldReply());
                test.editor->installedPresets = { { "Warm Pad", "Acme", "Pads", "/presets/Acme/Warm Pad.fxp", false } };
                test.editor->selectedInstrument = "Acme";
                test.editor->recommendPreset();
            },
            [] (ClosingWhileWorking& test)
            {
                return test.serverHolds (chatPath);
            } },

        // Decoding and measuring a long file: closing waits for the file worker, which then
        // posts its figures to nobody.
        ClosingCase { "audioImport",
                      [] (ClosingWhileWorking& test)
                      {
                          const auto tone = analysis_test::sines ({ 110.0, 220.0, 330.0 }, 44100.0, 44100 * 40, 0.2f);
                          const auto song = test.files.folder.getChildFile ("Long Mix.wav");
                          ASSERT_TRUE (analysis_test::writeAudioFile (song, { tone, tone }, 44100.0));
                          test.editor->handleChosenFile (song);
                      },
                      [] (ClosingWhileWorking& test)
                      {
                          const auto song = test.files.folder.getChildFile ("Long Mix.wav");
                          return pumpMessagesUntil ([song] { return isOpenHere (song); }, 20000);
                      },
                      [] (ClosingWhileWorking& test)
                      {
                          return ! isOpenHere (test.files.folder.getChildFile ("Long Mix.wav"));
                      } }),
    [] (const ::testing::TestParamInfo<ClosingCase>& param) { return std::string (param.param.name); });

} // namespace
