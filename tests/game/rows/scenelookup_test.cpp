// The game controller's scene and item lookups on the manual clock: item paths, the enabled
// child, owning scenes and the lists by owner, the scene lists' frame pass, ShowWindow per class,
// the switch between scenes, the state and visibility functions on open and closed scenes, on
// spline items and on quads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/tassetmanager.h"
#include "core/gui/twindowanim.h"
#include "core/gui/twindowmanager.h"
#include "game/rows/itemlookuprows.h"
#include "game/rows/scenerows.h"
#include "game/app/gamemain.h"
#include "game/core/gamescenes.h"
#include "game/base/tani.h"
#include "game/core/tgame.h"
#include "game/minigames/twindow3d.h"
#include "game/scene/tbasedialog.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tgameitemex.h"
#include "game/scene/timagewindow.h"
#include "tests/support/gamesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/rendersupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;

namespace {

// Counts its steps.
class TCountingAni : public TAni {
public:
    explicit TCountingAni(int* steps) : mSteps(steps) { }
    bool Process(float /*dt*/) override
    {
        ++*mSteps;
        return true;
    }
    const char* GetSaveName() const override { return nullptr; }

private:
    int* mSteps;
};

class SceneLookupTest : public WispTest::TGameTest {
protected:
    void SetUp() override
    {
        WispTest::TGameTest::SetUp();
        mAssets.GetLoader();
        WispTest::RegisterProgramWindowTypes(*mManager, {"GameItem", "ImageWindow"});
        mManager->RegisterWindowType("BaseDialog", &TBaseDialog::Create);
        WispTest::RegisterProgramWindowTypes(*mManager, {"GameItemEx", "Window3D"});
        mGame = MakeGame();
        ASSERT_NE(mGame, nullptr);
        EXPECT_EQ(Eval("Log = {} function Say(s) Log[#Log + 1] = s end"), "");
    }
    void TearDown() override
    {
        mInventory.reset();
        WispTest::TGameTest::TearDown();
        ShutdownGameSingletons();
    }

    // Runs a window description with parent as its parent; the new front child.
    TWindow* Add(TWindow* parent, const std::string& description)
    {
        mManager->RunScriptWithParent(parent, ("MakeDialog { " + description + " }").c_str());
        return parent->GetChildren().empty() ? nullptr : parent->GetChildren().front();
    }
    std::string Log() { return Eval("return table.concat(Log, ', ')"); }

    WispTest::TRenderHarness mHarness{64, 48};
    TAssetManager mAssets;
    TGame* mGame = nullptr;
    // Made by hand and owned by the test, so that a test adds it only where it needs one.
    std::unique_ptr<TGameInventory> mInventory;
};

TEST_F(SceneLookupTest, ItemPathsResolveTheirScopeOrFallBackToTheGameWindow)
{
    TWindow* well = Add(mGame, "ImageWindow { name = 'Well', x = 0, y = 0 }");
    TWindow* inWell = Add(well, "GameItem { name = 'bucket', x = 0, y = 0, w = 4, h = 4 }");
    TWindow* odd = Add(well, "GameItem { name = 'a:b', x = 0, y = 0, w = 4, h = 4 }");
    TWindow* colon = Add(mGame, "GameItem { name = ':rope', x = 0, y = 0, w = 4, h = 4 }");
    // Fewer levels below the game window than the well's bucket.
    TWindow* top = Add(mGame, "GameItem { name = 'bucket', x = 0, y = 0, w = 4, h = 4 }");
    struct Case {
        const char* path;
        TWindow* expected;
    };
    const Case cases[] = {
        {"Well:bucket", inWell}, {"bucket", top},     {"Nowhere:bucket", top}, {":rope", colon},
        {"Well:a:b", odd},       {"Well:rope", nullptr}, {"Well", well},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mGame->FindItemWindow(c.path), c.expected) << c.path;
        EXPECT_EQ(RowItemExists(*mGame, c.path), c.expected != nullptr) << c.path;
    }
    EXPECT_EQ(mGame->FindItemAs<TGameItem>("Well:bucket"), inWell);
    EXPECT_EQ(mGame->FindItemAs<TGameItem>("Well"), nullptr);
    EXPECT_EQ(TGame::FindChildWindow(mGame, "Well", "bucket"), inWell);
    EXPECT_EQ(TGame::FindChildWindow(mGame, "Cellar", "bucket"), nullptr);
    EXPECT_EQ(TGame::FindChildWindow(mGame, "Well", "lid"), nullptr);
}

