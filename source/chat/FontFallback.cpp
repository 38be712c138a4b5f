#include "chat/FontFallback.h"

#if JUCE_LINUX || JUCE_BSD
#include <fontconfig/fontconfig.h>

#include <map>
#include <memory>
#include <mutex>
#endif

namespace FontFallback
{
namespace
{
    bool staysWithGivenFont (juce::juce_wchar c)
    {
        return c == '\n' || c == '\r' || c == '\t';
    }
}

#if JUCE_LINUX || JUCE_BSD
namespace
{
    struct CharSetDeleter
    {
        void operator() (FcCharSet* set) const { FcCharSetDestroy (set); }
    };
    using CharSetPtr = std::unique_ptr<FcCharSet, CharSetDeleter>;

    struct PatternDeleter
    {
        void operator() (FcPattern* p) const { FcPatternDestroy (p); }
    };
    struct FontSetDeleter
    {
        void operator() (FcFontSet* s) const { FcFontSetDestroy (s); }
    };
    struct ObjectSetDeleter
    {
        void operator() (FcObjectSet* s) const { FcObjectSetDestroy (s); }
    };

    juce::String fcString (FcPattern* pattern, const char* object)
    {
        FcChar8* value = nullptr;
        if (FcPatternGetString (pattern, object, 0, &value) != FcResultMatch || value == nullptr)
            return {};
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (value));
    }

    // A typeface found for characters the main font lacks: how to make a juce::Font of
    // it, and which characters it has.
    struct Fallback
    {
        juce::String family, style;
        juce::Typeface::Ptr loaded; // set when JUCE's own font list does not hold it
        CharSetPtr characters;

        juce::Font fontAt (float height) const
        {
            if (loaded != nullptr)
                return juce::Font (loaded).withHeight (height);
            return juce::Font (family, style, height);
        }
    };

    class Cache
    {
    public:
        bool mainHas (const juce::Font& font, juce::juce_wchar c)
        {
            const auto* set = charactersOf (font);
            // A typeface fontconfig does not know (one made from memory) is taken at its word.
            return set == nullptr || FcCharSetHasChar (set, (FcChar32) c);
        }

        // The fallback for c, or null when no installed outline typeface has it.
        const Fallback* fallbackFor (const juce::Font& font, juce::juce_wchar c)
        {
            if (const auto found = byCharacter.find (c); found != byCharacter.end())
                return found->second;

            const auto* chosen = search (font, c);
            byCharacter.emplace (c, chosen);
            return chosen;
        }

        static bool has (const Fallback& fallback, juce::juce_wchar c)
        {
            return FcCharSetHasChar (fallback.characters.get(), (FcChar32) c);
        }

        std::mutex lock;

    private:
        static juce::String nameOf (const juce::Font& font, juce::String& style)
        {
            if (auto typeface = font.getTypefacePtr())
            {
                style = typeface->getStyle();
                return typeface->getName();
            }
            style = font.getTypefaceStyle();
            return font.getTypefaceName();
        }

        const FcCharSet* charactersOf (const juce::Font& font)
        {
            juce::String style;
            const auto family = nameOf (font, style);
            const auto key = family + "\n" + style;

            if (const auto found = mainSets.find (key); found != mainSets.end())
                return found->second.get();

            auto set = listCharacters (family, style);
            if (set == nullptr)
                set = listCharacters (family, {});

            return mainSets.emplace (key, std::move (set)).first->second.get();
        }

        static CharSetPtr listCharacters (const juce::String& family, const juce::String& style)
        {
            std::unique_ptr<FcPattern, PatternDeleter> pattern (FcPatternCreate());
            FcPatternAddString (pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*> (family.toRawUTF8()));
            if (style.isNotEmpty())
                FcPatternAddString (pattern.get(), FC_STYLE, reinterpret_cast<const FcChar8*> (style.toRawUTF8()));

            std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects (FcObjectSetBuild (FC_CHARSET, nullptr));
            std::unique_ptr<FcFontSet, FontSetDeleter> fonts (FcFontList (nullptr, pattern.get(), objects.get()));

            if (fonts == nullptr)
                return {};

            for (int i = 0; i < fonts->nfont; ++i)
            {
                FcCharSet* set = nullptr;
                if (FcPatternGetCharSet (fonts->fonts[i], FC_CHARSET, 0, &set) == FcResultMatch && set != nullptr)
                    return CharSetPtr (FcCharSetCopy (set));
            }

            return {};
        }

