#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

// The LV2 wrapper's generated manifest must name the plug-in by an absolute URI;
// a relative one makes every LV2 host refuse the bundle.
TEST (Lv2Bundle, ManifestCarriesTheAbsolutePluginUri)
{
    const juce::File bundle (QUORVANE_LV2_BUNDLE_DIR);
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
    ASSERT_TRUE (manifest.isNotEmpty()) << bundle.getFullPathName();

    const juce::String uri (QUORVANE_EXPECTED_LV2_URI);
    EXPECT_TRUE (uri.startsWith ("https://"));
    EXPECT_TRUE (manifest.contains ("<" + uri + ">")) << manifest;

    const auto dsp = bundle.getChildFile ("dsp.ttl").loadFileAsString();
    EXPECT_TRUE (dsp.contains ("<" + uri + ">")) << dsp;
}

// Validators and hosts list the one program by name, and LV2 turns it into a preset label.
TEST (Lv2Bundle, TheOneProgramIsAPresetWithANameAndNoEmptyMailboxIsDescribed)
{
    const juce::File bundle (QUORVANE_LV2_BUNDLE_DIR);
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
    EXPECT_TRUE (manifest.contains ("rdfs:label \"Default\" ;")) << manifest;

    const auto dsp = bundle.getChildFile ("dsp.ttl").loadFileAsString();
    ASSERT_TRUE (dsp.isNotEmpty());
    EXPECT_FALSE (dsp.contains ("foaf:mbox <>")) << dsp;
    EXPECT_TRUE (dsp.contains ("foaf:name \"Quorvane\" ;")); // the rest of the maintainer stays
}

// The Audio Unit cannot be built here; the type it would get is configured here all the same.
TEST (AudioUnit, IsAMidiControlledEffectSoHostsSendItMidi)
{
    EXPECT_STREQ (QUORVANE_AU_MAIN_TYPE_CODE, "'aumf'");
}
