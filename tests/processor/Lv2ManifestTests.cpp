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
