#include "ai/FakeProviderServer.h"
#include "editor/EditorFixture.h"
#include "editor/KeyDialog.h"

// Every dialog the window shows is a component inside it, over a dimmed backdrop,
// never a window of its own on the desktop.
namespace
{
using testing_support::coloursNear;
using testing_support::pumpMessagesUntil;

class DialogOverlays : public testing_support::EditorFixture
{
protected:
    DialogOverlays()
    {
        // "AI Settings" asks the stored provider for its models: keep that on this machine.
        for (auto provider : { AIProvider::OpenAI, AIProvider::Anthropic, AIProvider::Google })
            processor.providerServices[provider].baseUrl = server.baseUrl();

        // No start-up prompt: each test opens the dialog it looks at.
        processor.apiKey = "sk-stored";
        open();
        editor->setVisible (true); // as a host shows it; hit tests need it
    }

    static std::unique_ptr<DialogBox> questionBox()
    {
        auto box = std::make_unique<DialogBox> ("Question", "Go on?", juce::MessageBoxIconType::QuestionIcon);
        box->addTextEditor ("answer", {}, "Answer");
        box->addButton ("Yes", 1, juce::KeyPress (juce::KeyPress::returnKey));
        box->addButton ("No", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        return box;
    }

    // Opens a dialog the way each feature does.
    DialogBox& openDialog (const juce::String& kind)
    {
        if (kind == "AI Settings")
            editor->showApiKeyDialog();
        else if (kind == "Setup Required")
        {
            processor.apiKey.clear();
            EXPECT_FALSE (editor->checkApiKeyAndPrompt());
        }
        else if (kind == "Generate MIDI")
            editor->requestMidiGeneration();
        else if (kind == "API Key Required")
        {
            processor.apiKey.clear();
            EXPECT_FALSE (editor->checkApiKeyAndPrompt());
            auto& setup = *editor->getOpenDialogs().getLast();
            setup.exitModalState (KeyDialog::saveResult); // with no key typed
            EXPECT_TRUE (pumpMessagesUntil ([this, &setup] { return ! editor->getOpenDialogs().contains (&setup); }));
        }
        else
            editor->presentDialog (
                questionBox(),
                [this] (QuorvaneEditor&, std::unique_ptr<DialogBox> dialog, int result)
                { answers.add (dialog->getTextEditorContents ("answer") + " " + juce::String (result)); });

        return *editor->getOpenDialogs().getLast();
    }

    testing_support::FakeProviderServer server;
    juce::StringArray answers;
};

class DialogKinds : public DialogOverlays, public ::testing::WithParamInterface<const char*>
{};

TEST_P (DialogKinds, OpenInsideTheWindowCentredOverABackdropThatCoversIt)
{
    const auto desktopWindowsBefore = juce::Desktop::getInstance().getNumComponents();

    auto& dialog = openDialog (GetParam());

    // A plain component from the start: never a window that puts itself on the desktop,
    // not even for the moment before the overlay takes it in.
    EXPECT_EQ (dynamic_cast<juce::TopLevelWindow*> (&dialog), nullptr);
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 0);
    EXPECT_FALSE (dialog.isOnDesktop());
    EXPECT_EQ (dialog.getPeer(), nullptr); // the window itself has none here either
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopWindowsBefore);
    EXPECT_TRUE (editor->isParentOf (&dialog));
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_TRUE (dialog.isCurrentlyModal());

    auto* backdrop = dialog.getParentComponent();
    ASSERT_NE (backdrop, nullptr);
    EXPECT_EQ (backdrop->getParentComponent(), editor.get());
    EXPECT_EQ (backdrop->getBounds(), editor->getLocalBounds());
    EXPECT_TRUE (backdrop->isVisible());
    EXPECT_EQ (editor->getIndexOfChildComponent (backdrop), editor->getNumChildComponents() - 1);

