#include "ai/ContextBudget.h"

namespace ai
{
BudgetedHistory fitHistoryToBudget (const ChatHistory& history, const juce::String& systemPrompt,
                                    const juce::String& userText, int budgetChars)
{
    auto remaining = (juce::int64) budgetChars - systemPrompt.length() - userText.length();

    // Walk back from the newest turn while the turns still fit.
    auto first = history.size();
    while (first > 0)
    {
        const auto length = history[first - 1].content.length();
        if (length > remaining)
            break;
        remaining -= length;
        --first;
    }

    while (first < history.size() && (history[first].role == "assistant" || history[first].content.isEmpty()))
        ++first;

    BudgetedHistory result;
    result.turns.assign (history.begin() + (std::ptrdiff_t) first, history.end());

    for (size_t i = 0; i < first; ++i)
        if (history[i].content.isNotEmpty())
            ++result.turnsLeftOut;

    return result;
}

juce::String leftOutTurnsNotice (int turnsLeftOut)
{
    return "This chat has grown longer than the AI can read at once: it now sees the newest messages only ("
        + juce::String (turnsLeftOut) + (turnsLeftOut == 1 ? " older message is" : " older messages are")
        + " left out). Everything stays in the chat here; \"Clear\" starts afresh.";
}
} // namespace ai