TEST_F(SceneLookupTest, EnabledChildPrefersDeeperThenNearerTheFirstChildAndSkipsInactive)
{
    // Each case builds its own tree under a fresh holder; the candidates are named "x" and told
    // apart by their widths.
    struct Case {
        const char* tree;
        int32_t expectedWidth; // 0: none found
    };
    const Case cases[] = {
        // A deeper match beats a shallower one.
        {"Window { name = 'x', x = 0, y = 0, w = 1, h = 1 }, Window { name = 'p', Window { name = 'x', x = 0, y = 0, "
         "w = 2, h = 1 } }",
         2},
        // Same level: the one nearer the first child (made last) wins.
        {"Window { name = 'x', x = 0, y = 0, w = 1, h = 1 }, Window { name = 'x', x = 0, y = 0, w = 2, h = 1 }", 2},
        // A hidden parent hides its whole subtree.
        {"Window { name = 'x', x = 0, y = 0, w = 1, h = 1 }, Window { name = 'off', Window { name = 'x', x = 0, y = "
         "0, w = 2, h = 1 } }",
         1},
        // A match's own subtree is not searched.
        {"Window { name = 'x', x = 0, y = 0, w = 1, h = 1, Window { name = 'q', Window { name = 'x', x = 0, y = 0, w "
         "= 2, h = 1 } } }",
         1},
        {"Window { name = 'off', Window { name = 'x', x = 0, y = 0, w = 2, h = 1 } }", 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string holderName = "holder" + std::to_string(index++);
        TWindow* holder = Add(mGame, "Window { name = '" + holderName + "', " + c.tree + " }");
        ASSERT_NE(holder, nullptr);
        if (TWindow* off = holder->FindByName("off"))
            off->ModifyFlags(TWindow::kFlagVisible, false);
        TWindow* found = TGame::GetEnabledChild(holder, "x");
        const TString path((holderName + ":x").c_str());
        EXPECT_EQ(RowIsItemEnabled(*mGame, path), c.expectedWidth != 0) << c.tree;
        if (c.expectedWidth == 0) {
            EXPECT_EQ(found, nullptr) << c.tree;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.tree;
        EXPECT_EQ(found->GetWidth(), c.expectedWidth) << c.tree;
    }
}

TEST_F(SceneLookupTest, OwningScenesAndListsByOwnerCode)
{
    TImageWindow* main = static_cast<TImageWindow*>(Add(mGame, "ImageWindow { name = 'MainGameScene', x = 0, y = 0 }"));
    TImageWindow* square = static_cast<TImageWindow*>(Add(main, "ImageWindow { name = 'Square', x = 0, y = 0 }"));
    TWindow* plain = Add(square, "Window { name = 'plain' }");
    TWindow* item = Add(plain, "GameItem { name = 'lamp', x = 0, y = 0, w = 4, h = 4 }");
    TWindow* outside = Add(mGame, "GameItem { name = 'coin', x = 0, y = 0, w = 4, h = 4 }");
    ASSERT_NE(item, nullptr);
    struct OwnerCase {
        TWindow* window;
        TWindow* scene;
    };
    // The window itself never counts: a scene's owner is the scene above it.
    const OwnerCase owners[] = {{item, square}, {plain, square}, {square, main}, {main, nullptr}, {outside, nullptr}};
    for (const OwnerCase& c : owners)
        EXPECT_EQ(FindOwningScene(c.window), c.scene) << c.window->GetName().CStr();
    EXPECT_EQ(GetMainGameScene(), main);

    EXPECT_EQ(Eval("ActiveGameScene = 'Square'"), "");
    struct ListCase {
        int owner;
        TWindow* target;
        TAniList* expected;
    };
    const ListCase lists[] = {
        {0, item, &square->GetSceneAnis()},   {0, outside, nullptr},
        {0, nullptr, nullptr},                {1, nullptr, &square->GetSceneAnis()},
        {2, item, &main->GetSceneAnis()},     {3, nullptr, &mGame->GetGameThread()->GetGlobalAnis()},
        {4, item, nullptr},                   {-1, item, nullptr},
    };
    for (const ListCase& c : lists)
        EXPECT_EQ(GetAniListByOwner(c.owner, c.target, mGame), c.expected) << c.owner;
    // The active scene is read at each use; a number names a window too, nil none.
    EXPECT_EQ(Eval("ActiveGameScene = nil"), "");
    EXPECT_EQ(GetActiveScene(), nullptr);
    EXPECT_EQ(GetAniListByOwner(1, nullptr, mGame), nullptr);
    Add(mGame, "Window { name = '7' }");
    EXPECT_EQ(Eval("ActiveGameScene = 7 ActiveGameEnlarge = 'Square'"), "");
    ASSERT_NE(GetActiveScene(), nullptr);
    EXPECT_EQ(GetActiveScene()->GetName(), TString("7"));
    EXPECT_EQ(GetActiveSceneAniList(), nullptr);
    EXPECT_EQ(GetActiveEnlarge(), square);
}

TEST_F(SceneLookupTest, FramePassStepsActiveAndMainListsOnceEach)
{
    TImageWindow* main = static_cast<TImageWindow*>(Add(mGame, "ImageWindow { name = 'MainGameScene', x = 0, y = 0 }"));
    TImageWindow* square = static_cast<TImageWindow*>(Add(main, "ImageWindow { name = 'Square', x = 0, y = 0 }"));
    int mainSteps = 0;
    int squareSteps = 0;
    auto start = [](TAniList& list, int* steps) {
        auto ani = std::make_unique<TCountingAni>(steps);
        ani->Start();
        list.Add(std::move(ani));
    };
    start(main->GetSceneAnis(), &mainSteps);
    start(square->GetSceneAnis(), &squareSteps);
    struct Case {
        const char* active;
        int main;
        int square;
    };
    const Case cases[] = {{"'Square'", 1, 1}, {"'MainGameScene'", 1, 0}, {"nil", 1, 0}};
    for (const Case& c : cases) {
        mainSteps = squareSteps = 0;
        EXPECT_EQ(Eval(std::string("ActiveGameScene = ") + c.active), "");
        mGame->ProcessSceneAnis(kAniPausable, 0.02f);
        EXPECT_EQ(mainSteps, c.main) << c.active;
        EXPECT_EQ(squareSteps, c.square) << c.active;
    }
}

TEST_F(SceneLookupTest, ShowWindowPerClass)
{
    EXPECT_EQ(Eval("function Loaded() Say('loaded ' .. tostring(ItemExists('Well:bucket'))) end"), "");
    TBaseDialog* well = static_cast<TBaseDialog*>(
        Add(mGame, "ImageWindow { name = 'Well', x = 0, y = 0, w = 100, h = 100, OnLoaded = Loaded, "
                   "OnShow = \"Say('show')\", OnHide = \"Say('hide')\", "
                   "childrenItems = \"GameItem{ name = 'bucket', x = 1, y = 1, w = 4, h = 4 }\" }"));
    TBaseDialog* note = static_cast<TBaseDialog*>(Add(mGame, "BaseDialog { name = 'Note', x = 0, y = 0, "
                                                            "OnLoaded = Loaded, OnShow = \"Say('note')\" }"));
    TWindow* item = Add(mGame, "GameItem { name = 'lamp', x = 0, y = 0, w = 4, h = 4 }");
    TWindow* plain = Add(mGame, "Window { name = 'sign', visible = false }");
    ASSERT_NE(well, nullptr);
    ASSERT_NE(note, nullptr);

    // A missing name touches nothing, not even the sparkle countdown.
    const float countdown = mGame->GetSparkleCountdown();
    RowShowWindow(*mGame, "nobody", true);
    EXPECT_FLOAT_EQ(mGame->GetSparkleCountdown(), countdown);
    EXPECT_EQ(Log(), "");

    // Children first, then OnLoaded (which finds them), then the fade in with its show text.
    RowShowWindow(*mGame, "Well", true);
    EXPECT_EQ(Log(), "loaded true, show");
    EXPECT_FLOAT_EQ(mGame->GetSparkleCountdown(), 15.0f);
    EXPECT_TRUE(well->IsContentLoaded());
    EXPECT_TRUE(well->HasFlags(TWindow::kFlagVisible));
    // Hiding starts the fade out and unloads at once.
    RowShowWindow(*mGame, "Well", false);
    EXPECT_FALSE(well->IsContentLoaded());
    EXPECT_EQ(well->FindByName("bucket"), nullptr);
    EXPECT_TRUE(well->HasFlags(TWindow::kFlagVisible));

    // Without "childrenItems" nothing is loaded: OnLoaded still runs before the fade.
    EXPECT_EQ(Eval("Log = {}"), "");
    RowShowWindow(*mGame, "Note", true);
    EXPECT_EQ(Log(), "loaded false, note");
    EXPECT_FALSE(note->IsContentLoaded());

    // An item fades over a quarter second with the deprecation line.
    {
        WispTest::TLogCapture log;
        RowShowWindow(*mGame, "lamp", false);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0], "[TGame::ShowWindow] Using ShowWindow instead of AppearItem(0.25) is deprecated. "
                                  "Item name: lamp");
    }
    for (int i = 0; i < 20; ++i)
        Frame(20);
    EXPECT_FLOAT_EQ(static_cast<TGameItem*>(item)->GetAlpha(), 0.0f);

    RowShowWindow(*mGame, "sign", true);
    EXPECT_TRUE(plain->HasFlags(TWindow::kFlagVisible));
    RowShowWindow(*mGame, "sign", false);
    EXPECT_FALSE(plain->HasFlags(TWindow::kFlagVisible));
}