    EXPECT_TRUE (editor->getLocalBounds().contains (editor->getLocalArea (&dialog, dialog.getLocalBounds())));
    EXPECT_LE (std::abs (editor->getLocalArea (&dialog, dialog.getLocalBounds()).getCentreX() - editor->getWidth() / 2),
               1);

    // The controls beneath get no clicks while it is open.
    for (auto* control : std::initializer_list<juce::Component*> { &editor->settingsButton, &editor->analyzeButton,
                                                                   &editor->inputEditor, &editor->sendButton })
    {
        auto* hit = editor->getComponentAt (control->getBounds().getCentre());
        EXPECT_TRUE (hit == backdrop || backdrop->isParentOf (hit)) << control->getName();
    }

    dialog.exitModalState (0);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor->getOpenDialogs().isEmpty(); }));
    EXPECT_FALSE (backdrop->isVisible());
    EXPECT_EQ (editor->getComponentAt (editor->settingsButton.getBounds().getCentre()), &editor->settingsButton);
}

INSTANTIATE_TEST_SUITE_P (Kinds, DialogKinds,
                          ::testing::Values ("AI Settings", "Setup Required", "API Key Required", "Generate MIDI",
                                             "a feature's own dialog"),
                          [] (const auto& testInfo)
                          {
                              return juce::String (testInfo.param)
                                  .retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")
                                  .toStdString();
                          });

TEST_F (DialogOverlays, TakeTheFocusAndAnswerReturnAndEscapeLikeADesktopDialog)
{
    auto& window = *dialogHost.getWindow(); // the editor is on screen before the dialog opens

    auto& first = openDialog ("a feature's own dialog");
    auto* field = first.getTextEditor ("answer");
    ASSERT_NE (field, nullptr);
    EXPECT_TRUE (field->hasKeyboardFocus (false));

    for (auto c : juce::String ("yes"))
        window.press (testing_support::typedKey (c));
    window.press (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return answers.size() == 1; }));
    EXPECT_EQ (answers[0], "yes 1");

    openDialog ("a feature's own dialog");
    window.press (testing_support::typedKey ('n'));
    window.press (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return answers.size() == 2; }));
    EXPECT_EQ (answers[1], "n 0");

    EXPECT_TRUE (editor->getOpenDialogs().isEmpty());
    EXPECT_TRUE (window.unusedKeys.isEmpty());
}

TEST_F (DialogOverlays, ASecondDialogOpensAboveTheFirstAndBothCloseInTurn)
{
    auto& first = openDialog ("AI Settings");
    auto& second = openDialog ("a feature's own dialog");

    ASSERT_EQ (editor->getOpenDialogs().size(), 2);
    auto* backdrop = first.getParentComponent();
    EXPECT_EQ (second.getParentComponent(), backdrop);
    EXPECT_GT (backdrop->getIndexOfChildComponent (&second), backdrop->getIndexOfChildComponent (&first));

    second.exitModalState (1);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor->getOpenDialogs().size() == 1; }));
    EXPECT_EQ (editor->getOpenDialogs()[0], &first);
    EXPECT_TRUE (backdrop->isVisible());

    first.exitModalState (KeyDialog::cancelResult);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor->getOpenDialogs().isEmpty(); }));
    EXPECT_FALSE (backdrop->isVisible());
}

