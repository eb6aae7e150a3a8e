// The screenshot row and the guide page reader against what they are built on, in the same run.
// The screenshot of a game window with a picture item under it, saved as JPEG on the desktop,
// against the same modal stack drawn into a render target and saved by the texture directly;
// the chapter's guide read into the page's two tables, against TinyXML parsing the same file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <tinyxml.h>
#include <vector>

#include <lua.hpp>

#include "bench/headlessrenderer.h"
#include "core/foundation/tassetmanager.h"
#include "core/foundation/tfileindex.h"
#include "core/foundation/tpath.h"
#include "core/foundation/ttasklist.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"
#include "game/app/gamemain.h"
#include "game/rows/guidebook.h"
#include "game/core/tgame.h"
#include "game/rows/utilityrows.h"
#include "game/scene/tgameitem.h"
#include "game/base/draw2d.h"
#include "tests/support/filesupport.h"
#include "tests/support/imagesupport.h"

using namespace LF50;

namespace {

// Reaches the direct save only. TakeGameScreenshot is called without a quality, so a change here
// alters one side of the comparison.
constexpr float kQuality = 0.9f;

// Reads in binary so that the copy in the temporary tree has the same bytes as the source asset.
// If the file cannot be opened, the result is an empty string.
std::string SourceGuide()
{
    std::ifstream file(WISP_SOURCE_DIR "/assets/guide.xml", std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// A game window holding a 600 x 400 gradient picture, with a temporary desktop.
class TShotWorld {
public:
    TShotWorld()
    {
        WispBench::StartHeadlessRenderer(1024, 768);
        std::vector<uint32_t> argb(600 * 400);
        // Red grows with the column and green with the row. Pixel 120300 is column 300 of row 200,
        // which gives 127 for both and the word 0xFF7F7F40. Both channels stop at 254, so neither
        // spills into its neighbour when shifted.
        for (size_t i = 0; i < argb.size(); ++i)
            argb[i] = 0xFF000000u | static_cast<uint32_t>((i % 600) * 255 / 600) << 16 |
                      static_cast<uint32_t>((i / 600) * 255 / 400) << 8 | 0x40u;
        mTree.Write("assets/images/scene.png", WispTest::EncodeArgbPng(600, 400, argb));
        mTree.Write("assets/guide.xml", SourceGuide());
        std::filesystem::create_directories(mTree.Path("desktop"));
        // The folder names given to ScanFolder below are relative, so the temporary tree must
        // already be filled and be the current folder by then.
        mHere = std::make_unique<WispTest::TCurrentFolder>(mTree.Root());
        WispTest::ResetFileLayer();
        ScanFolder("assets", "");
        SetFileFolders(mTree.Path("user").c_str(), "", mTree.Path("desktop").c_str(), "", "");
        SetPlatformStateExists(true);
        InitDraw2D();
        // Loaded here before the loader thread starts: a texture the loader has queued must not
        // be processed by a second thread at the same time.
        mImage = TTexture::Get("images/scene.png");
        if (mImage != nullptr && mImage->Process())
            mImage->SetLoadState(kAssetLoaded);
        // Called for its effect, with the result dropped. It has to stay below the Process call
        // above, for the reason given there.
        mAssets.GetLoader();
        mManager = std::make_unique<TWindowManager>();
        TWindowManagerLinks links;
        links.mTaskList = &mTasks;
        mManager->SetLinks(links);
        auto* screen = new TScreen();
        mManager->SetScreen(screen);
        screen->SetSize(1024, 768);
        mScript = new TWindowScript();
        mManager->SetScript(mScript);
        mManager->RegisterWindowType("GameWindow", &TGame::Create);
        mManager->RegisterWindowType("GameItem", &TGameItem::Create);
        // The result of the chunk is not read here. What GetGame returns next decides whether the
        // world counts as made.
        luaL_dostring(mScript->GetOwnLuaState(),
                      "function BeginGame() end MakeDialog { GameWindow { name = 'board', x = 0, y = 0, w = 1024, "
                      "h = 768 } }");
        mGame = GetGame();
        if (mGame != nullptr) {
            // The item is made with the game window as its parent, so the lookup by name below
            // searches from that window. At 200, 150 the 600 x 400 picture ends at 800, 550,
            // wholly inside the 1024 x 768 board.
            mManager->RunScriptWithParent(mGame, "MakeDialog { GameItem { name = 'scene', image = "
                                                 "'images/scene.png', x = 200, y = 150 } }");
            if (TGameItem* item = AsGameItem(mGame->FindByName("scene"))) {
                item->LoadImage();
                mItem = true;
            }
        }
    }
    // The order matters: the manager goes first, while the game singletons and the 2D drawing
    // still exist, and the texture reference is dropped before the renderer and the view are
    // destroyed.
    ~TShotWorld()
    {
        mManager.reset();
        ShutdownGameSingletons();
        ShutdownDraw2D();
        mImage.reset();
        WispTest::ResetFileLayer();
        TRenderer::Destroy();
        TDx9View::Destroy();
    }
    // Both screenshot benchmarks ask this before timing. The two guide benchmarks do not, since
    // they need only the Lua state or the file path.
    bool Ready() const { return mGame != nullptr && mItem; }
    lua_State* State() const { return mScript->GetOwnLuaState(); }

    // Members are destroyed in reverse order, so mHere, declared after the tree, ends before the
    // tree does. In the same way mTasks outlives the manager that holds a pointer to it.
    WispTest::TTempTree mTree;
    std::unique_ptr<WispTest::TCurrentFolder> mHere;
    TAssetManager mAssets;
    TTaskList mTasks;
    std::unique_ptr<TWindowManager> mManager;
    TWindowScript* mScript = nullptr;
    std::shared_ptr<TTexture> mImage;
    TGame* mGame = nullptr;
    bool mItem = false;
};

void BM_GetScreenShot(benchmark::State& state)
{
    TShotWorld world;
    if (!world.Ready()) {
        state.SkipWithError("the game window was not made");
        return;
    }
    // The world is built before the loop and is not timed. Each pass writes the same file name, so
    // the time covers drawing, encoding and writing the file.
    for (auto _ : state) {
        if (!TakeGameScreenshot(*world.mGame, "desktop:shot.jpg")) {
            state.SkipWithError("the screenshot failed");
            return;
        }
    }
}
BENCHMARK(BM_GetScreenShot)->Unit(benchmark::kMillisecond);

void BM_RenderTargetSavedDirectly(benchmark::State& state)
{
    TShotWorld world;
    if (!world.Ready()) {
        state.SkipWithError("the game window was not made");
        return;
    }
    // Existing is enough here because the world's constructor has already started the renderer.
    TRenderer* renderer = TRenderer::Existing();
    for (auto _ : state) {
        // A new target is made on each pass, so its creation and release are part of the measured
        // time.
        std::shared_ptr<TTexture> target = TTexture::CreateBlank(1024, 768, false, TTexture::kBlankRenderTarget);
        if (!target || !renderer->BeginRenderTarget(target)) {
            state.SkipWithError("no render target");
            return;
        }
        world.mManager->DrawModals();
        // Flushed while the target is still bound, so that draws the renderer holds back land in
        // it. The save comes after EndRenderTarget, when drawing into the texture is over.
        renderer->Flush();
        renderer->EndRenderTarget();
        if (!target->Save("desktop:direct.jpg", kQuality)) {
            state.SkipWithError("the save failed");
            return;
        }
    }
}
BENCHMARK(BM_RenderTargetSavedDirectly)->Unit(benchmark::kMillisecond);

void BM_LoadChapterPageIntoTables(benchmark::State& state)
{
    TShotWorld world;
    lua_State* L = world.State();
    for (auto _ : state) {
        // An empty title is taken as the sign of a failed read. Lines and Pics name the Lua tables
        // the page goes into, in the window script's own state.
        const TString title = LoadGuideChapterPage(L, kGuideFileName, "Lines", "Pics", 0, 1);
        if (title.IsEmpty()) {
            state.SkipWithError("the page was not read");
            return;
        }
    }
}
BENCHMARK(BM_LoadChapterPageIntoTables)->Unit(benchmark::kMicrosecond);

void BM_TinyXmlParsesTheGuide(benchmark::State& state)
{
    TShotWorld world;
    // TinyXML opens files itself and needs a real path, where the engine's reader takes a logical
    // name.
    const std::string path = world.mTree.Path("assets/guide.xml");
    for (auto _ : state) {
        // Built inside the loop so that each pass parses from nothing. Freeing the node tree is
        // therefore timed as well.
        TiXmlDocument document;
        if (!document.LoadFile(path.c_str())) {
            state.SkipWithError("TinyXML did not parse the guide");
            return;
        }
        benchmark::DoNotOptimize(document.RootElement());
    }
}
BENCHMARK(BM_TinyXmlParsesTheGuide)->Unit(benchmark::kMicrosecond);

} // namespace