TEST_F(SceneLookupTest, SceneFunctionsByName)
{
    EXPECT_EQ(RowGetScenesNames(*mGame), TString(""));
    TImageWindow* main = static_cast<TImageWindow*>(Add(mGame, "ImageWindow { name = 'MainGameScene', x = 0, y = 0 }"));
    for (const char* name : {"A", "B", "LockLayer"})
        Add(main, std::string("ImageWindow { name = '") + name + "', x = 0, y = 0 }");
    Add(main, "Window { name = 'X' }");
    // Made back to front: each new child is the front one.
    EXPECT_EQ(RowGetScenesNames(*mGame), TString("B A "));

    TImageWindow* cellar = static_cast<TImageWindow*>(
        Add(mGame, "ImageWindow { name = 'Cellar', x = 0, y = 0, childrenItems = \"GameItem{ name = 'jar', x = 1, y "
                   "= 1, w = 4, h = 4 }\" }"));
    EXPECT_EQ(Eval("LoadGameSceneChildren('') LoadGameSceneChildren('Cellar') return ItemExists('Cellar:jar')"),
              "true");
    EXPECT_EQ(Eval("RemoveGameSceneChildren('Cellar') return ItemExists('Cellar:jar')"), "false");
    cellar->LoadImages();
    EXPECT_EQ(Eval("RemoveSceneChildren('Cellar') return ItemExists('Cellar:jar'), IsSceneSaved('Cellar')"),
              "false false");

    // A missing scene leaves the game window's animation task alone; a found one gets a new one
    // on the game clock.
    TWindowAnim* before = mGame->GetAnimation();
    ASSERT_NE(before, nullptr);
    RowSaveBeforeSwitchingScenes(*mGame, "nobody");
    EXPECT_EQ(mGame->GetAnimation(), before);
    RowSaveBeforeSwitchingScenes(*mGame, "Cellar");
    TWindowAnim* after = mGame->GetAnimation();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    ASSERT_NE(gGameClock, nullptr);
    EXPECT_EQ(after->GetNow(), gGameClock->GetTime());
    EXPECT_EQ(after->GetLateness(), -20);
}

