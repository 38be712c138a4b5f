// An answer read as a mix analysis card: any text a provider sends.
#include "FuzzSupport.h"

#include "chat/MixReport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto answer = fuzz::replyText (data, size);
    const auto report = MixReport::parse (answer);

    if (! report)
        return 0;

    // The card never shows a figure off its scale, nor an empty part.
    fuzz::require (report->health >= 1.0f && report->health <= MixReport::healthScale, "the score lies on its scale");
    for (auto rating : report->ratings)
        fuzz::require (rating >= 1.0f && rating <= MixReport::ratingScale, "a rating lies on its scale");
    for (const auto& recommendation : report->recommendations)
        fuzz::require (recommendation.action.isNotEmpty() && recommendation.reason.isNotEmpty(),
                       "a recommendation has its action and reason");
    fuzz::require (report->detail.isNotEmpty(), "the detail is there");

    // The flag that marks an answer as an analysis holds for every card.
    fuzz::require (answer.contains ("HEALTH") && answer.contains ("REC1"),
                   "a card's answer names its score and first recommendation");
    return 0;
}
