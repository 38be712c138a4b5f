/*
 * Checks fitHistoryToBudget against a table of histories and budgets, and checks the wording of
 * the left-out notice. It also checks the per-provider context budget: its defaults from
 * resolveEndpoint, its round trip through the settings file, and that a key save from the settings
 * dialog keeps it.
 */
#include "TestSupport.h"
#include "ai/ContextBudget.h"
#include "ai/KeySettings.h"
#include "ai/ProviderProfiles.h"
#include "processor/PersistentState.h"

#include <gtest/gtest.h>

namespace
{
// Each turn starts with its index and is padded with "x", then cut to the given length, so turns
// differ but keep their lengths exactly; turn 12 at length 3 is "12x", and length 0 gives an empty
// turn.
ai::ChatHistory turns (std::initializer_list<std::pair<const char*, int>> roleAndLength)
{
    ai::ChatHistory history;
    int n = 0;
    for (const auto& [role, length] : roleAndLength)
    {
        const auto tag = juce::String (n++);
        history.push_back ({ role, (tag + juce::String::repeatedString ("x", length)).substring (0, length) });
    }
    return history;
}

struct BudgetCase
{
    const char* name;
    ai::ChatHistory history;
    int budget;       // the prompt "P" x 100 and the message "M" x 10 take 110 of it
    size_t firstKept; // index of the oldest turn sent
    int leftOut;
};

// Lets gtest print a failing case by its name instead of its bytes.
void PrintTo (const BudgetCase& c, std::ostream* os)
{
    *os << c.name;
}

class HistoryBudget : public ::testing::TestWithParam<BudgetCase>
{};

TEST_P (HistoryBudget, SendsTheNewestTurnsThatFit)
{
    const auto& c = GetParam();
    const auto result = ai::fitHistoryToBudget (c.history, juce::String::repeatedString ("P", 100),
                                                juce::String::repeatedString ("M", 10), c.budget);

    // The expected turns are the tail of the history from firstKept onward.
    const ai::ChatHistory expected (c.history.begin() + (std::ptrdiff_t) c.firstKept, c.history.end());
    ASSERT_EQ (result.turns.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (result.turns[i].content, expected[i].content) << i;
    EXPECT_EQ (result.turnsLeftOut, c.leftOut);
}

// The prompt and message take 110. At 190 both turns fit exactly (110+40+40), but at 189 the
// answer alone fits and is still dropped, because what is sent must not open with an answer.
// Budget 170 keeps the later pair (110+30+30). Budget 210 would also fit the first answer, yet it
// is left out for the same reason. At budget 150 the "empty turns" case sends nothing, and only
// the two non-empty turns count as left out. A system turn may open what is sent.
INSTANTIATE_TEST_SUITE_P (
    Table, HistoryBudget,
    ::testing::Values (
        BudgetCase { "everything fits", turns ({ { "user", 40 }, { "assistant", 40 } }), 190, 0, 0 },
        BudgetCase { "one character short", turns ({ { "user", 40 }, { "assistant", 40 } }), 189, 2, 2 },
        BudgetCase { "oldest pair left out",
                     turns ({ { "user", 40 }, { "assistant", 40 }, { "user", 30 }, { "assistant", 30 } }), 170, 2, 2 },
        BudgetCase { "never opens with an answer",
                     turns ({ { "user", 40 }, { "assistant", 40 }, { "user", 30 }, { "assistant", 30 } }), 210, 2, 2 },
        BudgetCase { "prompt and message alone over budget", turns ({ { "user", 1 }, { "assistant", 1 } }), 50, 2, 2 },
        BudgetCase { "empty turns are not counted",
                     turns ({ { "user", 40 }, { "assistant", 0 }, { "user", 0 }, { "assistant", 40 } }), 150, 4, 2 },
        BudgetCase { "a system summary may open it",
                     turns ({ { "assistant", 40 }, { "system", 20 }, { "assistant", 20 } }), 150, 1, 1 },
        BudgetCase { "no history", {}, 10, 0, 0 }),
    [] (const auto& testInfo) { return juce::String (testInfo.param.name).replaceCharacter (' ', '_').toStdString(); });

TEST (HistoryBudget, TheNoticeCountsWhatIsLeftOut)
{
    // The notice uses the singular for one turn and the plural otherwise.
    EXPECT_TRUE (ai::leftOutTurnsNotice (1).contains ("1 older message is left out"));
    EXPECT_TRUE (ai::leftOutTurnsNotice (14).contains ("14 older messages are left out"));
}

//------------------------------------------------------------------------------
TEST (ContextBudgetSetting, DefaultsByHostAndTheSettingsFileOverrides)
{
    // An empty service gets 200000, while a base address on the loopback host gets 24000.
    EXPECT_EQ (ai::resolveEndpoint (AIProvider::OpenAI, {}).contextChars, 200000);
    EXPECT_EQ (ai::resolveEndpoint (AIProvider::OpenAI, { "http://127.0.0.1:11434", "" }).contextChars, 24000);

    // A budget set in the service wins over the default of any host.
    ProviderService chosen { "", "", 64000 };
    EXPECT_EQ (ai::resolveEndpoint (AIProvider::Google, chosen).contextChars, 64000);

    testing_support::ScratchFolder scratch;
    StoredSettings settings;
    settings.apiKey = "k";
    settings.services.anthropic.contextChars = 80000;
    // The saved file carries the budget of the provider that set one and omits it for the
    // providers left at 0.
    ASSERT_TRUE (SettingsFile::save (scratch.folder, settings));

    const auto text = SettingsFile::fileIn (scratch.folder).loadFileAsString();
    EXPECT_TRUE (text.contains ("anthropicContextChars=\"80000\""));
    EXPECT_FALSE (text.contains ("openaiContextChars")); // absent means the default
    // The whole services record is compared, so the budgets left at 0 must come back as 0.
    EXPECT_EQ (SettingsFile::load (SettingsFile::fileIn (scratch.folder)).services, settings.services);
}

TEST (ContextBudgetSetting, SavingTheSettingsDialogKeepsIt)
{
    StoredSettings current;
    current.apiKey = "old";
    current.services.google.contextChars = 50000;

    ai::KeyEntry entry;
    entry.provider = AIProvider::Google;
    entry.typedKey = "new";

    // The dialog shows no budget, so a key save from it must carry the current value over.
    const auto outcome = ai::applyKeySave (ai::KeyPrompt::aiSettings, entry, current);
    ASSERT_TRUE (outcome.settings.has_value());
    EXPECT_EQ (outcome.settings->services.google.contextChars, 50000);
}
}
