/*
 * Parameterised GoogleTest suite that runs every check once for each plug-in format, VST3 and LV2.
 * Each Format builds JUCE's hosting object for its format and finds the built bundle. Every test
 * takes the same path: make the host, let describe turn the bundle into the first
 * PluginDescription it reports, let instantiate create an instance at 48 kHz with 256-sample
 * blocks, then drive that instance. The state test also uses innerBlob and withInnerBlob to unwrap
 * and rewrap the plug-in's own blob inside each format's host state, so it can inspect and plant
 * state through the host alone.
 */
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

// Loads the built bundles through JUCE's VST3 and LV2 hosting, as a DAW would, and
// checks what a host sees: the description, audio and MIDI passing through, and
// state saved from one instance restored into another.
namespace
{
// One parameter of the suite. The name appears in test names and failure messages, and make gives
// each test a fresh hosting object. The locator returns what findAllTypesForFile expects for that
// format: a bundle path for VST3, a plug-in URI for LV2.
struct Format
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> make;
    std::function<juce::String (juce::AudioPluginFormat&)> locate;
};

std::unique_ptr<juce::PluginDescription> describe (const Format& format, juce::AudioPluginFormat& host)
{
    juce::OwnedArray<juce::PluginDescription> types;
    // The locator gets this same host, because the LV2 locator runs its search through it.
    host.findAllTypesForFile (types, format.locate (host));
    // An empty list means the host could not read the bundle, and callers assert on nullptr so the
    // test stops with the format's name.
    if (types.isEmpty())
        return nullptr;
    // Only the first type is used, and it is copied so it outlives the OwnedArray that owns the
    // original.
    return std::make_unique<juce::PluginDescription> (*types[0]);
}

std::unique_ptr<juce::AudioPluginInstance> instantiate (juce::AudioPluginFormat& host,
                                                        const juce::PluginDescription& description)
{
    juce::String error;
    // The rate and block size match the prepareToPlay call in the audio test. The host's error
    // text is reported here, and callers still assert on the pointer.
    auto instance = host.createInstanceFromDescription (description, 48000.0, 256, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

// GoogleTest calls this to print a parameter by its format name.
void PrintTo (const Format& format, std::ostream* os)
{
    *os << format.name;
}

class HostedPlugin : public ::testing::TestWithParam<Format>
{};

TEST_P (HostedPlugin, LoadsAsAStereoEffectThatTakesMidi)
{
    auto host = GetParam().make();
    auto description = describe (GetParam(), *host);
    ASSERT_NE (description, nullptr) << GetParam().name;

    EXPECT_EQ (description->name, "Quorvane");
    // Not an instrument, with two channels in and two out: the host must see a stereo effect.
    EXPECT_FALSE (description->isInstrument);
    EXPECT_EQ (description->numInputChannels, 2);
    EXPECT_EQ (description->numOutputChannels, 2);

    auto instance = instantiate (*host, *description);
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Quorvane");
    // MIDI goes in but none comes out, as an effect that listens to notes.
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());

    // Validators reject a program without a name. An LV2 host lists it as a preset; JUCE's
    // VST3 hosting shows programs only through a program parameter, which one program
    // does not get, so there the processor's own test has to do.
    if (juce::String (GetParam().name) == "LV2")
    {
        EXPECT_EQ (instance->getNumPrograms(), 1);
        EXPECT_EQ (instance->getProgramName (0), "Default");
    }
}

TEST_P (HostedPlugin, PassesAudioThroughUnchanged)
{
    auto host = GetParam().make();
    auto description = describe (GetParam(), *host);
    ASSERT_NE (description, nullptr);
    auto instance = instantiate (*host, *description);
    ASSERT_NE (instance, nullptr);

    // Buses are enabled before prepareToPlay so the instance is prepared with both channels
    // active.
    instance->enableAllBuses();
    instance->prepareToPlay (48000.0, 256);

    // A fixed seed makes the noise the same on every run, so a reported block and sample can be
    // reproduced.
    juce::Random random (7);
    for (int block = 0; block < 20; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * 0.5f);

        // Deep copy taken before processing, because processBlock works in place on buffer.
        juce::AudioBuffer<float> original;
        original.makeCopyOf (buffer);

        juce::MidiBuffer midi;
        // One note-on per block at sample 10, on keys 60 to 79, shows that incoming MIDI leaves
        // the audio untouched.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60 + block, (juce::uint8) 100), 10);

        instance->processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_FLOAT_EQ (buffer.getSample (c, i), original.getSample (c, i))
                    << GetParam().name << " block " << block << " channel " << c << " sample " << i;
    }

    instance->releaseResources();
}

