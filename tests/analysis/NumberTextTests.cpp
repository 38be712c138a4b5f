/*
 * Checks that numbers written into feature text, the mix-advice system prompt and a request body
 * come out the same under a locale with a decimal comma as under the classic C locale, and pins
 * the number formatters those texts use. busyRecord and importedMix fill records with values that
 * have fractional digits, thousands and negative signs, textsNow builds all three texts from them,
 * and the fixture test calls it once under the fixture's locale and once after switching the
 * global locale to the classic one. Two further tests fix formatGeneral to %g-style output and
 * formatShortest and jsonNumber to the shortest text that reads back as the same double.
 */
#include "DecimalCommaLocale.h"
#include "ai/MixAdvicePrompt.h"
#include "ai/ProviderJson.h"
#include "ai/RequestBodies.h"
#include "analysis/FeatureText.h"
#include "analysis/NumberText.h"

// Every number the plug-in writes into its texts reads the same whatever locale the host
// has set: the model and the services expect "7146.66", not "7.146,66".
namespace
{
AnalysisSnapshot busyRecord()
{
    AnalysisSnapshot s;
    s.rmsDb = -14.25f;
    s.peakDb = -0.5f;
    s.centroidHz = 7146.66f;
    s.stereoWidth = 0.4567f;
    s.correlation = -0.25f;
    s.lowDb = -12.5f;
    s.midDb = -18.75f;
    s.highDb = -24.5f;
    s.crestFactorDb = 13.75f;
    s.tempoBpm = 127.96f;
    s.keyRoot = 9;
    s.keyIsMinor = true;
    s.tempoConfidence = 0.875f;
    s.keyConfidence = 0.5f;
    s.notesPerSec = 3.25f;
    s.avgVelocity = 97.3333f;
    s.velocityRange = 1234.5f;
    s.lowestNote = 36;
    s.highestNote = 84;
    s.noteCount = 1200;
    s.hasMidi = true;
    return s;
}

ai::ImportedAudioSummary importedMix()
{
    ai::ImportedAudioSummary audio;
    audio.fileName = "mix.wav";
    audio.durationSeconds = 1234.56f;
    audio.rmsDb = -14.2f;
    audio.peakDb = -0.3f;
    audio.centroidHz = 2345.6f;
    audio.width = 0.4567f;
    audio.lowDb = -10.5f;
    audio.midDb = -12.25f;
    audio.highDb = -20.75f;
    audio.bpm = 124.0f;
    audio.keyRoot = 0;
    return audio;
}

juce::String prompt()
{
    return ai::buildMixAdviceSystemPrompt (analysis::formatFeatureText (busyRecord(), "Bass"), "Pop (Radio-Ready)", 2,
                                           {}, importedMix());
}

// A local server speaks OpenAI's protocol and is sent a temperature.
juce::String localServerBody()
{
    // The base URL is a loopback address, so the endpoint resolves to a local server.
    return ai::buildOpenAIRequest ("SYS", {}, "Hi", {}, {},
                                   ai::resolveEndpoint (AIProvider::OpenAI, { "http://127.0.0.1:1234", "" }));
}

struct Texts
{
    juce::String features, prompt, body;
};

Texts textsNow()
{
    return { analysis::formatFeatureText (busyRecord(), "Bass"), prompt(), localServerBody() };
}

class NumbersUnderADecimalCommaLocale : public testing_support::DecimalCommaLocale
{};

TEST_F (NumbersUnderADecimalCommaLocale, FeatureTextPromptAndBodiesReadAsInTheCLocale)
{
    // The locale really bites on what JUCE formats by itself.
    EXPECT_EQ (juce::String (7146.66), "7.146,66");

    const auto underGerman = textsNow();

    // The texts built again under the classic locale serve as the reference, so any formatting
    // that follows the global locale shows up as a difference.
    std::locale::global (std::locale::classic());
    const auto underClassic = textsNow();

    EXPECT_EQ (underGerman.features, underClassic.features);
    EXPECT_EQ (underGerman.prompt, underClassic.prompt);
    EXPECT_EQ (underGerman.body, underClassic.body);

    // Exact substrings prove the dot decimal and the absence of grouping, which equal texts alone
    // would not if both runs went wrong the same way.
    EXPECT_TRUE (underGerman.features.contains ("\"centroid\": 7146.66,")) << underGerman.features;
    EXPECT_TRUE (underGerman.features.contains ("\"avg_velocity\": 97.3333,"));
    EXPECT_TRUE (underGerman.features.contains ("\"velocity_range\": 1234.5,"));
    // The duration 1234.56 is written with one decimal, 1234.6, and the width 0.4567 as a
    // percentage, 45.67%.
    EXPECT_TRUE (underGerman.prompt.contains ("- Duration: 1234.6 seconds")) << underGerman.prompt;
    EXPECT_TRUE (underGerman.prompt.contains ("- Stereo Width: 45.67%"));

    // Parsing the body as JSON confirms that the temperature is written as a number that reads
    // back as 0.7, which a decimal comma would break.
    const auto body = juce::JSON::parse (underGerman.body);
    ASSERT_TRUE (body.isObject()) << underGerman.body;
    EXPECT_DOUBLE_EQ ((double) body["temperature"], 0.7);
}

//------------------------------------------------------------------------------
struct GeneralCase
{
    double value;
    const char* text;
};

void PrintTo (const GeneralCase& c, std::ostream* os)
{
    *os << c.text;
}

class GeneralNotation : public ::testing::TestWithParam<GeneralCase>
{};

TEST_P (GeneralNotation, AsPercentGInTheCLocale)
{
    EXPECT_EQ (analysis::formatGeneral (GetParam().value), juce::String (GetParam().text));
}

// Six significant digits as with %g: 152.34736 becomes 152.347, 1234567 switches to 1.23457e+06,
// 0.00001 to 1e-05, and 48000.5 fits in six digits and stays as is.
INSTANTIATE_TEST_SUITE_P (Table, GeneralNotation,
                          ::testing::Values (GeneralCase { 0.0, "0" }, GeneralCase { 80.0, "80" },
                                             GeneralCase { 152.34736, "152.347" }, GeneralCase { -3.5, "-3.5" },
                                             GeneralCase { 7146.66, "7146.66" },
                                             GeneralCase { 1234567.0, "1.23457e+06" }, GeneralCase { 0.00001, "1e-05" },
                                             GeneralCase { 48000.5, "48000.5" }));

TEST (ShortestNotation, ReadsBackAsTheSameNumber)
{
    // Shortest text that reads back: 0.7 rather than 0.69999…, and 1500 with no trailing decimal.
    EXPECT_EQ (analysis::formatShortest (0.7), "0.7");
    EXPECT_EQ (analysis::formatShortest (1500.0), "1500");
    // 0.1 + 0.2 is not the double nearest 0.3, so reading back exactly needs all 17 digits.
    EXPECT_EQ (juce::JSON::toString (ai::jsonNumber (0.1 + 0.2)), "0.30000000000000004");
    // JSON has no form for infinity, so jsonNumber yields a value that serialises as null.
    EXPECT_EQ (juce::JSON::toString (ai::jsonNumber (std::numeric_limits<double>::infinity())), "null");
}
} // namespace