        const Fallback* search (const juce::Font& font, juce::juce_wchar c)
        {
            juce::String style;
            const auto family = nameOf (font, style);

            // Asked for the main font's family with the character, fontconfig puts the
            // typefaces most like it first, as the desktop's own text does.
            std::unique_ptr<FcPattern, PatternDeleter> pattern (FcPatternCreate());
            FcPatternAddString (pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*> (family.toRawUTF8()));
            CharSetPtr wanted (FcCharSetCreate());
            FcCharSetAddChar (wanted.get(), (FcChar32) c);
            FcPatternAddCharSet (pattern.get(), FC_CHARSET, wanted.get());
            FcConfigSubstitute (nullptr, pattern.get(), FcMatchPattern);
            FcDefaultSubstitute (pattern.get());

            FcResult result = FcResultNoMatch;
            std::unique_ptr<FcFontSet, FontSetDeleter> sorted (
                FcFontSort (nullptr, pattern.get(), FcFalse, nullptr, &result));
            if (sorted == nullptr)
                return nullptr;

            for (int i = 0; i < sorted->nfont; ++i)
            {
                auto* candidate = sorted->fonts[i];

                FcCharSet* set = nullptr;
                if (FcPatternGetCharSet (candidate, FC_CHARSET, 0, &set) != FcResultMatch || set == nullptr
                    || ! FcCharSetHasChar (set, (FcChar32) c))
                    continue;

                // JUCE 7 draws outlines only: a bitmap or colour emoji font would give
                // an empty space or the box again.
                FcBool flag = FcFalse;
                if (FcPatternGetBool (candidate, FC_OUTLINE, 0, &flag) == FcResultMatch && ! flag)
                    continue;
                if (FcPatternGetBool (candidate, FC_COLOR, 0, &flag) == FcResultMatch && flag)
                    continue;

                if (auto* fallback = fallbackOf (candidate, set))
                    return fallback;
            }

            return nullptr;
        }

        const Fallback* fallbackOf (FcPattern* candidate, FcCharSet* set)
        {
            const auto file = fcString (candidate, FC_FILE);
            int index = 0;
            FcPatternGetInteger (candidate, FC_INDEX, 0, &index);
            const auto key = file + "#" + juce::String (index);

            if (const auto found = byFile.find (key); found != byFile.end())
                return found->second.get();

            auto fallback = std::make_unique<Fallback>();
            fallback->family = fcString (candidate, FC_FAMILY);
            fallback->characters.reset (FcCharSetCopy (set));

            const auto styles = juce::Font::findAllTypefaceStyles (fallback->family);
            const auto style = fcString (candidate, FC_STYLE);

            if (! styles.isEmpty())
            {
                fallback->style = styles.contains (style) ? style : styles[0];
            }
            else
            {
                // JUCE reads only .ttf, .otf, .pfb and .pcf files from the font folders;
                // a font collection (.ttc) is read here, its first face being the only
                // one JUCE can make from memory.
                juce::MemoryBlock data;
                if (index != 0 || ! juce::File (file).loadFileAsData (data) || data.isEmpty())
                    return nullptr;

                fallback->loaded = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
                if (fallback->loaded == nullptr || fallback->loaded->getName().isEmpty())
                    return nullptr;
            }

            return byFile.emplace (key, std::move (fallback)).first->second.get();
        }

        std::map<juce::String, CharSetPtr> mainSets;
        std::map<juce::String, std::unique_ptr<Fallback>> byFile;
        std::map<juce::juce_wchar, const Fallback*> byCharacter;
    };

    Cache& cache()
    {
        static Cache instance;
        return instance;
    }
}

std::vector<Run> runsFor (const juce::String& text, const juce::Font& font)
{
    std::vector<Run> runs;
    auto& fonts = cache();
    const std::lock_guard<std::mutex> guard (fonts.lock);

    const Fallback* current = nullptr;
    int index = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++index)
    {
        const auto c = p.getAndAdvance();
        const Fallback* chosen = nullptr;

        if (! staysWithGivenFont (c) && ! fonts.mainHas (font, c))
        {
            // A run stays in the fallback it started in while that has the characters:
            // a line of CJK asks fontconfig once, not once per character.
            chosen = current != nullptr && Cache::has (*current, c) ? current : fonts.fallbackFor (font, c);
        }

        if (! runs.empty() && chosen == current)
        {
            runs.back().range.setEnd (index + 1);
            continue;
        }

        current = chosen;
        runs.push_back ({ { index, index + 1 }, chosen != nullptr ? chosen->fontAt (font.getHeight()) : font });
    }

    return runs;
}

bool fontHasCharacter (const juce::Font& font, juce::juce_wchar character)
{
    auto& fonts = cache();
    const std::lock_guard<std::mutex> guard (fonts.lock);
    return fonts.mainHas (font, character);
}

#else

std::vector<Run> runsFor (const juce::String& text, const juce::Font& font)
{
    if (text.isEmpty())
        return {};
    return { { { 0, text.length() }, font } };
}

bool fontHasCharacter (const juce::Font&, juce::juce_wchar)
{
    return true;
}

#endif

void append (juce::AttributedString& target, const juce::String& text, const juce::Font& font, juce::Colour colour)
{
    for (const auto& run : runsFor (text, font))
        target.append (text.substring (run.range.getStart(), run.range.getEnd()), run.font, colour);
}
}
