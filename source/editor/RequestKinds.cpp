#include "editor/RequestKinds.h"

#include <array>

namespace RequestKinds
{
const char* const answerForClearedChat = "Answer set aside: the chat was cleared";
const char* const answerForRestoredChat = "Answer set aside: the host restored another chat";

namespace
{
    // Every kind turns off every button that starts a request: with one request at a
    // time, a button that stays on only to refuse its click would be a trap. No kind
    // turns off the input box: the next question is written while an answer arrives,
    // and Return queues it until the answer has ended (a box turned off lost what was
    // typed into it, and its focus).
    const std::array<Row, 5> rows { {
        { Kind::chat, "chat", everyRequestButton, nullptr, 300, true, "Message not sent",
          "an answer is still arriving" },
        { Kind::image, "image", everyRequestButton, nullptr, 300, false, "Picture not sent",
          "the picture is still being looked at" },
        { Kind::midiFileAnalysis, "MIDI file analysis", everyRequestButton, nullptr, 300, true, "MIDI file not sent",
          "an answer is still arriving" },
        { Kind::midiGeneration, "MIDI generation", everyRequestButton, "Generating MIDI...", 0, false,
          "MIDI clip not requested", "a MIDI clip is still being written" },
        { Kind::presetRecommendation, "preset recommendation", everyRequestButton, "Searching web for preset info...",
          500, false, "Recommendation not requested", "presets are still being recommended" },
    } };
}

const Row& rowFor (Kind kind)
{
    return rows[(size_t) kind];
}

const Row* begin()
{
    return rows.data();
}
const Row* end()
{
    return rows.data() + rows.size();
}

Decision mayStart (std::optional<Kind> running, Kind asked)
{
    if (! running.has_value())
        return {};

    const auto& busy = rowFor (*running);
    juce::String text;
    text << rowFor (asked).refused << ": " << busy.busy;
    if (busy.stoppable)
        text << " (Stop ends it)";

    return { false, text };
}
}
