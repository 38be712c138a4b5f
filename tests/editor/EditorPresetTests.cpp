/*
 * Tests how the editor scans a preset library into the instrument selector and status line, sends
 * preset recommendations to each provider, refuses or reports failed requests, and folds optional
 * web research into the prompt. The EditorPresets fixture writes a PresetTree to disk, points the
 * processor's preset locations at it, then opens a window and waits until that window's scan has
 * finished, so each test starts on a scanned library. Every request goes to a fake provider
 * server, and the requests it records let tests check path, headers and JSON body. A test that
 * changes the library or the locations must set them before reopening the window, because the scan
 * checked here is the one made by the window opened afterwards.
 */
#include "ai/HttpExchange.h"
#include "editor/ConversationFixture.h"
#include "presets/PresetTreeFixture.h"

#include <sys/stat.h>

namespace
{
using testing_support::ConversationFixture;
namespace replies = testing_support::provider_replies;

// A window over a small preset library: Acme with 60 presets, Beta with 20, and the
// Logic effect "Chorus" with 70.
class EditorPresets : public ConversationFixture
{
protected:
    // Acme gets 40 leads and 20 pads (60 in all). With Beta's 20 and Chorus's 70 the library holds
    // 150 presets, which the scan test expects.
    EditorPresets()
    {
        library.presets ("Presets/Acme/Leads", "Lead", 40);
        library.presets ("Presets/Acme/Pads", "Pad", 20);
        library.presets ("Presets/Beta", "Beta", 20);
        library.presets ("Presets/Chorus", "Wide", 70);
        // A non-preset file among Acme's presets; the total of 150 shows the scan skips it.
        library.file ("Presets/Acme/Notes.txt");

        useLibrary();
        openOnLibrary();
    }

    void openOnLibrary()
    {
        open();
        // Waits up to 10000 ms. A failed ASSERT here returns only from this helper, so the test
        // carries on with a window whose scan has not finished.
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([this] { return editor->hasPresetScanFinished(); }, 10000));
    }

    void useLibrary()
    {
        // One root, the tree's Presets folder; later tests reassign this and then call
        // openOnLibrary.
        processor.presetLocations =
            presets::locationsForRoots ({ library.root().getChildFile ("Presets").getFullPathName() });
    }

    // sendNotificationSync runs the selector's change handler before this returns. Id 1 is the
    // placeholder and id 2 is Acme (see the scan test).
    void chooseItem (int id) { editor->instrumentSelector.setSelectedId (id, juce::sendNotificationSync); }

    juce::var bodyOfLastRequest() const { return juce::JSON::parse (juce::String (server.lastRequest().body)); }

    // Counts from the end, 0 being the last message. With three messages, fromEnd 1 gives index 1
    // as "role: content". It gives an empty string when there are no more than fromEnd messages.
    juce::String lastChat (size_t fromEnd = 0) const
    {
        const auto& messages = editor->chatMessages;
        return messages.size() > fromEnd
            ? messages[messages.size() - 1 - fromEnd].role + ": " + messages[messages.size() - 1 - fromEnd].content
            : juce::String();
    }

    testing_support::PresetTree library;
};

TEST_F (EditorPresets, ScanFillsTheStatusLineAndTheSelector)
{
    // 40 + 20 + 20 + 70 = 150.
    EXPECT_EQ (editor->installedPresets.size(), 150u);
    EXPECT_EQ (editor->statusLabel.getText(), "150 presets");

    ASSERT_EQ (editor->instrumentSelector.getNumItems(), 2);
    EXPECT_EQ (editor->instrumentSelector.getItemText (0), "-- Select Instrument --");
    EXPECT_EQ (editor->instrumentSelector.getItemText (1), "Acme (60)");
    // Item index 1 carries id 2, the id chooseItem (2) selects.
    EXPECT_EQ (editor->instrumentSelector.getItemId (1), 2);

    // The placeholder's change arrives once more, asynchronously.
    ASSERT_TRUE (
        testing_support::pumpMessagesUntil ([this] { return editor->instrumentSelector.getSelectedId() == 1; }));
    // A few more messages let any later change handler run before the empty selection is checked.
    testing_support::pumpMessages (20);
    EXPECT_TRUE (editor->selectedInstrument.isEmpty());
    EXPECT_FALSE (editor->recommendButton.isEnabled());
}

