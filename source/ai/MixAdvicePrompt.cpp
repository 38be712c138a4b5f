#include "ai/MixAdvicePrompt.h"

#include "ai/KnowledgeBases.h"
#include "analysis/NumberText.h"

namespace ai
{
const std::array<TargetStyle, 11> targetStyleTable { {
    { 1, "General / Balanced",
      "Balanced mix with good dynamics. RMS: -16 to -12 dB, Crest: 10-14 dB, even frequency balance." },
    { 2, "Pop (Radio-Ready)",
      "Radio-ready, polished, loud but not crushed. RMS: -10 to -8 dB, Crest: 6-10 dB, bright but not harsh (centroid 2-3kHz), wide stereo (0.4-0.6)." },
    { 3, "Rock (Punchy)",
      "Punchy, energetic, guitar-forward. RMS: -12 to -10 dB, Crest: 8-12 dB, mid-focused (centroid 1.5-2.5kHz), strong low-mids." },
    { 4, "EDM / Electronic",
      "Loud, heavy bass, crisp highs, wide. RMS: -8 to -6 dB, Crest: 4-8 dB, sub-bass dominant, bright highs, very wide stereo (0.5-0.7)." },
    { 5, "Hip-Hop / Trap",
      "Heavy 808s, crisp snares, clear vocals. RMS: -10 to -8 dB, Crest: 6-10 dB, sub-bass heavy, scooped mids, bright highs." },
    { 6, "Jazz (Natural)",
      "Natural, dynamic, warm, acoustic feel. RMS: -20 to -14 dB, Crest: 14-20 dB, warm (centroid 800-1500Hz), moderate stereo (0.3-0.5)." },
    { 7, "Classical (Dynamic)",
      "Extremely dynamic, transparent, natural. RMS: -24 to -16 dB, Crest: 18-25 dB, neutral frequency balance, natural stereo imaging." },
    { 8, "Metal (Aggressive)",
      "Aggressive, compressed, scooped mids, crushing. RMS: -10 to -8 dB, Crest: 6-10 dB, boosted lows and highs, scooped 400-800Hz." },
    { 9, "Acoustic / Folk",
      "Natural, warm, intimate, dynamic. RMS: -18 to -12 dB, Crest: 12-18 dB, warm (centroid 1-2kHz), moderate width (0.3-0.5)." },
    { 10, "R&B / Soul",
      "Warm, smooth, punchy but not harsh. RMS: -12 to -10 dB, Crest: 8-12 dB, warm mids, smooth highs, wide and deep." },
    { 11, "Lo-Fi / Chill",
      "Warm, muffled highs, vinyl character. RMS: -14 to -10 dB, Crest: 8-14 dB, rolled-off highs (centroid 800-1500Hz), narrow-moderate width." },
} };

namespace
{
    const char* const mixAdviceFormatPrompt =
        "You are an expert mix engineer. Analyze the track and respond in this EXACT format:\n"
        "\n"
        "HEALTH: [1-10 score based on overall mix quality for the target style]\n"
        "REC1: [specific action with frequencies/dB values, max 50 chars]\n"
        "WHY1: [one sentence reason, max 60 chars]\n"
        "REC2: [specific action with frequencies/dB values, max 50 chars]\n"
        "WHY2: [one sentence reason, max 60 chars]\n"
        "REC3: [specific action with frequencies/dB values, max 50 chars]\n"
        "WHY3: [one sentence reason, max 60 chars]\n"
        "DYNAMICS: [1-5 rating for dynamic range quality]\n"
        "STEREO: [1-5 rating for stereo image quality]\n"
        "LOWEND: [1-5 rating for low frequency balance]\n"
        "HIGHS: [1-5 rating for high frequency quality]\n"
        "DETAIL: [Full analysis paragraph for follow-up questions. Be specific about what you hear and what to fix. Reference the target style.]\n"
        "\n"
        "## TRACK CONTEXT\n"
        "- Target Style: ";

    constexpr int presetNamesListed = 100;