TEST_F(SceneLookupTest, StateFunctionsOnOpenAndClosedScenes)
{
    EXPECT_EQ(Eval("ScenesHierarchy = { Well = { { 'bucket', 'x', 'y', 0 }, { 'ghost', 'x', 'y', 0 } } }"), "");
    TImageWindow* well = static_cast<TImageWindow*>(
        Add(mGame, "ImageWindow { name = 'Well', x = 0, y = 0, w = 100, h = 100, "
                   "childrenItems = \"GameItem{ name = 'bucket', x = 1, y = 1, w = 4, h = 4, state = 0x100 }\" }"));
    ASSERT_NE(well, nullptr);
    // Closed: logged, the trigger of the name opens, and the log answers.
    EXPECT_EQ(Eval("SetItemState('Well:bucket', 0x1) ShowItem('Well:rope', false) DisappearItem('Well:lid', 1) "
                   "return IsItemState('Well:bucket', 0x1), IsItemHidden('Well:rope'), IsItemShown('Well:rope'), "
                   "IsItemShown('Well:lid')"),
              "true true false false");
    EXPECT_TRUE(well->GetLayerFlag("bucket"));
    EXPECT_FALSE(well->GetLayerFlag("ghost"));
    EXPECT_EQ(Eval("ResetItemState('Well:bucket', 0x1) return IsItemState('Well:bucket', 0x1)"), "false");

    // Open: the items change themselves; a takeable item made clickable opens its scene's trigger.
    well->ClearItemStates();
    well->SetLayerFlag("bucket", false);
    well->LoadImages();
    TGameItem* bucket = AsGameItem(well->FindByName("bucket"));
    ASSERT_NE(bucket, nullptr);
    EXPECT_EQ(Eval("SetItemState('bucket', 0x1) return IsItemState('bucket', 0x101), IsItemState('bucket', 0)"),
              "true false");
    EXPECT_TRUE(well->GetLayerFlag("bucket"));
    EXPECT_TRUE(well->GetItemStates().empty());
    EXPECT_EQ(Eval("ShowItem('Well:bucket', false) return IsItemHidden('bucket'), IsItemShown('bucket')"),
              "true false");
    EXPECT_EQ(Eval("ShowItem('bucket', true) return IsItemHidden('bucket')"), "false");
    EXPECT_EQ(Eval("ResetItemState('bucket', 0x101) return IsItemState('bucket', 0)"), "true");
}