TEST_F (EditorPresets, ChoosingAnInstrumentShowsItsCountAndEnablesRecommend)
{
    chooseItem (2);
    EXPECT_EQ (editor->selectedInstrument, "Acme");
    EXPECT_TRUE (editor->recommendButton.isEnabled());
    EXPECT_EQ (editor->statusLabel.getText(), "Acme: 60 presets");

    chooseItem (1);
    EXPECT_TRUE (editor->selectedInstrument.isEmpty());
    EXPECT_FALSE (editor->recommendButton.isEnabled());
    // Going back to the placeholder empties the selection but leaves the last status text as it
    // was.
    EXPECT_EQ (editor->statusLabel.getText(), "Acme: 60 presets");
}

TEST_F (EditorPresets, ChosenInstrumentLooksReadyToRecommend)
{
    chooseItem (2);
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    testing_support::savePng (image, "editor-instrument-chosen.png");

    // Maps a point in the child's own coordinates into the editor and reads that pixel from the
    // snapshot.
    const auto at = [this, &image] (juce::Component& child, int x, int y)
    {
        const auto p = editor->getLocalPoint (&child, juce::Point<int> (x, y));
        return image.getPixelAt (p.x, p.y);
    };

    // The enabled button in full green, the selector on its card with text in it.
    EXPECT_TRUE (testing_support::coloursNear (at (editor->recommendButton, 6, 13), Colors::accentGreen, 24));
    EXPECT_TRUE (testing_support::coloursNear (at (editor->instrumentSelector, 170, 3), Colors::cardBg, 12));

    // Counts pixels brighter than 0.6 in an 86 by 14 pixel patch of the selector. More than 20 of
    // them shows that item text was drawn there.
    int inked = 0;
    for (int x = 4; x < 90; ++x)
        for (int y = 6; y < 20; ++y)
            inked += at (editor->instrumentSelector, x, y).getBrightness() > 0.6f ? 1 : 0;
    EXPECT_GT (inked, 20);
}

TEST_F (EditorPresets, NoPresetFoldersLeaveTheSelectorEmpty)
{
    // One root does not exist and the other is a preset file, not a folder. Both give nothing.
    processor.presetLocations =
        presets::locationsForRoots ({ library.root().getChildFile ("Missing").getFullPathName(),
                                      library.root().getChildFile ("Presets/Beta/Beta 000.fxp").getFullPathName() });
    openOnLibrary();

    EXPECT_TRUE (editor->installedPresets.empty());
    EXPECT_EQ (editor->statusLabel.getText(), "Ready (no presets)");
    // Zero items: not even the placeholder is added.
    EXPECT_EQ (editor->instrumentSelector.getNumItems(), 0);
    EXPECT_FALSE (editor->recommendButton.isEnabled());
}

// Closing the window calls a running scan off: the destructor does not wait for it,
// the scan stops early, and its result never reaches anything.
TEST_F (EditorPresets, ClosingTheWindowStopsARunningScan)
{
    // 2000 / 50 = 40 maker folders of 50 empty bank folders each. That gives the scan far more
    // folders to enter than it gets through before the window is destroyed.
    testing_support::PresetTree large;
    constexpr int folders = 2000;
    for (int i = 0; i < folders / 50; ++i)
    {
        const auto maker = large.folder ("Root/Maker " + juce::String (i)).getFullPathName();
        for (int j = 0; j < 50; ++j)
            ::mkdir ((maker + "/Bank " + juce::String (j)).toRawUTF8(), 0755);
    }
    processor.presetLocations = presets::locationsForRoots ({ large.root().getChildFile ("Root").getFullPathName() });

    close();
    // The copy of the scan handle keeps its flags readable after editor.reset destroys the window.
    editor = std::make_unique<QuorvaneEditor> (processor);
    const auto scan = editor->presetScan;
    editor.reset();

    // Checked before any message is pumped: destruction itself sets the flag.
    EXPECT_TRUE (scan->cancelled.load());
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return scan->finished.load(); }, 10000));
    // Fewer than 2000 folders entered shows the scan stopped early and did not run to the end.
    EXPECT_LT (scan->foldersEntered.load(), folders);

    // Whatever was still queued for the closed window finds it gone.
    testing_support::pumpMessages (50);
}

