// Fuzz target: the spline item's two readers. The first byte chooses: even, the rest is a spline
// file that the item loads from its folder and then evaluates at every anchor's time and past the
// end; odd, the rest is the item's save record, which, once read, must write a record that a
// second item reads whole. A failed record read must leave the item's spline time as it was.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "core/foundation/tfileindex.h"
#include "fuzz/fuzzwindowtree.h"
#include "game/base/tbuffer.h"
#include "game/scene/tgameitemex.h"

using namespace LF50;

namespace {

TGameItemEx* gFuzzMoth = nullptr;
TGameItemEx* gFuzzCopy = nullptr;
std::string gFuzzSplineFile;
std::string gFuzzFolder;

void MakeSplineTree()
{
    char folder[] = "/tmp/splinefuzzXXXXXX";
    if (mkdtemp(folder) == nullptr)
        std::abort();
    gFuzzFolder = folder;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(gFuzzFolder, ignored);
    });
    std::filesystem::create_directories(std::filesystem::path(folder) / "assets" / "splines");
    gFuzzSplineFile = (std::filesystem::path(folder) / "assets" / "splines" / "fuzz.xml").string();
    std::ofstream(gFuzzSplineFile) << "<Spline/>";
    if (chdir(folder) != 0)
        std::abort();
    ScanFolder("assets", "");
    TScreen* screen = MakeFuzzScreen();
    gFuzzMoth = AddFuzzWindow<TGameItemEx>(screen, "moth");
    gFuzzCopy = AddFuzzWindow<TGameItemEx>(screen, "copy");
}

void FuzzSplineFile(const uint8_t* data, size_t size)
{
    {
        std::ofstream out(gFuzzSplineFile, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    gFuzzMoth->SetSpline("");
    gFuzzMoth->SetSpline("fuzz.xml");
    TSplineState state;
    for (const TSplineAnchor& anchor : gFuzzMoth->GetAnchors()) {
        gFuzzMoth->SetSplineTime(anchor.mTime);
        gFuzzMoth->EvaluateSpline(state, anchor.mTime);
        gFuzzMoth->ApplySplinePosition();
    }
    gFuzzMoth->EvaluateSpline(state, gFuzzMoth->GetSplineDuration() + 1.0f);
}

void FuzzRecord(const uint8_t* data, size_t size)
{
    gFuzzMoth->SetSplineTime(0.25f);
    TBuffer input;
    input.Assign(data, static_cast<int32_t>(size));
    if (!gFuzzMoth->Deserialize(input)) {
        if (gFuzzMoth->GetSplineTime() != 0.25f)
            std::abort();
        return;
    }
    TBuffer saved;
    gFuzzMoth->Serialize(saved);
    if (saved.HasError())
        std::abort();
    TBuffer again;
    again.Assign(saved.GetData(), saved.GetSize());
    if (!gFuzzCopy->Deserialize(again) || again.GetBytesLeft() != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool made = (MakeSplineTree(), true);
    (void)made;
    if (size == 0 || size > (1u << 16))
        return 0;
    if ((data[0] & 1) == 0)
        FuzzSplineFile(data + 1, size - 1);
    else
        FuzzRecord(data + 1, size - 1);
    return 0;
}
