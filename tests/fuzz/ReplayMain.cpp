// The normal build's stand-in for libFuzzer's main: feeds every file under the folders
// (or the files) named on the command line to the fuzz target, once each, in name
// order, so a plain test run replays the seed corpora and every crash kept there.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

int main (int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;

    for (int i = 1; i < argc; ++i)
    {
        const fs::path named (argv[i]);

        if (fs::is_directory (named))
        {
            for (const auto& entry : fs::recursive_directory_iterator (named))
                if (entry.is_regular_file())
                    inputs.push_back (entry.path());
        }
        else if (fs::is_regular_file (named))
        {
            inputs.push_back (named);
        }
        else
        {
            std::fprintf (stderr, "No such file or folder: %s\n", argv[i]);
            return 2;
        }
    }

    if (inputs.empty())
    {
        std::fprintf (stderr, "Nothing to replay\n");
        return 2;
    }

    std::sort (inputs.begin(), inputs.end());

    for (const auto& path : inputs)
    {
        std::ifstream file (path, std::ios::binary);
        const std::vector<char> bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());

        // An empty vector's data() may be null; libFuzzer always passes a valid pointer.
        static const uint8_t nothing = 0;
        LLVMFuzzerTestOneInput (bytes.empty() ? &nothing : reinterpret_cast<const uint8_t*> (bytes.data()),
                                bytes.size());
    }

    std::printf ("Replayed %zu inputs\n", inputs.size());
    return 0;
}