//------------------------------------------------------------------------------
struct RoutingCase
{
    // path is the expected request path prefix; keyHeader and keyValue are the header that must
    // carry the stored key; reply is the body the fake server returns.
    const char* name;
    AIProvider provider;
    std::string path;
    std::string keyHeader;
    std::string keyValue;
    std::string reply;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo (const RoutingCase& c, std::ostream* os)
{
    *os << c.name;
}

class RecommendationRouting : public EditorPresets, public ::testing::WithParamInterface<RoutingCase>
{};

TEST_P (RecommendationRouting, GoesToTheChosenProviderAndShowsTheAnswer)
{
    const auto& c = GetParam();
    useProvider (c.provider);
    // Google takes the model in the path (see its case), while the other providers must carry it
    // in the body (checked below).
    processor.providerServices[c.provider].model = "test-model-7";
    server.replyWith ({ 200, c.reply });

    // Style id 4 is the one the prompt and chat name "EDM / Electronic". No notification is sent.
    editor->styleSelector.setSelectedId (4, juce::dontSendNotification);
    chooseItem (2);
    editor->recommendButton.triggerClick();
    // Not asserted: it waits up to 1000 ms for the request to start, and waitForReply does the
    // checking.
    testing_support::pumpMessagesUntil ([this] { return editor->isProcessing; }, 1000);
    ASSERT_TRUE (waitForReply());

    const auto request = server.lastRequest();
    // Only the prefix is compared, so anything after the path, such as a query string, is allowed.
    EXPECT_EQ (request.path.substr (0, c.path.size()), c.path);
    EXPECT_EQ (request.header (c.keyHeader), c.keyValue);

    const auto body = bodyOfLastRequest();
    const auto turns = testing_support::turnsOf (body, c.provider);
    ASSERT_EQ (turns.size(), 1u);
    EXPECT_EQ (turns[0].second, "Which presets from my list do you recommend?");

    const auto system = testing_support::systemPromptOf (body, c.provider);
    EXPECT_TRUE (
        system.contains ("The user has these presets available on their system for Acme:\n- Lead 000 (Leads)\n"));
    // The three newlines after Pad 019 show it is the last preset listed: leads come first, then
    // pads, and each is numbered from 000.
    EXPECT_TRUE (system.contains ("- Pad 019 (Pads)\n\n\n"));
    EXPECT_TRUE (system.contains ("Explain why it's good for EDM / Electronic"));
    EXPECT_FALSE (system.contains ("I searched the web"));
    // Only the chosen instrument's presets go into the prompt, so Beta's must be absent.
    EXPECT_FALSE (system.contains ("Beta"));

    if (c.provider != AIProvider::Google)
    {
        EXPECT_EQ (body["model"].toString(), "test-model-7");
    }

    EXPECT_EQ (lastChat (1), "user: Recommend a preset for Acme that fits the style: EDM / Electronic");
    EXPECT_EQ (lastChat(), "assistant: Layer Pad 003 under Lead 012.");
    EXPECT_EQ (editor->statusLabel.getText(), "Acme recommendations");
    EXPECT_TRUE (editor->recommendButton.isEnabled());
    EXPECT_TRUE (editor->analyzeButton.isEnabled());
    EXPECT_TRUE (editor->sendButton.isEnabled());
    // The waiting timer has stopped once the answer is shown.
    EXPECT_FALSE (editor->isTimerRunning());
}

// One case per provider. Only OpenAI puts a "Bearer " prefix before the stored key.
INSTANTIATE_TEST_SUITE_P (
    Providers, RecommendationRouting,
    ::testing::Values (RoutingCase { "OpenAI", AIProvider::OpenAI, "/v1/chat/completions", "authorization",
                                     std::string ("Bearer ") + ConversationFixture::storedKey,
                                     replies::openAIAnswer ("Layer Pad 003 under Lead 012.") },
                       RoutingCase { "Anthropic", AIProvider::Anthropic, "/v1/messages", "x-api-key",
                                     ConversationFixture::storedKey,
                                     replies::anthropicAnswer ("Layer Pad 003 under Lead 012.") },
                       RoutingCase { "Google", AIProvider::Google, "/v1beta/models/test-model-7:generateContent",
                                     "x-goog-api-key", ConversationFixture::storedKey,
                                     replies::googleAnswer ("Layer Pad 003 under Lead 012.") }));

//------------------------------------------------------------------------------
TEST_F (EditorPresets, ErrorsAndRefusals)
{
    // Nothing chosen yet.
    editor->recommendPreset();
    // Refused locally: with no instrument selected, only an assistant message is added.
    EXPECT_EQ (lastChat(), "assistant: Please select an instrument first using the dropdown above.");

    // An instrument without presets (the list changed under the selection).
    editor->selectedInstrument = "Gamma";
    editor->recommendPreset();
    // The selection names an instrument that has no scanned presets, so recommendPreset answers in
    // the chat and sends nothing.
    EXPECT_EQ (lastChat(), "assistant: No presets found for Gamma");
    EXPECT_EQ (server.requests().size(), 0u);

    // The service refuses.
    chooseItem (2);
    server.replyWith ({ 401, replies::openAIError ("Incorrect API key") });
    editor->recommendPreset();
    // This status shows while the request runs, even though no web-search key is set.
    EXPECT_EQ (editor->statusLabel.getText(), "Searching web for preset info...");
    EXPECT_FALSE (editor->recommendButton.isEnabled());
    ASSERT_TRUE (waitForReply());
    EXPECT_EQ (
        lastChat(),
        "assistant: API Error (code 401)\nThe provider says: \"Incorrect API key\"\nThe key was refused: check it in Settings.");
    EXPECT_EQ (editor->statusLabel.getText(), "Error: 401");

    // An answer without the provider's shape.
    server.replyWith ({ 200, R"({"choices":[]})" });
    editor->recommendPreset();
    ASSERT_TRUE (waitForReply());
    EXPECT_EQ (lastChat(), "assistant: Error parsing response");
    EXPECT_EQ (editor->statusLabel.getText(), "Parse error");

    // No service at all.
    server.stop();
    editor->recommendPreset();
    // With the server stopped the connection fails. The 20000 ms wait leaves time for that, and
    // the error is reported as code 0.
    ASSERT_TRUE (waitForReply (20000));
    EXPECT_EQ (lastChat(),
               "assistant: API Error (code 0)\nCould not reach " + server.baseUrl() + ": is the local server running?");
    EXPECT_EQ (editor->statusLabel.getText(), "Error: 0");
}

// "Recommend Preset" is on only for a real instrument and only while nothing else is
// awaited: the placeholder has no presets, and the end of a request does not change that.
TEST_F (EditorPresets, RecommendStaysOffForThePlaceholderAndWhileAnyRequestRuns)
{
    // Lets the asynchronous placeholder selection land first, so it cannot undo chooseItem (2)
    // afterwards.
    ASSERT_TRUE (
        testing_support::pumpMessagesUntil ([this] { return editor->instrumentSelector.getSelectedId() == 1; }));
    chooseItem (2);
    server.replyWith ({ 200, replies::openAIAnswer ("Use Lead 001."), "application/json", 300 });
    editor->recommendPreset();

    // The placeholder is picked while the recommendation is still being awaited.
    chooseItem (1);
    EXPECT_FALSE (editor->recommendButton.isEnabled());
    ASSERT_TRUE (waitForReply());
    EXPECT_FALSE (editor->recommendButton.isEnabled()) << "enabled with the placeholder selected";
    EXPECT_TRUE (editor->analyzeButton.isEnabled());

    // A chat answer keeps it off as well, and its end turns it on for the instrument chosen.
    chooseItem (2);
    EXPECT_TRUE (editor->recommendButton.isEnabled());
    editor->callOpenAI ("How is the low end?");
    EXPECT_FALSE (editor->recommendButton.isEnabled());
    ASSERT_TRUE (waitForReply());
    EXPECT_TRUE (editor->recommendButton.isEnabled());
}

TEST_F (EditorPresets, WithoutAKeyTheSetupDialogOpensAndNothingIsSent)
{
    // With an empty key, the click opens a dialog instead of sending anything.
    processor.apiKey.clear();
    chooseItem (2);
    const auto chatBefore = editor->chatMessages.size();

    editor->recommendButton.triggerClick();
    // The dialog appears asynchronously, so the check waits for it.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([this] { return editor->getOpenDialogs().size() == 1; }));

    EXPECT_EQ (editor->getOpenDialogs()[0]->getName(), "Setup Required");
    EXPECT_EQ (editor->chatMessages.size(), chatBefore);
    EXPECT_FALSE (editor->isProcessing);
    EXPECT_EQ (server.requests().size(), 0u);
}

// The instrument and style of the click travel, whatever the user picks meanwhile; the
// status line names the instrument selected when the answer arrives.
TEST_F (EditorPresets, ChoicesMadeWhileItRunsDoNotChangeTheRequest)
{
    // After the rescan, Zed (55 presets) is item id 3 and Acme stays id 2.
    library.presets ("Presets/Zed", "Zed", 55);
    useLibrary();
    openOnLibrary();

    server.replyWith ({ 200, replies::openAIAnswer ("Use Lead 001."), "application/json", 300 });
    chooseItem (2); // Acme
    editor->recommendPreset();

    chooseItem (3); // Zed
    EXPECT_FALSE (editor->recommendButton.isEnabled());
    // The style is changed after the click; the request must still carry the style from the time
    // of the click, General / Balanced.
    editor->styleSelector.setSelectedId (6, juce::dontSendNotification);

    // A second click while the first runs starts nothing.
    editor->recommendPreset();

    ASSERT_TRUE (waitForReply());
    EXPECT_EQ (server.requests().size(), 1u);
    EXPECT_TRUE (
        testing_support::systemPromptOf (bodyOfLastRequest(), AIProvider::OpenAI).contains ("for Acme:\n- Lead 000"));
    EXPECT_EQ (lastChat (1), "user: Recommend a preset for Acme that fits the style: General / Balanced");
    // The status names Zed, the instrument selected when the answer arrived, while the request was
    // about Acme.
    EXPECT_EQ (editor->statusLabel.getText(), "Zed recommendations");
}
}