TEST_F(SceneLookupTest, SplineItemsTakeTheStateAndVisibilityFunctions)
{
    TWindow* square = Add(mGame, "Window { name = 'Square' }");
    TGameItemEx* moth = AsGameItemEx(Add(square, "GameItemEx { name = 'moth' }"));
    ASSERT_NE(moth, nullptr);
    // Run in order on the one item; each ends asking whether it is hidden and shown.
    struct Case {
        const char* chunk;
        uint32_t state;
        const char* hiddenShown;
    };
    const Case cases[] = {
        {"SetItemState('moth', 0x101)", 0x101, "false true"},
        {"ShowItem('moth', false)", 0x105, "true false"},
        {"ShowItem('Square:moth', true)", 0x101, "false true"},
        {"SetItemState('Square:moth', 0x4)", 0x105, "true false"},
        {"ResetItemState('moth', 0x104)", 0x1, "false true"},
        // Shown needs an active item as well as a clear bit.
        {"EnableWindow('Square', false)", 0x1, "false false"},
        {"EnableWindow('Square', true) SetItemState('moth', 0x810)", 0x811, "false true"},
        // Bits 0 empty the word; clearing 0 changes nothing.
        {"SetItemState('moth', 0)", 0x0, "false true"},
        {"ShowItem('moth', false) ResetItemState('moth', 0)", 0x4, "true false"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(std::string(c.chunk) + " return IsItemHidden('moth'), IsItemShown('moth')"), c.hiddenShown)
            << c.chunk;
        EXPECT_EQ(moth->GetState(), c.state) << c.chunk;
    }
    // The spline item's state is not asked directly: only a closed scene's log answers.
    EXPECT_EQ(Eval("return IsItemState('moth', 0x4)"), "false");
}

