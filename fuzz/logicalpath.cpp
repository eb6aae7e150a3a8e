// Fuzz target: a logical name resolved (with and without mustExist) and opened for reading over
// a small program folder with root folders; a root-folder location must stay inside its root,
// and a memory or pack location must be one the index holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/foundation/tfile.h"
#include "core/foundation/tfileindex.h"
#include "core/foundation/tmemoryfile.h"
#include "core/foundation/tpath.h"

using namespace LF50;
namespace fs = std::filesystem;

namespace {

const char kBlock[] = "memory block";

std::string gRoot;

bool MakeProgramFolder()
{
    char folder[] = "/tmp/fuzz_logicalpath_XXXXXX";
    if (mkdtemp(folder) == nullptr || chdir(folder) != 0)
        return false;
    gRoot = folder;
    std::error_code error;
    for (const char* sub : {"assets/images", "user/saves", "common", "desktop", "docs", "tmp"})
        fs::create_directories(sub, error);
    for (const char* file : {"assets/images/a.png", "assets/x.txt", "user/saves/s.dat", "common/c.txt"}) {
        FILE* out = std::fopen(file, "wb");
        if (out == nullptr)
            return false;
        std::fputs("data", out);
        std::fclose(out);
    }
    SetFileFolders((gRoot + "/user").c_str(), (gRoot + "/common").c_str(), (gRoot + "/desktop").c_str(),
                   (gRoot + "/tmp/").c_str(), (gRoot + "/docs").c_str());
    return true;
}

// A location below a root folder whose normal form leaves that root.
bool Escapes(const TString& location)
{
    const std::string text = location.CStr();
    for (const char* root : {"/user", "/common", "/desktop", "/docs", "/tmp"}) {
        const std::string folder = gRoot + root;
        if (text.compare(0, folder.size(), folder) != 0)
            continue;
        const std::string normal = fs::path(text).lexically_normal().string();
        return normal.compare(0, folder.size(), folder) != 0;
    }
    return false;
}

// A memory or pack location must be one the index gave out: no name may make up its own.
bool KnownLocation(const TString& location)
{
    const char kind = location.CStr()[0];
    if (kind == '&')
        return location == TMemoryFile::Location(kBlock, sizeof kBlock - 1);
    if (kind == '@')
        return location == TString("@0:0,4");
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = MakeProgramFolder();
    if (!ready)
        std::abort();
    // The resolution cache would grow with every input.
    ClearFileIndex();
    RegisterMemoryFile("mem/block.bin", kBlock, sizeof kBlock - 1);
    FileIndexStore("packed.png", "@0:0,4");

    const TString name(reinterpret_cast<const char*>(data), size);
    for (const bool mustExist : {false, true}) {
        const TString location = ResolvePath(name, mustExist);
        if (Escapes(location) || !KnownLocation(location))
            std::abort();
    }
    TFile file;
    if (file.OpenFile(name, kFileRead)) {
        char buffer[64];
        FileDataRead(&file, buffer, sizeof buffer);
    }
    return 0;
}