namespace
{
using testing_support::FakeProviderServer;

class RecommendationResearch : public EditorPresets
{
protected:
    RecommendationResearch()
    {
        // The search service's base URL is the same fake server, so searches are recorded next to
        // provider requests.
        processor.webSearchKey = "tvly-search-key";
        processor.webSearchBaseUrl = server.baseUrl();
        // Default reply for any path without its own replyTo. Acme is chosen for every test here.
        server.replyWith ({ 200, replies::openAIAnswer ("Lead 007 for the drop.") });
        chooseItem (2);
    }

    // Exact path match. It returns copies of the recorded requests in the order they were sent.
    std::vector<FakeProviderServer::Request> requestsTo (const std::string& path) const
    {
        std::vector<FakeProviderServer::Request> matching;
        for (const auto& request : server.requests())
            if (request.path == path)
                matching.push_back (request);
        return matching;
    }
};

TEST_F (RecommendationResearch, FoundResearchGoesIntoThePromptAndMarksTheAnswer)
{
    server.replyTo ("/search",
                    { 200,
                      replies::webSearchAnswer ("q", "Acme's leads suit big-room drops.",
                                                { { "Top Acme presets", "Lead 007 is a favourite." } }) });

    editor->recommendPreset();
    ASSERT_TRUE (waitForReply());

    const auto searches = requestsTo ("/search");
    ASSERT_EQ (searches.size(), 1u);
    const auto search = juce::JSON::parse (juce::String (searches[0].body));
    // The query joins the instrument and the style. max_results is 5.
    EXPECT_EQ (search["query"].toString(), "Acme best presets for General / Balanced music production");
    EXPECT_EQ ((int) search["max_results"], 5);
    EXPECT_EQ (searches[0].header ("authorization"), "Bearer tvly-search-key");

    // Each key goes only to its own service.
    const auto asked = requestsTo ("/v1/chat/completions");
    ASSERT_EQ (asked.size(), 1u);
    // The search key must not appear anywhere in the provider request's body.
    EXPECT_EQ (asked[0].body.find ("tvly-search-key"), std::string::npos);
    EXPECT_EQ (asked[0].header ("authorization"), std::string ("Bearer ") + storedKey);

    const auto system =
        testing_support::systemPromptOf (juce::JSON::parse (juce::String (asked[0].body)), AIProvider::OpenAI);
    EXPECT_TRUE (
        system.contains ("I searched the web for information about Acme presets for General / Balanced style music. "
                         "Here's what I found:\n\n=== Web Research Summary ===\nAcme's leads suit big-room drops.\n\n"
                         "=== Relevant Sources ===\n- Top Acme presets: Lead 007 is a favourite.\n\n"));

    // The answer is shown with a research marker in front of it.
    EXPECT_EQ (lastChat(), "assistant: [Based on web research]\n\nLead 007 for the drop.");
    EXPECT_EQ (editor->statusLabel.getText(), "Acme recommendations");
}

TEST_F (RecommendationResearch, FailedSearchLeavesThePromptAndTheAnswerWithoutResearch)
{
    // A 432 from search does not stop the recommendation: the provider is still asked, but without
    // research.
    server.replyTo ("/search", { 432, replies::webSearchError ("plan limit reached") });

    editor->recommendPreset();
    ASSERT_TRUE (waitForReply());

    EXPECT_EQ (requestsTo ("/search").size(), 1u);
    const auto asked = requestsTo ("/v1/chat/completions");
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_FALSE (juce::String (asked[0].body).contains ("I searched the web"));
    EXPECT_EQ (lastChat(), "assistant: Lead 007 for the drop.");
}
}
