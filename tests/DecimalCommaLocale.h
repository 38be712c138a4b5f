#pragma once

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <clocale>
#include <cstdlib>
#include <locale>
#include <optional>
#include <string>

namespace testing_support
{
// A test that runs with the global C++ locale (and with it the C locale) set to German,
// whose numbers have a decimal comma and a point between thousands, as a host may set
// it. The locale comes from the system when it is installed there
// (scripts/install-deps.sh generates it); otherwise it is generated into a scratch
// folder with localedef from Debian's "locales" package. The test is skipped when
// neither works.
class DecimalCommaLocale : public ::testing::Test
{
protected:
    static constexpr const char* name = "de_DE.UTF-8";

    void SetUp() override
    {
        auto german = loadLocale();
        if (! german.has_value())
            GTEST_SKIP() << "no " << name << " locale: install Debian's \"locales\" package";

        previousC = std::setlocale (LC_ALL, nullptr);
        previous = std::locale::global (*german);
        active = true;
    }

    void TearDown() override
    {
        if (! active)
            return;

        std::locale::global (previous);
        std::setlocale (LC_ALL, previousC.c_str());
    }

private:
    static bool hasDecimalComma (const std::locale& locale)
    {
        return std::use_facet<std::numpunct<char>> (locale).decimal_point() == ',';
    }

    static std::optional<std::locale> tryLocale()
    {
        try
        {
            std::locale locale (name);
            if (hasDecimalComma (locale))
                return locale;
        }
        catch (const std::runtime_error&)
        {}
        return std::nullopt;
    }

    std::optional<std::locale> loadLocale()
    {
        if (auto installed = tryLocale())
            return installed;

        // glibc looks for locales in LOCPATH, read at every look-up.
        const juce::File definition ("/usr/share/i18n/locales/de_DE");
        const juce::File localedef ("/usr/bin/localedef");
        if (! definition.existsAsFile() || ! localedef.existsAsFile())
            return std::nullopt;

        juce::ChildProcess generate;
        const auto target = scratch.folder.getChildFile (name).getFullPathName();
        if (! generate.start (juce::StringArray { localedef.getFullPathName(), "-i", "de_DE", "-f", "UTF-8", target }))
            return std::nullopt;
        generate.readAllProcessOutput();
        generate.waitForProcessToFinish (60000);

        ::setenv ("LOCPATH", (scratch.folder.getFullPathName() + ":/usr/lib/locale").toRawUTF8(), 1);
        return tryLocale();
    }

    ScratchFolder scratch;
    std::locale previous;
    std::string previousC;
    bool active = false;
};
}
