// Fuzz target: the spline readers. The first byte chooses: even, the rest is a spline file that
// the item loads from its folder and then evaluates at every point's time and past the end, and
// that the editor's reader loads too: its recomputed timing must be finite, the nearest point
// found, and the spline written to the desktop must read back the same; odd, the rest is the
// item's save record, which, once read, must write a record that a second item reads whole. A
// failed record read must leave the item's spline time as it was. Under WISP_FUZZ_FLAVOUR=saver
// the items are the screen saver's, reading the saver's record.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/foundation/tfileindex.h"
#include "core/foundation/tpath.h"
#include "ScreenSaver/savergameitemex.h"
#include "fuzz/fuzzflavour.h"
#include "fuzz/fuzzwindowtree.h"
#include "game/base/tbuffer.h"
#include "game/scene/splinefile.h"
#include "game/scene/tgameitemex.h"

using namespace LF50;

namespace {

TGameItemEx* gFuzzMoth = nullptr;
TGameItemEx* gFuzzCopy = nullptr;
// The spline file of the current input, in memory under the name the items look for: the
// program never changes its folder, so the corpus folders named relative to it stay readable.
std::string gFuzzSplineText;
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
    const std::string desktop = (std::filesystem::path(folder) / "desktop").string();
    std::filesystem::create_directories(desktop);
    SetFileFolders(desktop.c_str(), desktop.c_str(), desktop.c_str(), (desktop + "/").c_str(), desktop.c_str());
    TScreen* screen = MakeFuzzScreen();
    if (FuzzRunsSaver()) {
        gFuzzMoth = AddFuzzWindow<Saver::TGameItemEx>(screen, "moth");
        gFuzzCopy = AddFuzzWindow<Saver::TGameItemEx>(screen, "copy");
    } else {
        gFuzzMoth = AddFuzzWindow<TGameItemEx>(screen, "moth");
        gFuzzCopy = AddFuzzWindow<TGameItemEx>(screen, "copy");
    }
}

bool SameSplineNumber(float a, float b)
{
    // Written with six decimals.
    return std::fabs(a - b) <= 1e-6f + 1e-6f * std::fabs(a);
}

void FuzzEditorReader()
{
    SplinePath path;
    if (!LoadSplineFile(path, "fuzz.xml", SplineSource::kAssets))
        return;
    RecomputeSplineTiming(path, 0.001f);
    if (!std::isfinite(path.mMaxTime) || path.mMaxTime < 0.0f || !std::isfinite(path.mLength))
        std::abort();
    SplineBasePoint candidate;
    int32_t segment = -1;
    const bool found = FindNearestSplinePoint(path.mBasePoints, LF50::TVec2(100.0f, 100.0f), 0.01f, candidate, segment);
    if (found != (path.mBasePoints.size() >= 2) || (found && (segment < 0 || segment + 1 >= static_cast<int32_t>(path.mBasePoints.size()))))
        std::abort();
    if (!SaveSplineFile(path, "fuzzout.xml"))
        std::abort();
    SplinePath again;
    if (!LoadSplineFile(again, "fuzzout.xml", SplineSource::kDesktop))
        std::abort();
    if (again.mBasePoints.size() != path.mBasePoints.size() || again.mAnchorX != path.mAnchorX ||
        again.mAnchorY != path.mAnchorY || !SameSplineNumber(path.mMaxTime, again.mMaxTime))
        std::abort();
    for (size_t i = 0; i < path.mBasePoints.size(); ++i) {
        const SplineBasePoint& a = path.mBasePoints[i];
        const SplineBasePoint& b = again.mBasePoints[i];
        if (a.mX != b.mX || a.mY != b.mY || a.mVx1 != b.mVx1 || a.mVy2 != b.mVy2 || a.mNextFrame != b.mNextFrame ||
            !SameSplineNumber(a.mAcceleration, b.mAcceleration) || !SameSplineNumber(a.mTime, b.mTime))
            std::abort();
    }
}

void FuzzSplineFile(const uint8_t* data, size_t size)
{
    // An empty input leaves no file of that name, as an empty file is no spline either.
    gFuzzSplineText.assign(reinterpret_cast<const char*>(data), size);
    RegisterMemoryFile(TString(TGameItemEx::kSplineFolder) + "fuzz.xml", gFuzzSplineText.data(), size);
    gFuzzMoth->SetSpline("");
    gFuzzMoth->SetSpline("fuzz.xml");
    TSplineState state;
    for (const SplineBasePoint& anchor : gFuzzMoth->GetAnchors()) {
        gFuzzMoth->SetSplineTime(anchor.mTime);
        gFuzzMoth->EvaluateSpline(state, anchor.mTime);
        gFuzzMoth->ApplySplinePosition();
    }
    gFuzzMoth->EvaluateSpline(state, gFuzzMoth->GetSplineDuration() + 1.0f);
    FuzzEditorReader();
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

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    InstallFuzzFlavour();
    return 0;
}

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
