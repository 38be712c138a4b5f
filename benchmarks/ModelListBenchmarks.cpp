// Reading a model list from a server that offers a great many models (or pretends to):
// the reply is parsed on a worker, but the key dialog waits for it.
// Run: build-bench/benchmarks/QuorvaneBenchmarks --benchmark_filter=ModelList

#include "ai/ModelList.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
juce::String listReply (int count)
{
    // Built as a std::string: appending to a juce::String grows it by the piece, which
    // for a reply this long takes minutes.
    std::string reply = "{\"object\":\"list\",\"data\":[";
    for (int i = 0; i < count; ++i)
        reply += (i == 0 ? "" : ",") + std::string ("{\"id\":\"local-model-") + std::to_string (i)
            + "\",\"object\":\"model\",\"owned_by\":\"user\"}";
    return juce::String::fromUTF8 ((reply + "]}").c_str());
}

// The reply read and tidied as the list is offered.
void BM_ModelList_Parse (benchmark::State& state)
{
    const auto reply = listReply ((int) state.range (0));

    for (auto _ : state)
        benchmark::DoNotOptimize (ai::parseModelList (reply, AIProvider::OpenAI));
}
BENCHMARK (BM_ModelList_Parse)->Arg (1000)->Arg (40000)->Unit (benchmark::kMillisecond);

// The tidying alone, against the way it was done before (JUCE's removeDuplicates
// compares every id with every other), for the same ids.
juce::StringArray ids (int count)
{
    juce::StringArray result;
    for (int i = 0; i < count; ++i)
        result.add ("local-model-" + juce::String (i));
    return result;
}

void BM_ModelList_Tidy (benchmark::State& state)
{
    const auto all = ids ((int) state.range (0));

    for (auto _ : state)
        benchmark::DoNotOptimize (ai::tidyModelList (all));
}
BENCHMARK (BM_ModelList_Tidy)->Arg (10000)->Arg (40000)->Unit (benchmark::kMillisecond);

void BM_ModelList_TidyPairwise (benchmark::State& state)
{
    const auto all = ids ((int) state.range (0));

    for (auto _ : state)
    {
        auto models = all;
        models.trim();
        models.removeEmptyStrings();
        models.removeDuplicates (false);
        models.sortNatural();
        benchmark::DoNotOptimize (models);
    }
}
BENCHMARK (BM_ModelList_TidyPairwise)->Arg (10000)->Arg (40000)->Unit (benchmark::kMillisecond)->Iterations (1);
}
