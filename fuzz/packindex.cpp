// Fuzz target: a pack file's bytes, read as the only pack of a program folder, then every name
// it put into the file index opened and read to the end.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "core/foundation/tfile.h"
#include "core/foundation/tfileindex.h"
#include "core/foundation/tpackfile.h"

using namespace LF50;

namespace {

// A program folder of its own, made the current folder once.
bool EnterScratchFolder()
{
    char folder[] = "/tmp/fuzz_packindex_XXXXXX";
    return mkdtemp(folder) != nullptr && chdir(folder) == 0 && mkdir("assets", 0700) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = EnterScratchFolder();
    if (!ready)
        std::abort();
    FILE* pack = std::fopen("assets/fuzz.cvp", "wb");
    if (pack == nullptr)
        std::abort();
    std::fwrite(data, 1, size, pack);
    std::fclose(pack);

    ClearFileIndex();
    LoadPackIndex("::assets/fuzz.cvp");
    TString name;
    char buffer[512];
    while (FileIndexNext("", name, true)) {
        TFile entry;
        if (!entry.OpenFile(name, kFileRead))
            continue;
        while (FileDataRead(&entry, buffer, sizeof buffer) > 0) {
        }
    }
    return 0;
}
