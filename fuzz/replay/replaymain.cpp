// The fuzz replay programs' main in the builds with tests: runs the target named first on the
// command line once on every file of the corpus folders (or files) named after it, in name order,
// as libFuzzer replays a corpus, so that CI finds a target that cannot run, or one that a seed
// already breaks. A fault stops it the way it stops libFuzzer: a sanitizer report or an abort; an
// unknown target or no input at all fails too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <string_view>
#include <vector>

#include "fuzz/replay/replaytargets.h"

namespace {

bool CollectInputs(const std::filesystem::path& path, std::vector<std::filesystem::path>& inputs)
{
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
        inputs.push_back(path);
        return true;
    }
    if (!std::filesystem::is_directory(path, error)) {
        std::fprintf(stderr, "[FuzzReplay] %s is neither a file nor a folder\n", path.c_str());
        return false;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(path, error))
        if (entry.is_regular_file(error))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    inputs.insert(inputs.end(), files.begin(), files.end());
    return !error;
}

} // namespace

int main(int argc, char** argv)
{
    const TFuzzReplayTarget* target = nullptr;
    for (size_t i = 0; argc > 1 && i < kFuzzReplayTargetCount; ++i)
        if (std::string_view(argv[1]) == kFuzzReplayTargets[i].name)
            target = &kFuzzReplayTargets[i];
    if (target == nullptr) {
        std::fprintf(stderr, "[FuzzReplay] usage: %s <target> <corpus folder or file>...; targets:", argv[0]);
        for (size_t i = 0; i < kFuzzReplayTargetCount; ++i)
            std::fprintf(stderr, " %s", kFuzzReplayTargets[i].name);
        std::fprintf(stderr, "\n");
        return 1;
    }
    std::vector<std::filesystem::path> inputs;
    for (int i = 2; i < argc; ++i)
        if (!CollectInputs(argv[i], inputs))
            return 1;
    if (inputs.empty()) {
        std::fprintf(stderr, "[FuzzReplay] no input to replay\n");
        return 1;
    }
    // The target sees the command line libFuzzer would give it: the program, then the inputs.
    std::vector<char*> targetArguments{argv[0]};
    targetArguments.insert(targetArguments.end(), argv + 2, argv + argc);
    targetArguments.push_back(nullptr);
    int targetArgc = argc - 1;
    char** targetArgv = targetArguments.data();
    if (target->initialize != nullptr)
        target->initialize(&targetArgc, &targetArgv);
    for (const auto& input : inputs) {
        std::ifstream file(input, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (!file.good() && !file.eof()) {
            std::fprintf(stderr, "[FuzzReplay] cannot read %s\n", input.c_str());
            return 1;
        }
        // A heap copy of the exact size, as libFuzzer gives (never null, even when empty): a read
        // past the input's end is then caught.
        std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), data.get());
        std::printf("%s\n", input.filename().c_str());
        std::fflush(stdout);
        target->testOneInput(data.get(), bytes.size());
    }
    std::printf("[FuzzReplay] %zu input(s) replayed\n", inputs.size());
    return 0;
}
