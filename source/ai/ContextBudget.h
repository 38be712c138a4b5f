#pragma once

#include "ai/ChatTurn.h"

// A conversation keeps growing, while what a model can read at once does not: sent
// whole, a long chat would make every later request fail. A request therefore carries
// the newest turns that fit a character budget, always with the system prompt and the
// new message. The chat itself keeps every turn.
namespace ai
{
struct BudgetedHistory
{
    ChatHistory turns;    // the newest turns that fit, oldest first
    int turnsLeftOut = 0; // older turns with text that are not sent
};

// Turns without text are not counted (the request bodies leave them out). The kept
// history never starts with an answer, since a provider may refuse a conversation that
// does not open with the user.
BudgetedHistory fitHistoryToBudget (const ChatHistory& history, const juce::String& systemPrompt,
                                    const juce::String& userText, int budgetChars);

// The chat's word to the user when turns were left out.
juce::String leftOutTurnsNotice (int turnsLeftOut);
} // namespace ai