TEST_F (DialogOverlays, AISettingsOverTheDimmedWindowRendersInsideIt)
{
    editor->appendToChat ("user", "How is the low end?");
    editor->appendToChat ("assistant", "The kick and bass overlap around 60 Hz.");

    auto& dialog = openDialog ("AI Settings");
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    testing_support::savePng (image, "editor-ai-settings-overlay.png");

    // The window around the dialog is the background, dimmed.
    const auto dimmed = Colors::background.interpolatedWith (juce::Colours::black, DialogOverlay::backdropAlpha);
    EXPECT_TRUE (coloursNear (image.getPixelAt (4, 4), dimmed, 3));
    // Beside the corner grip of the resizable window.
    EXPECT_TRUE (coloursNear (image.getPixelAt (528, 695), dimmed, 3));
    EXPECT_LT (image.getPixelAt (4, 4).getBrightness(), Colors::background.getBrightness());

    // The dialog itself is drawn at full strength, in the window's middle.
    const auto area = editor->getLocalArea (&dialog, dialog.getLocalBounds());
    const auto inside = image.getPixelAt (area.getX() + 6, area.getBottom() - 6);
    EXPECT_TRUE (coloursNear (inside, dialog.findColour (juce::AlertWindow::backgroundColourId), 6))
        << inside.toDisplayString (true);
    EXPECT_GE (area.getY(), 0);
    EXPECT_LE (area.getBottom(), editor->getHeight());
}

// Each dialog drawn over the window, for people to look at (test-artifacts/dialog-*.png):
// the framework's alert look, its title and fields inside the window.
TEST_P (DialogKinds, RendersInTheAlertLookInsideTheWindow)
{
    auto& dialog = openDialog (GetParam());
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    testing_support::savePng (image,
                              "dialog-"
                                  + juce::String (GetParam())
                                        .toLowerCase()
                                        .replaceCharacter (' ', '-')
                                        .retainCharacters ("abcdefghijklmnopqrstuvwxyz-")
                                  + ".png");

    const auto area = editor->getLocalArea (&dialog, dialog.getLocalBounds());
    EXPECT_TRUE (editor->getLocalBounds().contains (area)) << area.toString();
    EXPECT_GE (area.getWidth(), 300);

    // Its own background at full strength, and text drawn on it where the title goes.
    const auto background = dialog.findColour (juce::AlertWindow::backgroundColourId);
    EXPECT_TRUE (coloursNear (image.getPixelAt (area.getX() + 6, area.getBottom() - 6), background, 6));

    int textPixels = 0;
    for (int y = area.getY() + 28; y < area.getY() + 52; ++y)
        for (int x = area.getX() + 10; x < area.getRight() - 10; ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.8f)
                ++textPixels;
    EXPECT_GT (textPixels, 20) << "no title drawn";

    // Every button inside the dialog, at the bottom.
    for (auto* child : dialog.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            EXPECT_TRUE (dialog.getLocalBounds().contains (button->getBounds())) << button->getButtonText();
}

// The warning icon of "Setup Required" keeps to its own column beside the title and
// inside the dialog: drawn the framework's way it reached in under the title's first
// letters and was cut off by the dialog's corner (test-artifacts/dialog-setup-required-icon.png).
TEST_F (DialogOverlays, SetupRequiredIconStaysBesideItsTitle)
{
    auto& dialog = openDialog ("Setup Required");
    const auto image = dialog.createComponentSnapshot (dialog.getLocalBounds(), true, 2.0f);
    testing_support::savePng (image, "dialog-setup-required-icon.png");

    // The icon's orange-red over the dialog's grey; the title is white, the fields cyan.
    const auto isIconPixel = [] (juce::Colour c)
    {
        return c.getRed() > c.getGreen() + 40 && c.getRed() > c.getBlue() + 40;
    };

    constexpr int iconColumn = 80; // the text starts here
    int iconPixels = 0, iconLeft = image.getWidth(), iconTop = image.getHeight();
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (isIconPixel (image.getPixelAt (x, y)))
            {
                ++iconPixels;
                iconLeft = std::min (iconLeft, x);
                iconTop = std::min (iconTop, y);
                EXPECT_LT (x, iconColumn * 2) << "icon pixel under the text at " << x / 2 << ", " << y / 2;
                if (x >= iconColumn * 2)
                    return;
            }

    EXPECT_GT (iconPixels, 200) << "no icon drawn";
    EXPECT_GE (iconLeft, 2 * 2) << "the icon is cut off at the dialog's left edge";
    EXPECT_GE (iconTop, 2 * 2) << "the icon is cut off at the dialog's top edge";
}
}