// The host wraps the plug-in's own blob in its format's state: VST3 as Base64
// text of the "IComponent" element, LV2 as a Base64 state string in Turtle.
juce::MemoryBlock innerBlob (const juce::String& format, const juce::MemoryBlock& hostState)
{
    // Stays empty when the wrapping is not found. getXmlFromBinary then gives null, and the test's
    // assertion prints the whole host state.
    juce::MemoryBlock inner;

    if (format == "VST3")
    {
        // The VST3 host state is read with JUCE's binary XML framing, the same one copyXmlToBinary
        // writes.
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            if (auto* component = xml->getChildByName ("IComponent"))
                inner.fromBase64Encoding (component->getAllSubText().trim());
    }
    else
    {
        const auto text = hostState.toString();
        // The value is the text between the first 'StateString> "' and the next quote. Base64
        // holds no quote, so that quote ends it.
        const auto value =
            text.fromFirstOccurrenceOf ("StateString> \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
        inner.fromBase64Encoding (value);
    }

    return inner;
}

// Inverse of innerBlob: it keeps the host's wrapping and swaps only the plug-in's blob, so
// setStateInformation gets state in the form that format's host wrote it.
juce::MemoryBlock withInnerBlob (const juce::String& format, const juce::MemoryBlock& hostState,
                                 const juce::MemoryBlock& inner)
{
    juce::MemoryBlock result;

    if (format == "VST3")
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        auto* component = xml->getChildByName ("IComponent");
        // The old Base64 text is removed first, because adding a text element alone would leave it
        // in place.
        component->deleteAllTextElements();
        component->addTextElement (inner.toBase64Encoding());
        juce::AudioProcessor::copyXmlToBinary (*xml, result);
    }
    else
    {
        const auto text = hostState.toString();
        const auto value =
            text.fromFirstOccurrenceOf ("StateString> \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
        const auto replaced =
            text.replace ("StateString> \"" + value + "\"", "StateString> \"" + inner.toBase64Encoding() + "\"");
        // The + 1 copies the terminating null byte into the block as well.
        result.append (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8() + 1);
    }

    return result;
}

TEST_P (HostedPlugin, StateSavedFromOneInstanceRestoresIntoAnother)
{
    const juce::String format (GetParam().name);
    auto host = GetParam().make();
    auto description = describe (GetParam(), *host);
    ASSERT_NE (description, nullptr);

    auto first = instantiate (*host, *description);
    ASSERT_NE (first, nullptr);
    juce::MemoryBlock fresh;
    // State of a fresh instance in the host's wrapping. It later supplies the wrapper that
    // withInnerBlob fills.
    first->getStateInformation (fresh);

    auto freshXml = juce::AudioProcessor::getXmlFromBinary (innerBlob (format, fresh).getData(),
                                                            (int) innerBlob (format, fresh).getSize());
    ASSERT_NE (freshXml, nullptr) << fresh.toString();
    // Unwrapped, the plug-in's own state is XML with this root tag.
    EXPECT_EQ (freshXml->getTagName(), "QuorvaneState");
    EXPECT_EQ (freshXml->getStringAttribute ("apiKey"), "");

    // A project that carries a conversation, as the editor would have stored it.
    const juce::String history ("[{\"role\": \"user\", \"content\": \"hi & <bye>\"}]");
    // The history's quotes, ampersand and angle brackets must survive XML escaping inside the blob
    // and the host's own encoding on top of it.
    juce::ValueTree tree ("QuorvaneState");
    tree.setProperty ("apiKey", "", nullptr);
    tree.setProperty ("chatHistory", history, nullptr);
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), blob);

    // The blob is planted through the host's wrapper, so it reaches the plug-in by the same path a
    // saved project would.
    first->setStateInformation (withInnerBlob (format, fresh, blob).getData(),
                                (int) withInnerBlob (format, fresh, blob).getSize());
    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    // The first instance is destroyed before the second is made, and the second gets the state
    // only from the saved bytes passed to it.
    first.reset();

    auto second = instantiate (*host, *description);
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    juce::MemoryBlock again;
    second->getStateInformation (again);
    // The state is saved again from the second instance and unwrapped, so the check covers restore
    // followed by another save.
    const auto restored = innerBlob (format, again);
    auto xml = juce::AudioProcessor::getXmlFromBinary (restored.getData(), (int) restored.getSize());
    ASSERT_NE (xml, nullptr) << again.toString();
    EXPECT_EQ (xml->getStringAttribute ("chatHistory"), history);
    EXPECT_EQ (xml->getStringAttribute ("apiKey"), "");
}

// The last lambda makes each test name end in VST3 or LV2.
INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin,
                          ::testing::Values (Format { "VST3", [] { return std::make_unique<juce::VST3PluginFormat>(); },
                                                      [] (juce::AudioPluginFormat&)
                                                      {
                                                          // The VST3 host takes the bundle's full path, given
                                                          // to the build as a macro.
                                                          return juce::File (QUORVANE_VST3_BUNDLE).getFullPathName();
                                                      } },
                                             Format { "LV2", [] { return std::make_unique<juce::LV2PluginFormat>(); },
                                                      [] (juce::AudioPluginFormat& format)
                                                      {
                                                          // LV2 plug-ins are found by URI. The locator scans
                                                          // the built folder recursively and reports the URIs
                                                          // found if the expected one is missing. It returns
                                                          // the URI either way, and describe then reports no
                                                          // types.
                                                          const auto uris = format.searchPathsForPlugins (
                                                              juce::FileSearchPath (
                                                                  juce::File (QUORVANE_LV2_DIR).getFullPathName()),
                                                              true, false);
                                                          EXPECT_TRUE (uris.contains (QUORVANE_LV2_URI))
                                                              << uris.joinIntoString (", ");
                                                          return juce::String (QUORVANE_LV2_URI);
                                                      } }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