TEST_F(SceneLookupTest, ShowWindowFadesASplineItemOverAQuarterSecond)
{
    TGameItemEx* moth = AsGameItemEx(Add(mGame, "GameItemEx { name = 'moth' }"));
    ASSERT_NE(moth, nullptr);
    struct Case {
        bool show;
        float alpha;
        const char* hidden;
    };
    const Case cases[] = {{false, 0.0f, "true"}, {true, 1.0f, "false"}};
    for (const Case& c : cases) {
        {
            WispTest::TLogCapture log;
            EXPECT_EQ(Eval(std::string("ShowWindow('moth', ") + (c.show ? "true" : "false") + ")"), "");
            ASSERT_EQ(log.Lines().size(), 1u) << c.show;
            EXPECT_EQ(log.Lines()[0], "[TGame::ShowWindow] Using ShowWindow instead of AppearItem(0.25) is "
                                      "deprecated. Item name: moth");
        }
        // A fade, not a jump: half way it stands between the ends.
        for (int i = 0; i < 6; ++i)
            Frame(20);
        EXPECT_GT(moth->GetAlpha(), 0.0f) << c.show;
        EXPECT_LT(moth->GetAlpha(), 1.0f) << c.show;
        for (int i = 0; i < 14; ++i)
            Frame(20);
        EXPECT_FLOAT_EQ(moth->GetAlpha(), c.alpha) << c.show;
        EXPECT_EQ(Eval("return IsItemHidden('moth')"), c.hidden) << c.show;
    }
}

TEST_F(SceneLookupTest, QuadsTakeHidingAsTheirAlpha)
{
    TWindow3D* quad = static_cast<TWindow3D*>(Add(mGame, "Window3D { name = 'signboard' }"));
    ASSERT_NE(quad, nullptr);
    ASSERT_TRUE(quad->IsKindOf(TWindow3D::GetClassId()));
    // Run in order; only the hidden bit touches the alpha.
    struct Case {
        const char* chunk;
        float alpha;
    };
    const Case cases[] = {
        {"ShowItem('signboard', false)", 0.0f},
        {"SetItemState('signboard', 0x1)", 0.0f},
        {"ShowItem('signboard', true)", 1.0f},
        {"SetItemState('signboard', 0x5)", 0.0f},
        {"ResetItemState('signboard', 0x1)", 0.0f},
        {"ResetItemState('signboard', 0x4)", 1.0f},
        {"SetItemState('GameField:signboard', 0x4)", 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(c.chunk), "") << c.chunk;
        EXPECT_FLOAT_EQ(quad->GetAlpha(), c.alpha) << c.chunk;
    }
}

TEST_F(SceneLookupTest, GoInventoryOnAClickableItemSetsDisabledOnEveryNamesake)
{
    mInventory = std::make_unique<TGameInventory>();
    mInventory->SetName("GameInventory");
    mGame->AddChild(mInventory.get(), false);
    TWindow* b = Add(mGame, "Window { name = 'b', GameItem { name = 'pot', x = 0, y = 0, w = 4, h = 4, state = 0x101 } }");
    TWindow* a = Add(mGame, "Window { name = 'a', GameItem { name = 'pot', x = 0, y = 0, w = 4, h = 4, state = 0x1 } }");
    TGameItem* clickable = AsGameItem(a->FindByName("pot"));
    TGameItem* takeable = AsGameItem(b->FindByName("pot"));
    ASSERT_NE(clickable, nullptr);
    ASSERT_NE(takeable, nullptr);
    // The enabled child is the clickable one (made last, nearer the first child); it goes to the inventory
    // and every "pot" gets 0x800 instead of 0x10.
    mGame->SetItemState("pot", 0x10);
    EXPECT_TRUE(clickable->HasState(0x10));
    EXPECT_TRUE(clickable->HasState(0x800));
    EXPECT_TRUE(takeable->HasState(0x800));
    EXPECT_FALSE(takeable->HasState(0x10));

    // A takeable item keeps the bits 0x10: no 0x800 reaches it.
    TWindow* c = Add(mGame, "Window { name = 'c', GameItem { name = 'jug', x = 0, y = 0, w = 4, h = 4, state = 0x101 } }");
    mGame->SetItemState("jug", 0x10);
    EXPECT_FALSE(AsGameItem(c->FindByName("jug"))->HasState(0x800));
}

