// Fuzz target: the scene loads over a small fixture tree (a root with windows A, its child C, B
// and a scene window). The first byte chooses the record, the rest is read as it.
// - 0 and 1: a window-tree block (1: with the root's visible byte). A refused block leaves every
//   window as it was; a taken one is written again and that block loads too. The tree is set back
//   after each input, so inputs do not pile up.
// - 2: a scenes-common block over the tree.
// - 3: a string-to-boolean map; a taken one writes bytes that read back the same map.
// With WISP_FUZZ_FLAVOUR=saver the blocks are the screen saver's (its own window records, and for
// 2 a scene's part of its common blob), seeded from corpus/scenetreeload-saver/.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "ScreenSaver/saverprogress.h"
#include "ScreenSaver/saverwindowtree.h"
#include "fuzz/fuzzflavour.h"
#include "fuzz/fuzzwindowtree.h"
#include "game/base/tbuffer.h"
#include "game/core/windowtreesave.h"
#include "game/scene/timagewindow.h"

using namespace LF50;

namespace {

struct TTreeFixture {
    TWindow* mRoot = nullptr;
    std::vector<TWindow*> mWindows;
};

TTreeFixture& FuzzTree()
{
    static TTreeFixture tree = [] {
        TTreeFixture made;
        made.mRoot = AddFuzzWindow(MakeFuzzScreen(), "Root");
        TWindow* a = AddFuzzWindow(made.mRoot, "A", 10, 10);
        TWindow* c = AddFuzzWindow(a, "C", 1, 1);
        TWindow* b = AddFuzzWindow(made.mRoot, "B", 20, 20);
        TWindow* hall = AddFuzzWindow<TImageWindow>(made.mRoot, "Hall");
        made.mWindows = {made.mRoot, a, c, b, hall};
        return made;
    }();
    return tree;
}

struct TWindowShot {
    std::string mName;
    int32_t mLeft;
    int32_t mTop;
    bool mVisible;
};

std::vector<TWindowShot> Shoot(const TTreeFixture& tree)
{
    std::vector<TWindowShot> shots;
    for (TWindow* window : tree.mWindows)
        shots.push_back({window->GetName().CStr(), window->GetRect().left, window->GetRect().top,
                         window->HasFlags(TWindow::kFlagVisible)});
    return shots;
}

bool SameShots(const std::vector<TWindowShot>& a, const std::vector<TWindowShot>& b)
{
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].mName != b[i].mName || a[i].mLeft != b[i].mLeft || a[i].mTop != b[i].mTop ||
            a[i].mVisible != b[i].mVisible)
            return false;
    }
    return true;
}

void SetBack(const TTreeFixture& tree, const std::vector<TWindowShot>& shots)
{
    for (size_t i = 0; i < shots.size(); ++i) {
        tree.mWindows[i]->SetName(shots[i].mName.c_str());
        tree.mWindows[i]->SetPosition(shots[i].mLeft, shots[i].mTop);
        tree.mWindows[i]->ModifyFlags(TWindow::kFlagVisible, shots[i].mVisible);
    }
}

bool gTreeLoadRunsSaver = false;

bool ReadTree(TBuffer& buffer, TWindow* root, bool rootVisible)
{
    return gTreeLoadRunsSaver ? Saver::DeserializeWindowTree(buffer, nullptr, root, rootVisible)
                     : DeserializeWindowTree(buffer, nullptr, root, rootVisible);
}

void WriteTree(TBuffer& buffer, TWindow* root, bool rootVisible)
{
    if (gTreeLoadRunsSaver)
        Saver::SerializeWindowTree(buffer, root, rootVisible);
    else
        SerializeWindowTree(buffer, root, rootVisible);
}

void FuzzTreeBlock(const uint8_t* data, size_t size, bool rootVisible)
{
    TTreeFixture& tree = FuzzTree();
    const std::vector<TWindowShot> before = Shoot(tree);
    TBuffer input;
    input.Assign(data, static_cast<int32_t>(size));
    TSaveBufferScope reading(input);
    const bool taken = ReadTree(input, tree.mRoot, rootVisible);
    if (!taken) {
        if (!SameShots(before, Shoot(tree)))
            std::abort();
        return;
    }
    TBuffer saved;
    reading.Switch(saved);
    WriteTree(saved, tree.mRoot, rootVisible);
    TBuffer again;
    again.Assign(saved.GetData(), saved.GetPosition());
    reading.Switch(again);
    const bool takenAgain = ReadTree(again, tree.mRoot, rootVisible);
    if (!takenAgain)
        std::abort();
    SetBack(tree, before);
}

void FuzzScenesCommon(const uint8_t* data, size_t size)
{
    TBuffer input;
    input.Assign(data, static_cast<int32_t>(size));
    if (!gTreeLoadRunsSaver) {
        LoadScenesCommon(input, FuzzTree().mRoot);
        return;
    }
    // The saver's part of one scene; a taken one is written again and reads back the same bytes.
    TWindow* hall = FuzzTree().mWindows.back();
    if (!Saver::LoadSceneCommonData(input, hall))
        return;
    TBuffer written;
    Saver::SaveSceneCommonData(written, hall);
    TBuffer back;
    back.Assign(written.GetData(), written.GetPosition());
    if (!Saver::LoadSceneCommonData(back, hall) || back.GetBytesLeft() != 0)
        std::abort();
}

void FuzzMap(const uint8_t* data, size_t size)
{
    TBuffer input;
    input.Assign(data, static_cast<int32_t>(size));
    std::map<TString, bool, TStringOrder> map;
    if (!ReadStringBoolMap(map, input)) {
        if (!map.empty())
            std::abort();
        return;
    }
    TBuffer written;
    WriteStringBoolMap(written, map);
    TBuffer back;
    back.Assign(written.GetData(), written.GetPosition());
    std::map<TString, bool, TStringOrder> again;
    if (!ReadStringBoolMap(again, back) || again != map)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    InstallFuzzFlavour();
    gTreeLoadRunsSaver = FuzzRunsSaver();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1 << 16)
        return 0;
    switch (data[0] % 4) {
    case 0:
        FuzzTreeBlock(data + 1, size - 1, false);
        break;
    case 1:
        FuzzTreeBlock(data + 1, size - 1, true);
        break;
    case 2:
        FuzzScenesCommon(data + 1, size - 1);
        break;
    default:
        FuzzMap(data + 1, size - 1);
        break;
    }
    return 0;
}
