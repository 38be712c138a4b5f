#include "chat/ChatNotices.h"

#include "ai/ContextBudget.h"
#include "ai/ReplyExtraction.h"
#include "ai/SilentInput.h"
#include "ai/StreamedAnswer.h"
#include "analysis/AudioFileImport.h"
#include "midi/MidiFileSummary.h"

#include <cstring>

namespace ChatNotices
{
namespace
{
    // Notices that are a whole message. The MIDI and preset features write theirs as
    // literals; the tests hold this list to what those features really write.
    bool isWholeNotice (const juce::String& text)
    {
        static const juce::StringArray exact {
            ai::parseFailureText,           ai::stoppedMark,
            analysis::audioImportErrorChat, midi::noMidiContentText,
            "Error parsing AI response",    "Failed to save MIDI file to Desktop.",
            "Error parsing response",       "Please select an instrument first using the dropdown above."
        };

        return exact.contains (text) || text.startsWith (ai::noSignalText) || text.startsWith ("No presets found for ")
            || text.startsWith ("Sorry, I couldn't generate valid MIDI data. Here's what I received:")
            || text == ai::leftOutTurnsNotice (text.fromFirstOccurrenceOf ("(", false, false).getIntValue());
    }

    bool isErrorReport (const juce::String& paragraph)
    {
        // "API Error (code 401)", then at most the provider's message and what to do,
        // a line each.
        const auto lines = juce::StringArray::fromLines (paragraph);
        if (lines.size() > 3)
            return false;

        const auto& line = lines[0];
        if (! line.startsWith ("API Error (code ") || ! line.endsWith (")"))
            return false;

        const auto code = line.substring (16, line.length() - 1);
        return code.isNotEmpty() && code.containsOnly ("-0123456789");
    }

    bool isWithheldNotice (const juce::String& line)
    {
        for (const auto* opening :
             { "The model declined to answer", "The provider blocked the answer", "The provider blocked the request" })
        {
            if (! line.startsWith (opening))
                continue;

            const auto rest = line.substring ((int) std::strlen (opening));
            return rest == "."
                || (rest.startsWith (" (") && rest.endsWith (").")
                    && rest.substring (2, rest.length() - 2)
                           .containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-."));
        }
        return false;
    }

    // The last paragraph, which a report follows a partial answer as.
    juce::String lastParagraph (const juce::String& text)
    {
        const auto at = text.lastIndexOf ("\n\n");
        return at < 0 ? text : text.substring (at + 2);
    }

    juce::String beforeLastParagraph (const juce::String& text)
    {
        const auto at = text.lastIndexOf ("\n\n");
        return at < 0 ? juce::String() : text.substring (0, at);
    }
}

juce::String answerPart (const ChatMessage& message)
{
    if (message.role != "assistant")
        return message.content;

    const auto& text = message.content;
    if (isWholeNotice (text))
        return {};

    const auto last = lastParagraph (text);
    if (isErrorReport (last) || isWithheldNotice (last))
        return beforeLastParagraph (text);

    return text;
}

bool isWithheldAnswer (const ChatMessage& message)
{
    return message.role == "assistant" && isWithheldNotice (lastParagraph (message.content));
}

ai::ChatHistory conversationOf (const std::vector<ChatMessage>& messages)
{
    ai::ChatHistory conversation;
    conversation.reserve (messages.size());

    for (const auto& message : messages)
    {
        if (isWithheldAnswer (message))
        {
            while (! conversation.empty() && conversation.back().role == "user")
                conversation.pop_back();
            continue;
        }

        const auto text = answerPart (message);
        if (text.isNotEmpty())
            conversation.push_back ({ message.role, text });
    }

    return conversation;
}
}
