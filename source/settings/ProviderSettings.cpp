/*
 * Maps a provider to its service record and compares all three records field by field.
 */
#include "settings/ProviderSettings.h"

ProviderService& ProviderServices::operator[] (AIProvider provider)
{
    switch (provider)
    {
        case AIProvider::Anthropic: return anthropic;
        case AIProvider::Google: return google;
        // Any value outside the three named ones falls through to openAI.
        case AIProvider::OpenAI: break;
    }
    return openAI;
}

const ProviderService& ProviderServices::operator[] (AIProvider provider) const
{
    // The cast only reuses the switch; nothing is written through it.
    return const_cast<ProviderServices&> (*this)[provider];
}

bool ProviderServices::operator== (const ProviderServices& other) const
{
    return openAI == other.openAI && anthropic == other.anthropic && google == other.google;
}
