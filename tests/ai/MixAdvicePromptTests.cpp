/*
 * Checks the system prompt that the mix-advice assistant receives, and the knowledge-base texts
 * that prompt embeds. Small builders make preset lists, and promptWith sends them through
 * presets::instrumentsForPrompt into buildMixAdviceSystemPrompt with fixed metrics and a fixed
 * style, so each test varies only the installed presets, the selected instrument or the
 * imported-audio summary. section cuts one "## " block out of the prompt so it can be compared
 * exactly. The second half parses the markdown pipe tables and bullet lists inside the knowledge
 * bases and checks their headers, rows and cross references, so edits to those texts stay
 * consistent with what the prompt tells the assistant.
 */
#include "ai/KnowledgeBases.h"
#include "ai/MixAdvicePrompt.h"
#include "presets/InstrumentSelection.h"

#include <gtest/gtest.h>

namespace
{
using ai::buildMixAdviceSystemPrompt;
using ai::ImportedAudioSummary;

// Builds count presets for one instrument, numbered from 1, so presets ("Alchemy", 3) gives names
// P1, P2, P3 with paths "/x/1" to "/x/3", all in "Pads"; the prefix lets two batches for the same
// instrument be told apart in the output.
std::vector<PresetInfo> presets (const juce::String& instrument, int count, const juce::String& namePrefix = "P")
{
    std::vector<PresetInfo> result;
    for (int i = 1; i <= count; ++i)
        result.push_back ({ namePrefix + juce::String (i), instrument, "Pads", "/x/" + juce::String (i), true });
    return result;
}

// Takes the first list by value so it can be appended to and returned without touching the
// caller's vector; the result is a followed by b, and the scan-order tests depend on that order.
std::vector<PresetInfo> concat (std::vector<PresetInfo> a, const std::vector<PresetInfo>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// Fixes the metrics text, style name and style id so that only the instrument list, the selection
// and the audio summary change between tests; the instrument part goes through the same
// instrumentsForPrompt filter the prompt builder is given.
juce::String promptWith (const std::vector<PresetInfo>& installed, const juce::String& selected = {},
                         const std::optional<ImportedAudioSummary>& audio = std::nullopt)
{
    return buildMixAdviceSystemPrompt ("{\"rms\": -14.0}", "Rock (Punchy)", 3,
                                       presets::instrumentsForPrompt (installed, selected), audio);
}

// The text between a heading and the next "\n\n## " (or the end).
juce::String section (const juce::String& prompt, const juce::String& heading)
{
    const auto start = prompt.indexOf (heading);
    // A missing heading yields an empty string, so an EXPECT_EQ against a full block fails instead
    // of matching something else.
    if (start < 0)
        return {};
    // The search starts after the heading, so a heading that itself begins with the separator,
    // such as "\n\n## SELECTED INSTRUMENT", is not cut off at its own first character.
    const auto end = prompt.indexOf (start + heading.length(), "\n\n## ");
    return end < 0 ? prompt.substring (start) : prompt.substring (start, end);
}

TEST (MixAdvicePrompt, BareTurnHasFormatStyleMetricsKnowledgeSessionPlayersAndRules)
{
    // With no instruments and no audio, the prompt holds only the format, context, knowledge and
    // rules; style id 5 must produce the characteristics line for the "Hip-Hop / Trap" name passed
    // beside it.
    const auto prompt = buildMixAdviceSystemPrompt ("FEATURES", "Hip-Hop / Trap", 5, {}, std::nullopt);

    EXPECT_TRUE (
        prompt.startsWith ("You are an expert mix engineer. Analyze the track and respond in this EXACT format:\n\n"
                           "HEALTH: [1-10 score based on overall mix quality for the target style]\n"
                           "REC1: [specific action with frequencies/dB values, max 50 chars]\n"));
    // Blocks are joined by blank lines, and the three knowledge bases are inserted verbatim with
    // "\n\n" between them, so any change to their leading or trailing newlines shows up here.
    EXPECT_TRUE (prompt.contains (
        "Reference the target style.]\n\n## TRACK CONTEXT\n- Target Style: Hip-Hop / Trap\n"
        "- Style Characteristics: Heavy 808s, crisp snares, clear vocals. RMS: -10 to -8 dB, Crest: 6-10 dB, "
        "sub-bass heavy, scooped mids, bright highs.\n- Live Metrics: FEATURES"
        "\n\n## LOGIC PRO SESSION PLAYERS KNOWLEDGE\n"
        "Use these knowledge bases when user asks about drums, bass, keyboards, or rhythm sections:\n\n"
        + DRUMMER_KNOWLEDGE_BASE + "\n\n" + BASS_PLAYER_KNOWLEDGE_BASE + "\n\n" + KEYBOARD_PLAYER_KNOWLEDGE_BASE
        + "\n\n## SESSION PLAYER RECOMMENDATIONS\nWhen recommending instruments:\n"
          "- Match drummer CHARACTER to the user's style (e.g., \"Anders for rock\", \"Dez for trap\")\n"
          "- Suggest matching BASS PLAYER type and technique\n"
          "- Recommend KEYBOARD PLAYER type and complexity level\n"
          "- For full rhythm section, recommend all three that work together\n"
          "\n"
          "Example combinations:\n"
          "- Rock: Anders (drums) + Electric Picked (bass) + Piano driving rhythm (keys)\n"
          "- R&B/Soul: Curtis (drums) + Electric Fingerstyle/Slap (bass) + Piano gospel voicings (keys)\n"
          "- Jazz: Liam (drums) + Upright Walking (bass) + Piano complex voicings (keys)\n"
          "- EDM: Magnus (drums) + Electric root notes (bass) + Synth pads (keys)\n"
          "- Hip-Hop: Dez (drums) + Muted/Sub bass + Synth atmospheric (keys)"
          "\n\n## RULES\n"
          "- Be SPECIFIC: \"Cut 2-3dB at 400Hz\" not \"reduce muddiness\"\n"
          "- Ratings: 5=excellent, 4=good, 3=fair, 2=needs work, 1=problematic\n"
          "- Health score: 8-10=excellent, 6-7=good, 4-5=fair, 1-3=needs work\n"
          "- Always provide 3 actionable recommendations\n"
          "- Keep REC lines concise, put details in DETAIL section"));
    // The rules block ends the prompt with no trailing newline.
    EXPECT_TRUE (prompt.endsWith ("put details in DETAIL section"));
    // Optional blocks are left out entirely rather than emitted empty.
    EXPECT_FALSE (prompt.contains ("## AVAILABLE SYNTH INSTRUMENTS"));
    EXPECT_FALSE (prompt.contains ("## SELECTED INSTRUMENT"));
    EXPECT_FALSE (prompt.contains ("## IMPORTED AUDIO FILE"));
}

TEST (MixAdvicePrompt, BlocksComeInOrderWhenEverythingIsThere)
{
    // Sixty presets clear the fifty-preset threshold, and selecting that same instrument plus
    // passing an audio summary turns on all three optional blocks at once.
    const auto prompt = promptWith (presets ("Alchemy", 60), "Alchemy", ImportedAudioSummary { "demo.wav" });

    const juce::StringArray order { "- Live Metrics: ",
                                    "## AVAILABLE SYNTH INSTRUMENTS",
                                    "## SELECTED INSTRUMENT",
                                    "## IMPORTED AUDIO FILE",
                                    "## LOGIC PRO SESSION PLAYERS KNOWLEDGE",
                                    "## SESSION PLAYER RECOMMENDATIONS",
                                    "## RULES" };
    // Starting at -1 and requiring each position to exceed the previous one also fails any marker
    // that is missing, because indexOf returns -1 for it.
    int previous = -1;
    for (const auto& marker : order)
    {
        const auto at = prompt.indexOf (marker);
        EXPECT_GT (at, previous) << marker;
        previous = at;
    }
}

TEST (MixAdvicePrompt, ListsInstrumentsWithAtLeastFiftyPresetsInCodePointOrder)
{
    // Sculpture at 49 sits one below the threshold and Alchemy at exactly 50 meets it, which fixes
    // the boundary as inclusive.
    auto installed = concat (presets ("Sculpture", 49), presets ("Alchemy", 50));
    installed = concat (installed, presets ("analog Lab", 70));
    // Presets with an empty instrument name are expected to be skipped, however many there are.
    installed = concat (installed, presets ("", 80)); // never counted
    installed = concat (installed, presets ("Zebra", 120));

    // Code-point order puts uppercase before lowercase, so "Zebra" sorts ahead of "analog Lab";
    // each line carries that instrument's own preset count.
    EXPECT_EQ (
        section (promptWith (installed), "\n\n## AVAILABLE SYNTH INSTRUMENTS"),
        "\n\n## AVAILABLE SYNTH INSTRUMENTS\nThe user has these synth instruments installed on their system:\n"
        "- Alchemy (50 presets)\n"
        "- Zebra (120 presets)\n"
        "- analog Lab (70 presets)\n"
        "\n"
        "When recommending synth sounds or pads:\n"
        "- Suggest a specific INSTRUMENT from this list that fits the style\n"
        "- Tell user to select it in the dropdown, then you can recommend specific presets\n"
        "- Example: \"For lush pads, try **Alchemy** - select it in the dropdown and ask me for preset recommendations\"");
}

TEST (MixAdvicePrompt, NoInstrumentBlockWhenNoneReachesFifty)
{
    // Even 500 unnamed presets produce no block, since only named instruments count toward the
    // threshold.
    EXPECT_FALSE (
        promptWith (concat (presets ("Sculpture", 49), presets ("", 500))).contains ("AVAILABLE SYNTH INSTRUMENTS"));
}

TEST (MixAdvicePrompt, SelectedInstrumentWithoutPresetsStillGetsItsBlock)
{
    // An instrument that is selected but has no presets still gets its block, with a zero count
    // and an empty list.
    EXPECT_EQ (section (promptWith (presets ("Alchemy", 3), "Retro Synth"), "\n\n## SELECTED INSTRUMENT"),
               "\n\n## SELECTED INSTRUMENT\nUser is working with: Retro Synth\nAvailable presets (0): \n\n"
               "When user asks about synths, presets, or sounds - recommend SPECIFIC PRESETS from the list above.\n"
               "Do NOT recommend other synths - only recommend presets from Retro Synth.");
}

TEST (MixAdvicePrompt, SelectedInstrumentListsAHundredPresetsInScanOrderAndCountsTheRest)
{
    // Alchemy's presets are split into 100 "A" presets, then Sculpture's, then 50 "B" presets, so
    // the listing order shows whether scan order is kept.
    const auto installed =
        concat (concat (presets ("Alchemy", 100, "A"), presets ("Sculpture", 5, "S")), presets ("Alchemy", 50, "B"));
    const auto block = section (promptWith (installed, "Alchemy"), "\n\n## SELECTED INSTRUMENT");

    juce::String expectedList;
    for (int i = 1; i <= 100; ++i)
        expectedList << "A" << i << ", ";

    // The count covers all 150 Alchemy presets, the list stops after the first 100 in scan order,
    // and the remainder is summarised as "... and 50 more".
    EXPECT_TRUE (block.contains ("\nAvailable presets (150): " + expectedList + "... and 50 more\n\n")) << block;
    // Neither the first preset past the cut nor a preset of another instrument may appear in the
    // list.
    EXPECT_FALSE (block.contains ("B1,"));
    EXPECT_FALSE (block.contains ("S1"));
}

TEST (MixAdvicePrompt, SelectedInstrumentMatchesItsNameExactly)
{
    // Neither a case difference nor a trailing space counts as a match, so both batches are
    // ignored and the count is zero.
    const auto block = section (promptWith (concat (presets ("alchemy", 4), presets ("Alchemy ", 4)), "Alchemy"),
                                "\n\n## SELECTED INSTRUMENT");
    EXPECT_TRUE (block.contains ("Available presets (0): \n\n"));
}

TEST (MixAdvicePrompt, ImportedAudioFiguresAreFormattedAsTheAnalysisReadsThem)
{
    // Values are picked so that rounding shows in the output: duration 183.44 prints as 183.4, mid
    // -18.26 as -18.3 and high -30.96 as -31.0.
    ImportedAudioSummary audio;
    audio.fileName = "demo.wav";
    audio.durationSeconds = 183.44f;
    audio.rmsDb = -14.04f;
    audio.peakDb = -1.0f;
    audio.centroidHz = 1834.9f;
    audio.width = 0.123f;
    audio.lowDb = -12.0f;
    audio.midDb = -18.26f;
    audio.highDb = -30.96f;
    audio.bpm = 92.7f;
    audio.keyRoot = 9;
    audio.isMinor = true;

    // The crest factor is derived as peak minus RMS, -1.0 - (-14.04) = 13.04, printed as 13.0. The
    // centroid 1834.9 prints as 1834 and the tempo 92.7 as 92, so both are truncated rather than
    // rounded; width 0.123 becomes 12.3%, and key root 9 with isMinor set gives "A minor".
    EXPECT_EQ (section (promptWith ({}, {}, audio), "\n\n## IMPORTED AUDIO FILE"),
               "\n\n## IMPORTED AUDIO FILE\nThe user has imported an audio file for analysis:\n"
               "- File: demo.wav\n"
               "- Duration: 183.4 seconds\n"
               "- RMS Level: -14.0 dB\n"
               "- Peak Level: -1.0 dB\n"
               "- Crest Factor: 13.0 dB\n"
               "- Spectral Centroid: 1834 Hz\n"
               "- Stereo Width: 12.3%\n"
               "- Low Band (20-200Hz): -12.0 dB\n"
               "- Mid Band (200-2kHz): -18.3 dB\n"
               "- High Band (2k-20kHz): -31.0 dB\n"
               "- Detected Key: A minor\n"
               "- Detected Tempo: 92 BPM\n\n"
               "When user asks questions, refer to this imported audio file's analysis data.");
}

// One row of the width, key and tempo table; each expected string is the text that follows its
// label in the prompt.
struct AudioCase
{
    const char* name;
    float width;
    int keyRoot;
    bool isMinor;
    float bpm;
    const char* expectedWidth;
    const char* expectedKey;
    const char* expectedTempo;
};

// Lets GoogleTest print the case name instead of a byte dump when a parameterised case fails.
void PrintTo (const AudioCase& c, std::ostream* os)
{
    *os << c.name;
}

class ImportedAudioValues : public ::testing::TestWithParam<AudioCase>
{};

TEST_P (ImportedAudioValues, FormatWidthKeyAndTempo)
{
    // Only the four fields under test are set; the others keep their defaults, which these checks
    // do not look at.
    ImportedAudioSummary audio;
    audio.width = GetParam().width;
    audio.keyRoot = GetParam().keyRoot;
    audio.isMinor = GetParam().isMinor;
    audio.bpm = GetParam().bpm;
    const auto prompt = promptWith ({}, {}, audio);

    // Each check includes the leading newline and the trailing "%\n" or "\n", so a value that is
    // only a prefix of the printed text does not pass.
    EXPECT_TRUE (prompt.contains (juce::String ("\n- Stereo Width: ") + GetParam().expectedWidth + "%\n"))
        << GetParam().name;
    EXPECT_TRUE (prompt.contains (juce::String ("\n- Detected Key: ") + GetParam().expectedKey + "\n"))
        << GetParam().name;
    EXPECT_TRUE (prompt.contains (juce::String ("\n- Detected Tempo: ") + GetParam().expectedTempo + "\n"))
        << GetParam().name;
}

// Width drops the decimal when there is none (0.5 gives "50", 1.0 gives "100") and keeps one
// otherwise; key roots -1 and 12 fall outside 0 to 11 and print "unknown", as does a tempo of zero
// or below, while 60.9 truncates to 60.
INSTANTIATE_TEST_SUITE_P (
    Table, ImportedAudioValues,
    ::testing::Values (AudioCase { "nothing detected", 0.0f, -1, true, 0.0f, "0", "unknown", "unknown" },
                       AudioCase { "half width, C major", 0.5f, 0, false, 120.0f, "50", "C major", "120 BPM" },
                       AudioCase { "width with a decimal, B minor", 0.123f, 11, true, 60.9f, "12.3", "B minor",
                                   "60 BPM" },
                       AudioCase { "root out of range", 1.0f, 12, false, -5.0f, "100", "unknown", "unknown" }));

TEST (MixAdvicePrompt, UnselectedStyleFallsBackToTheBalancedDescription)
{
    // An empty style name with id 0 leaves the target-style line empty and falls back to the
    // balanced description.
    const auto prompt = buildMixAdviceSystemPrompt ("F", "", 0, {}, std::nullopt);
    EXPECT_TRUE (prompt.contains (
        "\n- Target Style: \n- Style Characteristics: Balanced mix with good dynamics.\n- Live Metrics: F"));
    // Ids past the end of the table and negative ids get the same fallback.
    EXPECT_EQ (ai::styleDescriptionFor (12), "Balanced mix with good dynamics.");
    EXPECT_EQ (ai::styleDescriptionFor (-1), "Balanced mix with good dynamics.");
}

TEST (MixAdvicePrompt, StyleTableHasElevenItemsWithConsecutiveIds)
{
    // Ids run from 1 with no gaps and styleDescriptionFor looks them up by id, so each table index
    // is its id minus 1.
    for (size_t i = 0; i < ai::targetStyleTable.size(); ++i)
    {
        EXPECT_EQ (ai::targetStyleTable[i].id, (int) i + 1);
        EXPECT_EQ (ai::styleDescriptionFor ((int) i + 1), ai::targetStyleTable[i].description);
    }
    // Index 4 holds id 5, the style the bare-turn test uses.
    EXPECT_STREQ (ai::targetStyleTable[4].name, "Hip-Hop / Trap");
    EXPECT_STREQ (ai::targetStyleTable[10].name, "Lo-Fi / Chill");
}

struct UserTextCase
{
    const char* message;
    const char* styleName;
    const char* expected;
};

void PrintTo (const UserTextCase& c, std::ostream* os)
{
    *os << "message \"" << c.message << "\", style \"" << c.styleName << "\"";
}

class MixAdviceUserText : public ::testing::TestWithParam<UserTextCase>
{};

// An empty message becomes the standard request with the style name inserted, even when that name
// is empty; any non-empty message, including one made only of spaces, is passed through untouched
// and untrimmed.
TEST_P (MixAdviceUserText, EmptyMessageBecomesTheStandardRequest)
{
    EXPECT_EQ (ai::mixAdviceUserText (GetParam().message, GetParam().styleName), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (Table, MixAdviceUserText,
                          ::testing::Values (UserTextCase { "", "Hip-Hop / Trap",
                                                            "Analyze my mix for Hip-Hop / Trap style." },
                                             UserTextCase { "", "", "Analyze my mix for  style." },
                                             UserTextCase { "   ", "Pop (Radio-Ready)", "   " },
                                             UserTextCase { "   hello   ", "Pop (Radio-Ready)", "   hello   " }));

// ---------------------------------------------------------------------------

struct Table
{
    // Header cells of a pipe table.
    juce::StringArray columns;
    // Body rows, one cell array each, with the separator row left out.
    std::vector<juce::StringArray> rows;
};

// Trims the line, strips the leading and trailing pipes, splits on the pipes that remain and trims
// each cell, so "| a | b |" gives "a" and "b".
juce::StringArray cells (const juce::String& line)
{
    auto parts =
        juce::StringArray::fromTokens (line.trim().trimCharactersAtStart ("|").trimCharactersAtEnd ("|"), "|", {});
    parts.trim();
    return parts;
}

// The pipe table that follows a heading line.
Table tableAfter (const juce::String& text, const juce::String& heading)
{
    Table table;
    // Only the text after the first occurrence of the heading line is read, so a later repeat of
    // the heading is never reached.
    const auto lines = juce::StringArray::fromLines (text.fromFirstOccurrenceOf (heading + "\n", false, false));
    // Returns an empty table unless the heading is followed directly by a header row and a "|--"
    // separator, so a mistyped heading shows up as empty columns in the checks.
    if (lines.size() < 2 || ! lines[0].startsWith ("|") || ! lines[1].startsWith ("|--"))
        return table;

    table.columns = cells (lines[0]);
    // Rows end at the first line that does not begin with a pipe, such as the blank line or the
    // text after the table.
    for (int i = 2; i < lines.size() && lines[i].startsWith ("|"); ++i)
        table.rows.push_back (cells (lines[i]));
    return table;
}

// Collects the first cell of every row, in row order.
juce::StringArray firstColumn (const Table& table)
{
    juce::StringArray keys;
    for (const auto& row : table.rows)
        keys.add (row[0]);
    return keys;
}

// Collects the cell at index from every row, in row order.
juce::StringArray column (const Table& table, int index)
{
    juce::StringArray values;
    for (const auto& row : table.rows)
        values.add (row[index]);
    return values;
}

// Collects the bullet lines directly under a heading and stops at the first line that does not
// start with "- ", so a list must follow its heading with no blank line in between.
juce::StringArray bulletsAfter (const juce::String& text, const juce::String& heading)
{
    juce::StringArray bullets;
    const auto lines = juce::StringArray::fromLines (text.fromFirstOccurrenceOf (heading + "\n", false, false));
    for (const auto& line : lines)
    {
        if (! line.startsWith ("- "))
            break;
        bullets.add (line);
    }
    return bullets;
}

// A row passes only when it has as many cells as the header and none of them is empty; a failure
// prints the heading and the row joined back with pipes.
void expectWellFormedRows (const Table& table, const juce::String& heading)
{
    for (const auto& row : table.rows)
    {
        EXPECT_EQ (row.size(), table.columns.size()) << heading << ": " << row.joinIntoString ("|");
        for (const auto& cell : row)
            EXPECT_TRUE (cell.isNotEmpty()) << heading << ": " << row.joinIntoString ("|");
    }
}

TEST (DrummerKnowledgeBase, HasTheSectionsTablesAndRowsTheAssistantIsToldAbout)
{
    const auto& kb = DRUMMER_KNOWLEDGE_BASE;
    // Each knowledge base starts with a newline before its top-level heading.
    EXPECT_TRUE (kb.startsWith ("\n## LOGIC PRO DRUMMER KNOWLEDGE BASE\n"));

    const auto acoustic = tableAfter (kb, "### ACOUSTIC DRUMMERS (15 characters)");
    EXPECT_EQ (acoustic.columns, juce::StringArray ({ "Character", "Genre", "Playing Style" }));
    // The genre column is compared in full, so adding, dropping or reordering a drummer row fails
    // here.
    EXPECT_EQ (column (acoustic, 1),
               juce::StringArray ({ "Rock", "Alternative", "Rock", "Roots", "Rock", "Pop", "Songwriter", "Songwriter",
                                    "R&B", "Neo Soul", "Jazz", "Jazz", "Blues", "Latin", "Latin" }));
    expectWellFormedRows (acoustic, "acoustic");

    const auto electronic = tableAfter (kb, "### ELECTRONIC DRUMMERS (10+ characters)");
    EXPECT_EQ (electronic.columns, juce::StringArray ({ "Character", "Genre", "Sound Style" }));
    EXPECT_EQ (column (electronic, 1),
               juce::StringArray ({ "EDM", "House", "Electronic", "Dubstep", "Hip Hop", "Trap", "Hip Hop", "Electronic",
                                    "Downtempo" }));
    expectWellFormedRows (electronic, "electronic");

    const auto percussion = tableAfter (kb, "### PERCUSSION (Session Player)");
    EXPECT_EQ (percussion.columns, juce::StringArray ({ "Character", "Type", "Instruments" }));
    EXPECT_EQ (column (percussion, 1), juce::StringArray ({ "Latin Percussion", "World Percussion" }));
    expectWellFormedRows (percussion, "percussion");

    // The kits heading must be followed directly by the producer-kits label.
    EXPECT_TRUE (kb.contains ("### DRUM KITS (30+ kits)\n**Producer Kits** (multi-mic'd, fully mixable):\n"));
    const auto producerKits = bulletsAfter (kb, "**Producer Kits** (multi-mic'd, fully mixable):");
    const auto electronicKits = bulletsAfter (kb, "**Electronic Kits**:");
    // Producer and electronic kits are counted separately, at 12 and 9 bullets.
    EXPECT_EQ (producerKits.size(), 12);
    EXPECT_EQ (electronicKits.size(), 9);
    // Both lists are joined and split back into lines, and the text of each bullet after its "- "
    // must contain a further " - " separator.
    for (const auto& bullet : juce::StringArray::fromLines (producerKits.joinIntoString ("\n") + "\n"
                                                            + electronicKits.joinIntoString ("\n")))
        EXPECT_TRUE (bullet.fromFirstOccurrenceOf ("- ", false, false).contains (" - ")) << bullet;

    const auto styles = tableAfter (kb, "### STYLE RECOMMENDATIONS");
    EXPECT_EQ (styles.columns, juce::StringArray ({ "Your Style", "Recommended Drummers", "Recommended Kits" }));
    // Style rows are checked by name and by order.
    EXPECT_EQ (firstColumn (styles),
               juce::StringArray ({ "Pop", "Rock", "Alternative/Indie", "EDM/Electronic", "Hip-Hop/Trap", "Jazz",
                                    "R&B/Soul", "Metal", "Acoustic/Folk", "Latin", "Lo-Fi/Chill" }));
    expectWellFormedRows (styles, "styles");
}

TEST (DrummerKnowledgeBase, RecommendsOnlyCharactersItDescribes)
{
    const auto& kb = DRUMMER_KNOWLEDGE_BASE;
    juce::StringArray known;
    // Character names from all three drummer tables form the set that every recommendation may
    // draw from.
    for (const auto* heading : { "### ACOUSTIC DRUMMERS (15 characters)", "### ELECTRONIC DRUMMERS (10+ characters)",
                                 "### PERCUSSION (Session Player)" })
        known.addArray (firstColumn (tableAfter (kb, heading)));

    // The tables hold 26 names with no duplicates; removeDuplicates with false compares
    // case-sensitively, so names differing only in case count as distinct.
    EXPECT_EQ (known.size(), 26);
    auto unique = known;
    unique.removeDuplicates (false);
    EXPECT_EQ (unique.size(), known.size());

    // A recommended-drummers cell may list several names joined by commas or plus signs; each
    // name, once trimmed, must be a known character.
    for (const auto& drummers : column (tableAfter (kb, "### STYLE RECOMMENDATIONS"), 1))
        for (auto name : juce::StringArray::fromTokens (drummers, ",+", {}))
            EXPECT_TRUE (known.contains (name.trim())) << name;

    // The example drummer names used in the prompt's session-player lines must also be described
    // characters.
    for (const auto* example :
         { ai::SessionPlayerExamples::rock, ai::SessionPlayerExamples::trap, ai::SessionPlayerExamples::rnbSoul,
           ai::SessionPlayerExamples::jazz, ai::SessionPlayerExamples::edm })
        EXPECT_TRUE (known.contains (example)) << example;

    // The pairings of the other two bases name drummers from here, with their genre.
    const auto acoustic = tableAfter (kb, "### ACOUSTIC DRUMMERS (15 characters)");
    const auto electronic = tableAfter (kb, "### ELECTRONIC DRUMMERS (10+ characters)");
    // Returns a drummer's genre from the acoustic or electronic table, or an empty string when the
    // name is in neither; the percussion table is not searched.
    auto genreOf = [&] (const juce::String& name)
    {
        for (const auto* table : { &acoustic, &electronic })
            for (const auto& row : table->rows)
                if (row[0] == name)
                    return row[1];
        return juce::String();
    };

    // Each pairing key must read "Name (Genre)" with the genre the drummer tables give that name,
    // so a drummer listed under Rock must appear as "Name (Rock)"; an unknown name gives "Name
    // ()", which the key equals only if written that way.
    for (const auto* base : { &BASS_PLAYER_KNOWLEDGE_BASE, &KEYBOARD_PLAYER_KNOWLEDGE_BASE })
        for (const auto& pairing : firstColumn (tableAfter (*base, "### DRUMMER PAIRING")))
            EXPECT_EQ (pairing,
                       pairing.upToFirstOccurrenceOf (" (", false, false) + " ("
                           + genreOf (pairing.upToFirstOccurrenceOf (" (", false, false)) + ")");
}

TEST (BassPlayerKnowledgeBase, HasItsSectionsTablesAndRows)
{
    const auto& kb = BASS_PLAYER_KNOWLEDGE_BASE;
    EXPECT_TRUE (kb.startsWith ("\n## LOGIC PRO BASS PLAYER KNOWLEDGE BASE\n"));

    const auto types = tableAfter (kb, "### INSTRUMENT TYPES");
    EXPECT_EQ (types.columns, juce::StringArray ({ "Type", "Sound", "Best For" }));
    EXPECT_EQ (firstColumn (types),
               juce::StringArray ({ "Electric Bass (Fingerstyle)", "Electric Bass (Picked)", "Electric Bass (Muted)",
                                    "Electric Bass (Slap)", "Upright Bass" }));
    expectWellFormedRows (types, "types");

    const auto techniques = bulletsAfter (kb, "### PLAYING TECHNIQUES");
    // ASSERT ends the test here on a wrong count, so the indexed loop below never reads past the
    // list.
    ASSERT_EQ (techniques.size(), 6);
    // Technique bullets must appear in this order, each starting with the bold name followed by a
    // colon and a space.
    const char* names[] { "Fingerstyle", "Picked", "Muted", "Slap", "Hammer-ons/Pull-offs", "Slides" };
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE (techniques[i].startsWith (juce::String ("- **") + names[i] + "**: ")) << techniques[i];

    const auto styles = tableAfter (kb, "### STYLE RECOMMENDATIONS");
    EXPECT_EQ (styles.columns, juce::StringArray ({ "Your Style", "Recommended Bass", "Technique", "Tips" }));
    EXPECT_EQ (firstColumn (styles),
               juce::StringArray ({ "Rock", "Pop", "Funk/R&B", "Jazz", "Country/Folk", "Metal", "Hip-Hop/Trap",
                                    "Acoustic/Songwriter", "Latin", "Blues" }));
    expectWellFormedRows (styles, "styles");

    const auto pairing = tableAfter (kb, "### DRUMMER PAIRING");
    EXPECT_EQ (pairing.columns, juce::StringArray ({ "Drummer", "Best Bass Match" }));
    // The bass pairing table has 15 drummer rows; the keyboard one below has 12.
    EXPECT_EQ (pairing.rows.size(), 15u);
    expectWellFormedRows (pairing, "pairing");
}

TEST (KeyboardPlayerKnowledgeBase, HasItsSectionsTablesAndRows)
{
    const auto& kb = KEYBOARD_PLAYER_KNOWLEDGE_BASE;
    EXPECT_TRUE (kb.startsWith ("\n## LOGIC PRO KEYBOARD PLAYER KNOWLEDGE BASE\n"));

    const auto types = tableAfter (kb, "### INSTRUMENT TYPES");
    EXPECT_EQ (types.columns, juce::StringArray ({ "Type", "Sound", "Best For" }));
    EXPECT_EQ (firstColumn (types), juce::StringArray ({ "Piano Player", "Synth Player" }));
    expectWellFormedRows (types, "types");

    const auto controls = bulletsAfter (kb, "### CONTROL PARAMETERS");
    ASSERT_EQ (controls.size(), 6);
    const char* names[] { "Complexity", "Intensity", "Range", "Feel", "Voicing", "Movement" };
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_TRUE (controls[i].startsWith (juce::String ("- **") + names[i] + "**: ")) << controls[i];
        // Every control bullet must contain the given UTF-8 sequence with a space on each side.
        EXPECT_TRUE (controls[i].contains (juce::String::fromUTF8 (" \xe2\x86\x92 "))) << controls[i];
    }

    const auto styles = tableAfter (kb, "### STYLE RECOMMENDATIONS");
    EXPECT_EQ (styles.columns, juce::StringArray ({ "Your Style", "Keyboard Type", "Complexity", "Tips" }));
    EXPECT_EQ (firstColumn (styles),
               juce::StringArray ({ "Pop", "Rock", "Jazz", "R&B/Soul", "Electronic/EDM", "Ballad", "Funk", "Country",
                                    "Lo-Fi/Chill", "Latin" }));
    expectWellFormedRows (styles, "styles");

    const auto pairing = tableAfter (kb, "### DRUMMER PAIRING");
    EXPECT_EQ (pairing.columns, juce::StringArray ({ "Drummer", "Best Keys Match" }));
    EXPECT_EQ (pairing.rows.size(), 12u);
    expectWellFormedRows (pairing, "pairing");
}
} // namespace