    const char* const noteNames[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    juce::String oneDecimal (double value)
    {
        return analysis::formatFixed (value, 1);
    }
    juce::String generalFormat (double value)
    {
        return analysis::formatGeneral (value);
    }

    juce::String installedInstrumentsBlock (const InstrumentsForPrompt& instruments)
    {
        juce::String lines;
        for (const auto& [name, count] : instruments.listed)
            lines << "- " << name << " (" << count << " presets)\n";

        if (lines.isEmpty())
            return {};

        return "\n\n## AVAILABLE SYNTH INSTRUMENTS\nThe user has these synth instruments installed on their system:\n"
            + lines + "\n"
            + "When recommending synth sounds or pads:\n"
              "- Suggest a specific INSTRUMENT from this list that fits the style\n"
              "- Tell user to select it in the dropdown, then you can recommend specific presets\n"
              "- Example: \"For lush pads, try **Alchemy** - select it in the dropdown and ask me for preset recommendations\"";
    }

    juce::String selectedInstrumentBlock (const InstrumentsForPrompt& instruments)
    {
        const auto& selectedInstrument = instruments.selected;
        if (selectedInstrument.isEmpty())
            return {};

        const auto matching = (int) instruments.selectedPresetNames.size();
        juce::String presetList;
        for (int i = 0; i < juce::jmin (matching, presetNamesListed); ++i)
            presetList << instruments.selectedPresetNames[(size_t) i] << ", ";

        if (matching > presetNamesListed)
            presetList << "... and " << (matching - presetNamesListed) << " more";

        return "\n\n## SELECTED INSTRUMENT\nUser is working with: " + selectedInstrument + "\nAvailable presets ("
            + juce::String (matching) + "): " + presetList
            + "\n\nWhen user asks about synths, presets, or sounds - recommend SPECIFIC PRESETS from the list above."
              "\nDo NOT recommend other synths - only recommend presets from "
            + selectedInstrument + ".";
    }

    juce::String keyText (int keyRoot, bool isMinor)
    {
        if (keyRoot < 0 || keyRoot > 11)
            return "unknown";
        return juce::String (noteNames[keyRoot]) + (isMinor ? " minor" : " major");
    }

    juce::String tempoText (float bpm)
    {
        if (bpm > 0.0f)
            return juce::String ((int) bpm) + " BPM";
        return "unknown";
    }

    juce::String importedAudioBlock (const ImportedAudioSummary& audio)
    {
        juce::String block;
        block << "\n\n## IMPORTED AUDIO FILE\nThe user has imported an audio file for analysis:\n- File: "
              << audio.fileName << "\n- Duration: " << oneDecimal (audio.durationSeconds) << " seconds"
              << "\n- RMS Level: " << oneDecimal (audio.rmsDb) << " dB"
              << "\n- Peak Level: " << oneDecimal (audio.peakDb) << " dB"
              << "\n- Crest Factor: " << oneDecimal ((double) audio.peakDb - (double) audio.rmsDb) << " dB"
              << "\n- Spectral Centroid: " << juce::String ((int) audio.centroidHz) << " Hz"
              << "\n- Stereo Width: " << generalFormat (audio.width * 100.0f) << "%"
              << "\n- Low Band (20-200Hz): " << oneDecimal (audio.lowDb) << " dB"
              << "\n- Mid Band (200-2kHz): " << oneDecimal (audio.midDb) << " dB"
              << "\n- High Band (2k-20kHz): " << oneDecimal (audio.highDb) << " dB"
              << "\n- Detected Key: " << keyText (audio.keyRoot, audio.isMinor)
              << "\n- Detected Tempo: " << tempoText (audio.bpm)
              << "\n\nWhen user asks questions, refer to this imported audio file's analysis data.";
        return block;
    }

    juce::String knowledgeBlock()
    {
        return "\n\n## LOGIC PRO SESSION PLAYERS KNOWLEDGE\n"
               "Use these knowledge bases when user asks about drums, bass, keyboards, or rhythm sections:\n\n"
            + DRUMMER_KNOWLEDGE_BASE + "\n\n" + BASS_PLAYER_KNOWLEDGE_BASE + "\n\n" + KEYBOARD_PLAYER_KNOWLEDGE_BASE;
    }

    juce::String sessionPlayerBlock()
    {
        using Examples = SessionPlayerExamples;

        juce::StringArray lines {
            juce::String ("- Match drummer CHARACTER to the user's style (e.g., \"") + Examples::rock
                + " for rock\", \"" + Examples::trap + " for trap\")",
            "- Suggest matching BASS PLAYER type and technique",
            "- Recommend KEYBOARD PLAYER type and complexity level",
            "- For full rhythm section, recommend all three that work together",
            "",
            "Example combinations:",
            juce::String ("- Rock: ") + Examples::rock
                + " (drums) + Electric Picked (bass) + Piano driving rhythm (keys)",
            juce::String ("- R&B/Soul: ") + Examples::rnbSoul
                + " (drums) + Electric Fingerstyle/Slap (bass) + Piano gospel voicings (keys)",
            juce::String ("- Jazz: ") + Examples::jazz
                + " (drums) + Upright Walking (bass) + Piano complex voicings (keys)",
            juce::String ("- EDM: ") + Examples::edm + " (drums) + Electric root notes (bass) + Synth pads (keys)",
            juce::String ("- Hip-Hop: ") + Examples::trap + " (drums) + Muted/Sub bass + Synth atmospheric (keys)",
        };

        return "\n\n## SESSION PLAYER RECOMMENDATIONS\nWhen recommending instruments:\n" + lines.joinIntoString ("\n");
    }

    juce::String rulesBlock()
    {
        return "\n\n## RULES\n"
               "- Be SPECIFIC: \"Cut 2-3dB at 400Hz\" not \"reduce muddiness\"\n"
               "- Ratings: 5=excellent, 4=good, 3=fair, 2=needs work, 1=problematic\n"
               "- Health score: 8-10=excellent, 6-7=good, 4-5=fair, 1-3=needs work\n"
               "- Always provide 3 actionable recommendations\n"
               "- Keep REC lines concise, put details in DETAIL section";
    }
}

juce::String styleDescriptionFor (int styleId)
{
    for (const auto& style : targetStyleTable)
        if (style.id == styleId)
            return style.description;

    return "Balanced mix with good dynamics.";
}

juce::String buildMixAdviceSystemPrompt (const juce::String& featureText, const juce::String& styleName, int styleId,
                                         const InstrumentsForPrompt& instruments,
                                         const std::optional<ImportedAudioSummary>& importedAudio)
{
    juce::String prompt;
    prompt << mixAdviceFormatPrompt << styleName << "\n- Style Characteristics: " << styleDescriptionFor (styleId)
           << "\n- Live Metrics: " << featureText << installedInstrumentsBlock (instruments)
           << selectedInstrumentBlock (instruments);

    if (importedAudio.has_value())
        prompt << importedAudioBlock (*importedAudio);

    prompt << knowledgeBlock() << sessionPlayerBlock() << rulesBlock();
    return prompt;
}

juce::String mixAdviceUserText (const juce::String& message, const juce::String& styleName)
{
    if (message.isNotEmpty())
        return message;

    return "Analyze my mix for " + styleName + " style.";
}
} // namespace ai