TEST_F(SceneLookupTest, FadesOverlapAndParents)
{
    TWindow* left = Add(mGame, "GameItem { name = 'left', x = 0, y = 0, w = 10, h = 10 }");
    Add(mGame, "GameItem { name = 'right', x = 10, y = 0, w = 10, h = 10 }");
    Add(mGame, "GameItem { name = 'far', x = 30, y = 30, w = 10, h = 10 }");
    TWindow* box = Add(mGame, "Window { name = 'box', visible = false, Window { name = 'box', visible = false } }");
    Add(left, "GameItem { name = 'wick', x = 0, y = 0, w = 2, h = 2 }");
    TWindow* frameItem = Add(mGame, "GameItem { name = 'lantern_frame', x = 0, y = 0, w = 10, h = 10, "
                                    "Window { name = 'glass', GameItem { name = 'flame', x = 0, y = 0, w = 1, h = 1 } } }");
    ASSERT_NE(frameItem, nullptr);
    // Touching edges overlap; an item overlaps itself.
    struct OverlapCase {
        const char* a;
        const char* b;
        bool expected;
    };
    const OverlapCase overlaps[] = {
        {"left", "right", true}, {"left", "left", true}, {"left", "far", false}, {"left", "none", false}};
    for (const OverlapCase& c : overlaps)
        EXPECT_EQ(RowIsItemsOverlap(*mGame, c.a, c.b), c.expected) << c.a << " " << c.b;

    // A plain window's flag changes and its children are searched too.
    mGame->AppearItem("box", 0.5f);
    EXPECT_TRUE(box->HasFlags(TWindow::kFlagVisible));
    EXPECT_TRUE(box->GetChildren().front()->HasFlags(TWindow::kFlagVisible));
    mGame->MorphAlpha("box", 0.0f, 0.5f);
    EXPECT_FALSE(box->HasFlags(TWindow::kFlagVisible));
    mGame->MorphAlpha("box", 0.5f, 0.5f);
    EXPECT_TRUE(box->HasFlags(TWindow::kFlagVisible));
    mGame->DisappearItem("left", 0.0f);
    EXPECT_FLOAT_EQ(static_cast<TGameItem*>(left)->GetAlpha(), 0.0f);

    struct ParentCase {
        const char* name;
        const char* suffix;
        const char* expected;
    };
    const ParentCase parents[] = {
        {"flame", "_frame", "lantern_frame"}, {"flame", "", "lantern_frame"}, {"flame", "frames", ""},
        {"glass", "_frame", "lantern_frame"}, {"lantern_frame", "", ""},      {"nobody", "", ""},
    };
    for (const ParentCase& c : parents)
        EXPECT_EQ(RowGetItemParentNameWithSuffix(*mGame, c.name, c.suffix), TString(c.expected)) << c.name;
    EXPECT_EQ(RowGetItemParentName(*mGame, "wick"), TString("left"));
    EXPECT_EQ(RowGetItemParentName(*mGame, "glass"), TString(""));
    EXPECT_EQ(RowGetItemParentName(*mGame, "GameField:wick"), TString(""));
}

TEST_F(SceneLookupTest, TriggerEntriesOpenOnlyForTheNumberOrTextOne)
{
    EXPECT_EQ(Eval("ScenesHierarchy = { Hall = { { 'text', 'x', 'y', '1' }, { 'one', 'x', 'y', 1 }, "
                   "{ 'two', 'x', 'y', 2 }, { 'yes', 'x', 'y', true }, { 'missing', 'x', 'y' } } }"),
              "");
    TImageWindow* hall = static_cast<TImageWindow*>(Add(mGame, "ImageWindow { name = 'Hall', x = 0, y = 0 }"));
    ASSERT_NE(hall, nullptr);
    struct Case {
        const char* trigger;
        bool expected;
    };
    const Case cases[] = {{"text", true}, {"one", true}, {"two", false}, {"yes", false}, {"missing", false}};
    for (const Case& c : cases)
        EXPECT_EQ(RowGetSwitchScenesTriggerAvailibility(*mGame, "Hall", c.trigger), c.expected) << c.trigger;
    EXPECT_EQ(hall->GetLayerFlagCount(), 5u);
    // Set changes existing entries only; Add creates.
    RowSetSwitchScenesTriggerAvailibility(*mGame, "Hall", "new", true);
    EXPECT_FALSE(RowGetSwitchScenesTriggerAvailibility(*mGame, "Hall", "new"));
    RowAddSwitchScenesTriggerAvailibility(*mGame, "Hall", "new", true);
    EXPECT_TRUE(RowGetSwitchScenesTriggerAvailibility(*mGame, "Hall", "new"));

    // An action step's time reaches the window script.
    EXPECT_TRUE(mGame->SetLuaNumber("time", 2.5));
    EXPECT_EQ(Eval("return time"), "2.5");
}

} // namespace
