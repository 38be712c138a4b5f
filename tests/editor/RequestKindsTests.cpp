/*
 * Checks the table that decides which kind of request may start and what each kind turns off while
 * it runs. A parameterised table feeds RequestKinds::mayStart with the running kind, or none when
 * idle, and the asked kind, and compares the yes/no and the status text shown on refusal. A second
 * test walks every row of the kind table and checks the rules all rows share, then a few rows'
 * start status and thinking interval.
 */
#include "editor/RequestKinds.h"

#include <gtest/gtest.h>

namespace
{
using RequestKinds::Kind;

struct AdmissionCase
{
    const char* name;
    // Empty when nothing is running.
    std::optional<Kind> running;
    Kind asked;
    bool mayStart;
    // The refusal reason, empty when the request may start.
    const char* statusText;
};

void PrintTo (const AdmissionCase& c, std::ostream* os)
{
    *os << c.name;
}

class RequestAdmission : public ::testing::TestWithParam<AdmissionCase>
{};

TEST_P (RequestAdmission, OneAtATimeWithTheReasonShown)
{
    const auto& c = GetParam();
    // The refusal text joins the asked kind's refused part with the running kind's busy part. For
    // example, an image asked while chat runs gives "Picture not sent" plus "an answer is still
    // arriving (Stop ends it)".
    const auto decision = RequestKinds::mayStart (c.running, c.asked);
    EXPECT_EQ (decision.mayStart, c.mayStart);
    EXPECT_EQ (decision.statusText, juce::String (c.statusText));
}

// A MIDI file's answer and a chat answer give the same busy reason, and a second image is refused
// like any other request.
INSTANTIATE_TEST_SUITE_P (
    Table, RequestAdmission,
    ::testing::Values (
        AdmissionCase { "idle, a question", std::nullopt, Kind::chat, true, "" },
        AdmissionCase { "idle, a clip", std::nullopt, Kind::midiGeneration, true, "" },
        AdmissionCase { "a picture while an answer streams", Kind::chat, Kind::image, false,
                        "Picture not sent: an answer is still arriving (Stop ends it)" },
        AdmissionCase { "a MIDI file while an answer streams", Kind::chat, Kind::midiFileAnalysis, false,
                        "MIDI file not sent: an answer is still arriving (Stop ends it)" },
        AdmissionCase { "a question while a MIDI file's answer streams", Kind::midiFileAnalysis, Kind::chat, false,
                        "Message not sent: an answer is still arriving (Stop ends it)" },
        AdmissionCase { "a question while a picture is looked at", Kind::image, Kind::chat, false,
                        "Message not sent: the picture is still being looked at" },
        AdmissionCase { "a second picture", Kind::image, Kind::image, false,
                        "Picture not sent: the picture is still being looked at" },
        AdmissionCase { "a recommendation while a clip is written", Kind::midiGeneration, Kind::presetRecommendation,
                        false, "Recommendation not requested: a MIDI clip is still being written" },
        AdmissionCase { "a clip while presets are recommended", Kind::presetRecommendation, Kind::midiGeneration, false,
                        "MIDI clip not requested: presets are still being recommended" }),
    [] (const auto& info)
    {
        // gtest accepts only letters, digits and underscores in parameter names, so every other
        // character, spaces included, becomes '_'.
        auto name = std::string (info.param.name);
        for (auto& ch : name)
            if (! std::isalnum ((unsigned char) ch))
                ch = '_';
        return name;
    });

// With one request at a time, a request button left on would only refuse its click.
TEST (RequestKindTable, EveryKindTurnsOffEveryRequestButtonAndOnlyStreamedAnswersStop)
{
    int rows = 0;
    for (auto row = RequestKinds::begin(); row != RequestKinds::end(); ++row, ++rows)
    {
        // Each row sits at the index of its Kind value, which is what lets rowFor find it by kind.
        EXPECT_EQ ((int) row->kind, rows) << "rows in the order of Kind";
        // rowFor returns the table's own row, not a copy.
        EXPECT_EQ (&RequestKinds::rowFor (row->kind), row);
        // Every request-button bit is set in each row's mask, whatever other bits it has.
        EXPECT_EQ (row->disables & RequestKinds::everyRequestButton, RequestKinds::everyRequestButton) << row->name;

        // Only the two kinds whose answers stream into the chat can be stopped.
        const auto chatAnswer = row->kind == Kind::chat || row->kind == Kind::midiFileAnalysis;
        EXPECT_EQ (row->stoppable, chatAnswer) << row->name;

        // No kind turns the input box off: the next question is written meanwhile.
        EXPECT_EQ (row->disables & RequestKinds::inputBox, 0u) << row->name;

        // Both texts are needed to build a refusal message, whichever side the row is on.
        EXPECT_TRUE (juce::String (row->refused).isNotEmpty() && juce::String (row->busy).isNotEmpty()) << row->name;
    }
    // Five kinds, one row each.
    EXPECT_EQ (rows, 5);

    EXPECT_STREQ (RequestKinds::rowFor (Kind::midiGeneration).startStatus, "Generating MIDI...");
    EXPECT_EQ (RequestKinds::rowFor (Kind::midiGeneration).thinkingIntervalMs, 0);
    EXPECT_STREQ (RequestKinds::rowFor (Kind::presetRecommendation).startStatus, "Searching web for preset info...");
    EXPECT_EQ (RequestKinds::rowFor (Kind::presetRecommendation).thinkingIntervalMs, 500);
    // Chat has no start status, unlike MIDI generation and preset recommendation.
    EXPECT_EQ (RequestKinds::rowFor (Kind::chat).startStatus, nullptr);
    EXPECT_EQ (RequestKinds::rowFor (Kind::chat).thinkingIntervalMs, 300);
    EXPECT_EQ (RequestKinds::rowFor (Kind::image).thinkingIntervalMs, 300);
}
} // namespace
