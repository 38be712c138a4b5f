#pragma once

#include "ai/ChatTurn.h"
#include "chat/ChatMessage.h"

#include <vector>

// The chat's "assistant" bubbles hold two kinds of text: what the AI answered, and the
// plug-in's own notices (error reports, "Could not read audio file...", the note that
// older turns are left out, a declined or blocked answer). Only answers belong to the
// conversation sent to a provider: a notice sent back as the AI's own words teaches it
// to repeat them, and a reply that said nothing cannot be an answer on its own.
//
// Notices are told apart by their texts, which only this plug-in writes: the stored
// history stays an array of {"role", "content"} that every version reads, and a history
// saved by an older version has its notices recognised the same way.
namespace ChatNotices
{
// What of an "assistant" message the AI said: empty for a notice, the answer without the
// report after it for one that was broken off or held back, the whole text otherwise.
// Other roles are returned unchanged.
juce::String answerPart (const ChatMessage& message);

// Whether the message ends with the note that the model declined or the provider blocked
// the answer or the question.
bool isWithheldAnswer (const ChatMessage& message);

// The conversation a provider reads: user turns, the audio summaries and what the AI
// said, oldest first, without notices. A question that was declined or blocked leaves
// the conversation with its answer, as the providers ask: sent again it would only be
// refused again.
ai::ChatHistory conversationOf (const std::vector<ChatMessage>& messages);
}
