// Dialogs and scene windows on the manual clock: the description, fades with their hooks, content
// built and destroyed, the click texts, the skip timer, the item-state log (record, query, replay,
// records), the trigger map, scene names, the skip and the off-screen walk.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tloader.h"
#include "core/gui/twindowmanager.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"
#include "core/script/tluatable.h"
#include "game/app/gamemain.h"
#include "game/base/tbuffer.h"
#include "game/core/tgame.h"
#include "game/rows/scenerows.h"
#include "game/scene/tbasedialog.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tgameitemex.h"
#include "game/scene/timagewindow.h"
#include "game/scene/tfxemitter.h"
#include "game/scene/tfxsprite.h"
#include "game/ui/tprogress.h"
#include "tests/support/assetsupport.h"
#include "tests/support/gamesupport.h"
#include "tests/support/imagesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/rendersupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;

namespace {

// Records the clip mode each draw ran with, in drawing order.
class TDrawProbeItem : public TGameItem {
public:
    static TWindow* Create() { return new TDrawProbeItem(); }
    // Each draw adds one "name:mode" string, so a single vector comparison checks which items were
    // drawn, in what order and with which clip mode.
    void Draw() override { Draws().push_back(GetName().CStr() + std::string(":") + std::to_string(GetClipMode())); }
    static std::vector<std::string>& Draws()
    {
        // The list outlives a single test because it is a function-local static. SetUp therefore
        // empties it, or entries from an earlier test would show up in the next one.
        static std::vector<std::string> draws;
        return draws;
    }
};

// Draws its picture over its rectangle, as scene items will.
class TPictureItem : public TGameItem {
public:
    static TWindow* Create() { return new TPictureItem(); }
    void Draw() override
    {
        const TRect& rect = GetRect();
        // DrawAt is given the middle of the rectangle, not its corner: for left 4 and right 12 the
        // x passed is 8. The texture pointer is used unchecked, so an item of this type needs its
        // picture loaded before it is drawn.
        GetImageTexture()->DrawAt(static_cast<float>(rect.left + rect.right) * 0.5f,
                                  static_cast<float>(rect.top + rect.bottom) * 0.5f, 1.0f, 1.0f, 0.0f, 0);
    }
};

// Shared set-up for the tests below: a game window with the scene window types registered, two
// small assets, and a Lua table named Log. Hooks write to that table through Say, so tests compare
// the order of script calls as one string.
class DialogTest : public WispTest::TGameTest {
protected:
    void SetUp() override
    {
        WispTest::TGameTest::SetUp();
        // The result is dropped on purpose; the frame-hold test later reaches the loader through
        // TLoader::Instance().
        mAssets.GetLoader();
        WispTest::RegisterProgramWindowTypes(*mManager,
                                             {"GameItem", "ImageWindow", "FxEmitter", "GameItemEx", "Progress"});
        // These names are the ones scene texts use in front of their braces, so a type has to be
        // registered here before any MakeDialog text can name it.
        mManager->RegisterWindowType("BaseDialog", &TBaseDialog::Create);
        mManager->RegisterWindowType("ProbeItem", &TDrawProbeItem::Create);
        mManager->RegisterWindowType("PictureItem", &TPictureItem::Create);
        // 64 pixels fill the 8 by 8 picture with opaque mid grey. Scene texts refer to it as
        // images/pot, without the extension, and the pixel test looks for 0x808080.
        WriteAsset("images/pot.png", WispTest::EncodeArgbPng(8, 8, std::vector<uint32_t>(64, 0xFF808080u)));
        // The emitter named glow takes its effect from this file; the replay test requires
        // GetEffect to be non-null.
        WriteAsset("fx/glow.lua", "n = 0");
        mGame = MakeGame();
        ASSERT_NE(mGame, nullptr);
        // Say looks up the global Log at each call, so ClearLog can replace the table without
        // redefining Say. Common_WindowClick stands in for the script's click handler and logs the
        // name it is handed. An empty result from Eval means the chunk ran and returned nothing.
        EXPECT_EQ(Eval("Log = {} function Say(s) Log[#Log + 1] = s end "
                       "function Common_WindowClick(name) Say('click ' .. name) end"),
                  "");
        TDrawProbeItem::Draws().clear();
    }
    void TearDown() override
    {
        WispTest::TGameTest::TearDown();
        ShutdownGameSingletons();
    }

    // A window of the type from the fields, under the game window.
    template <class T = TBaseDialog>
    T* Make(const std::string& type, const std::string& fields)
    {
        // The count taken before the script runs tells a newly made window from one already there,
        // since the front child alone would not show whether anything was created.
        const size_t before = mGame->GetChildren().size();
        mManager->RunScriptWithParent(mGame, ("MakeDialog { " + type + " { " + fields + " } }").c_str());
        // This is an EXPECT because the ASSERT macros return without a value and cannot be used in
        // a function that returns a pointer. Callers check the pointer themselves where they need
        // to.
        EXPECT_EQ(mGame->GetChildren().size(), before + 1) << fields;
        // A new child goes to the front of the list, so the front one is the window just made. The
        // result is null when nothing was made or when the window is not a T.
        return mGame->GetChildren().size() > before ? dynamic_cast<T*>(mGame->GetChildren().front()) : nullptr;
    }
    std::string Log() { return Eval("return table.concat(Log, ', ')"); }
    // Tests call this between steps so that each expected string covers one step only.
    void ClearLog() { EXPECT_EQ(Eval("Log = {}"), ""); }
    // Time moves only through these calls. Fades in these tests are measured against it: with the
    // default 20 ms, 5 frames are 100 ms and 15 frames are 300 ms.
    void Frames(int count, int32_t ms = 20)
    {
        for (int i = 0; i < count; ++i)
            Frame(ms);
    }
    // The scene "Well" with a bucket item, a glow emitter and a plain window in its content.
    TImageWindow* MakeWell(const std::string& more = "")
    {
        // The children are a Lua string, not a table, so they stay text until LoadImages builds
        // them; until then the scene counts as closed and item changes go to its log. Text passed
        // in "more" follows the closing quote directly and so has to begin with a comma.
        return Make<TImageWindow>("ImageWindow",
                                  "name = 'Well', x = 0, y = 0, w = 1024, h = 768, childrenItems = \"GameItem{ "
                                  "name = 'bucket', x = 10, y = 10, w = 20, h = 20 }, FxEmitter{ name = 'glow', "
                                  "fx = 'glow' }, Window{ name = 'rope', x = 0, y = 0, w = 5, h = 5, visible = "
                                  "false }\"" +
                                      more);
    }

    // Members are destroyed in reverse order, so the renderer harness outlives the asset manager.
    // The 64 by 48 back buffer is much smaller than a scene, which limits the coordinates the
    // pixel test can read.
    WispTest::TRenderHarness mHarness{64, 48};
    TAssetManager mAssets;
    // Set in SetUp and used as the parent of the windows that Make creates.
    TGame* mGame = nullptr;
};

// Without w and h a dialog is 1 by 1, whatever its position. Either "enabled" or "show" is enough
// to make it visible, and the last row shows that both being false keeps it hidden.
TEST_F(DialogTest, DescriptionGivesRawSizeAndStartsHiddenUnlessShown)
{
    struct Case {
        std::string fields;
        int32_t width;
        int32_t height;
        bool visible;
    };
    const Case cases[] = {
        {"name = 'plain', x = 0, y = 0", 1, 1, false},
        // The placement constants are not read for dialogs: "w" is pixels.
        {"name = 'centred', x = 80000, y = 80000", 1, 1, false},
        {"name = 'sized', x = 0, y = 0, w = 300, h = 200", 300, 200, false},
        {"name = 'enabled', x = 0, y = 0, enabled = true", 1, 1, true},
        {"name = 'shown', x = 0, y = 0, show = true", 1, 1, true},
        {"name = 'both_false', x = 0, y = 0, show = false, enabled = false", 1, 1, false},
    };
    for (const Case& c : cases) {
        TBaseDialog* dialog = Make("BaseDialog", c.fields);
        ASSERT_NE(dialog, nullptr) << c.fields;
        EXPECT_EQ(dialog->GetWidth(), c.width) << c.fields;
        EXPECT_EQ(dialog->GetHeight(), c.height) << c.fields;
        EXPECT_EQ(dialog->HasFlags(TWindow::kFlagVisible), c.visible) << c.fields;
        // The default fade lasts 0.25 s, which the frame counts in the fade tests rely on.
        EXPECT_FLOAT_EQ(dialog->GetShowTime(), 0.25f) << c.fields;
        EXPECT_FALSE(dialog->IsContentLoaded()) << c.fields;
    }
    EXPECT_EQ(Eval("return type(LoadSceneImages)"), "function");
}

// The two hooks sit at opposite ends of their fades: the show text runs as the fade in starts, the
// hide text only once the fade out has finished.
TEST_F(DialogTest, ShowAndHideFadeWithTheirHooksAndAreImmediateDuringALoad)
{
    TBaseDialog* dialog = Make("BaseDialog", "name = 'closeup', x = 0, y = 0, w = 100, h = 100, "
                                             "OnShow = \"Say('show')\", OnHide = \"Say('hide')\"");
    ASSERT_NE(dialog, nullptr);
    dialog->ShowDialog(true);
    // The show text runs when the fade in starts, from full transparency.
    EXPECT_TRUE(dialog->HasFlags(TWindow::kFlagVisible));
    EXPECT_FLOAT_EQ(dialog->GetAlpha(), 0.0f);
    EXPECT_EQ(Log(), "show");
    // 100 ms of a 250 ms fade leaves the alpha strictly between its ends; the ten frames that
    // follow bring the total to 300 ms, past the end.
    Frames(5);
    EXPECT_GT(dialog->GetAlpha(), 0.0f);
    EXPECT_LT(dialog->GetAlpha(), 1.0f);
    Frames(10);
    EXPECT_FLOAT_EQ(dialog->GetAlpha(), 1.0f);

    ClearLog();
    dialog->ShowDialog(false);
    Frames(5);
    // Partway through the fade out the dialog is still visible and its hide text has not run. Both
    // change only when the alpha reaches 0.
    EXPECT_EQ(Log(), "");
    EXPECT_TRUE(dialog->HasFlags(TWindow::kFlagVisible));
    Frames(10);
    EXPECT_FLOAT_EQ(dialog->GetAlpha(), 0.0f);
    EXPECT_EQ(Log(), "hide");
    EXPECT_FALSE(dialog->HasFlags(TWindow::kFlagVisible));

    // While the game loads, both happen at once.
    ClearLog();
    mGame->SetSerializeState(2);
    dialog->ShowDialog(true);
    EXPECT_TRUE(dialog->HasFlags(TWindow::kFlagVisible));
    EXPECT_FLOAT_EQ(dialog->GetAlpha(), 1.0f);
    // No frame runs between these calls, so the flag and the alpha must change inside ShowDialog
    // itself. The hooks still run, once each.
    dialog->ShowDialog(false);
    EXPECT_FALSE(dialog->HasFlags(TWindow::kFlagVisible));
    EXPECT_FLOAT_EQ(dialog->GetAlpha(), 0.0f);
    EXPECT_EQ(Log(), "show, hide");
    // Back to the normal state, so that the immediate switches below come from the zero duration
    // and not from the load.
    mGame->SetSerializeState(0);

    // A fade of 0 s switches at once and never reports a finished fade.
    ClearLog();
    dialog->FadeTo(1.0f, 0.0f);
    dialog->FadeTo(0.0f, 0.0f);
    EXPECT_EQ(Log(), "show, hide");
}

// A scene shown while the loader still has pictures keeps the old frame on screen, and its fade
// in starts when that hold ends; a dialog without content of its own holds nothing.
TEST_F(DialogTest, AShownSceneHoldsTheFrameWhileItsPicturesLoadThenFadesInWhole)
{
    // The two dialogs differ in the one thing that matters here: cellar has a content description
    // and can hold the frame, note has none and cannot.
    TBaseDialog* scene = Make("BaseDialog", "name = 'cellar', x = 0, y = 0, w = 64, h = 48, visible = false, "
                                            "childrenItems = \"GameItem{ name = 'key', x = 1, y = 1 }\"");
    TBaseDialog* plain = Make("BaseDialog", "name = 'note', x = 0, y = 0, w = 10, h = 10, visible = false");
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(plain, nullptr);
    // Declared before the asset that points to it, so the gate is still alive when this scope lets
    // go of the asset.
    WispTest::TGate gate;
    auto asset = WispTest::TFakeAsset::Create("held");
    asset->mGate = &gate;
    TLoader::Instance()->Queue(asset, false);
    // Waiting for the loader to arrive at the gate makes the test deterministic: from here until
    // Open the loader is certain to have unfinished work.
    ASSERT_TRUE(gate.WaitArrived());

    RowShowWindow(*mGame, "note", true);
    EXPECT_FALSE(mManager->IsHoldingFrame());
    RowShowWindow(*mGame, "cellar", true);
    EXPECT_TRUE(mManager->IsHoldingFrame());
    // 100 ms pass under the hold, yet the alpha must stay at 0. If the fade ran behind the held
    // frame, it would already be 100/250 = 0.4 of the way when the picture appears.
    Frames(5);
    EXPECT_TRUE(scene->HasFlags(TWindow::kFlagVisible));
    EXPECT_FLOAT_EQ(scene->GetAlpha(), 0.0f);

    gate.Open();
    ASSERT_TRUE(WispTest::WaitUntil([] { return !TLoader::Instance()->HasWork(); }));
    // One frame after the loader runs dry both ends the hold and takes the first fade step. The
    // upper limit of 0.2 proves that the time spent waiting is not added to the fade.
    Frame();
    EXPECT_FALSE(mManager->IsHoldingFrame());
    EXPECT_GT(scene->GetAlpha(), 0.0f);
    EXPECT_LT(scene->GetAlpha(), 0.2f);
    Frames(30);
    EXPECT_FLOAT_EQ(scene->GetAlpha(), 1.0f);
}

// LoadImages can be called repeatedly: the second call adds nothing while the content is loaded.
// UnloadImages clears that state, so a later call builds the items afresh.
TEST_F(DialogTest, ContentIsBuiltOnceAndAgainAfterUnload)
{
    TBaseDialog* dialog = Make("BaseDialog", "name = 'chest', x = 0, y = 0, w = 200, h = 100, "
                                             "childrenItems = \"GameItem{ name = 'key', x = 1, y = 1 }\"");
    ASSERT_NE(dialog, nullptr);
    dialog->LoadImages();
    dialog->LoadImages();
    // Two children for one described item: the key itself and the background that LoadImages adds.
    ASSERT_EQ(dialog->GetChildren().size(), 2u);
    EXPECT_TRUE(dialog->IsContentLoaded());
    TGameItem* background = AsGameItem(dialog->FindByName("background_fake"));
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->GetRect(), TRect(0, 0, 200, 100));
    // The background is made again by each build, and it is marked so that it is not saved with
    // the scene.
    EXPECT_FALSE(background->IsSerializable());
    // The background lies behind the content.
    EXPECT_EQ(dialog->GetChildren().back(), background);

    dialog->UnloadImages();
    EXPECT_TRUE(dialog->GetChildren().empty());
    EXPECT_FALSE(dialog->IsContentLoaded());
    // A frame runs between unloading and rebuilding, as it would in play, before the same names
    // are used again.
    Frame();
    dialog->LoadImages();
    EXPECT_EQ(dialog->GetChildren().size(), 2u);
    EXPECT_NE(dialog->FindByName("key"), nullptr);

    // Without a description nothing is built.
    TBaseDialog* empty = Make("BaseDialog", "name = 'empty', x = 0, y = 0");
    empty->LoadImages();
    EXPECT_TRUE(empty->GetChildren().empty());
    EXPECT_FALSE(empty->IsContentLoaded());
}

// The image is given without an extension. When a file is found the background keeps that
// extensionless path; when none is found the background is still built, but with an empty path.
TEST_F(DialogTest, BackgroundImageIsProbedUnderThreeExtensions)
{
    WriteAsset("scenes/hall.png", WispTest::EncodeArgbPng(4, 4, std::vector<uint32_t>(16, 0xFF102030u)));
    struct Case {
        const char* image;
        const char* expected;
    };
    const Case cases[] = {{"scenes/hall", "scenes/hall"}, {"scenes/attic", ""}};
    for (const Case& c : cases) {
        TBaseDialog* dialog = Make("BaseDialog", std::string("name = 'd', x = 0, y = 0, w = 4, h = 4, image = '") +
                                                     c.image + "', childrenItems = \"Window{ name = 'w' }\"");
        dialog->LoadImages();
        TGameItem* background = AsGameItem(dialog->FindByName("background_fake"));
        ASSERT_NE(background, nullptr) << c.image;
        EXPECT_EQ(background->GetImagePath(), TString(c.expected)) << c.image;
    }
}

// The names of the hooks do not match their order: gameItemPostClick runs first and
// gameItemPreClick last, with the dialog's own OnLocate text and the common click handler in
// between.
TEST_F(DialogTest, ClickRunsPostClickLocateWindowClickThenPreClick)
{
    EXPECT_EQ(Eval("GameInfo = { gameItemPostClick = function() Say('post') end, "
                   "gameItemPreClick = function() Say('pre') end }"),
              "");
    struct Case {
        const char* fields;
        const char* expected;
    };
    // In the last row, pasting the name into script source would close the quote early and run
    // Say('x') as a call of its own. The expected log instead holds the whole name as one piece of
    // text.
    const Case cases[] = {
        {"name = 'located', x = 0, y = 0, OnLocate = \"Say('locate')\"", "post, locate, click located, pre"},
        {"name = 'plain', x = 0, y = 0", "post, click plain, pre"},
        // A name is data: it reaches the script as a string, never as code.
        {"name = \"odd') Say('x\", x = 0, y = 0", "post, click odd') Say('x, pre"},
    };
    for (const Case& c : cases) {
        ClearLog();
        TBaseDialog* dialog = Make("BaseDialog", c.fields);
        // The dialogs have no size in their fields and so cover one pixel at the origin, which is
        // where the click lands.
        EXPECT_TRUE(dialog->OnMouseDown(TPoint(0, 0)));
        EXPECT_EQ(Log(), c.expected) << c.fields;
    }
}

// Runs once with a period of 0.2 s and once with none. The dialog finds its skip windows by name,
// the prefixes skip_, skip_dis_ and skip_prog_ followed by its own name, and they are its siblings
// under the game window, not its children.
TEST_F(DialogTest, SkipTimerFillsOverSkipTimeThenShowsTheSkipButton)
{
    for (const char* skipTime : {"0.2", "nil"}) {
        SCOPED_TRACE(skipTime);
        // Assigning nil removes the Lua global, so the second pass is free of the period set by
        // the first.
        EXPECT_EQ(Eval(std::string("skipTime = ") + skipTime), "");
        TBaseDialog* dialog = Make("BaseDialog", "name = 'chest', x = 0, y = 0, w = 100, h = 100, show = true, "
                                                 "childrenItems = \"Window{ name = 'lid' }\"");
        mManager->RunScriptWithParent(mGame, "MakeDialog { Window { name = 'skip_chest', x = 0, y = 0, w = 9, h = 9 }, "
                                             "Window { name = 'skip_dis_chest', x = 0, y = 0, w = 9, h = 9 }, "
                                             "Progress { name = 'skip_prog_chest', x = 0, y = 0, w = 9, h = 9 } }");
        TWindow* skip = mGame->FindByName("skip_chest");
        TWindow* disabled = mGame->FindByName("skip_dis_chest");
        auto* bar = dynamic_cast<TProgress*>(mGame->FindByName("skip_prog_chest"));
        ASSERT_NE(skip, nullptr);
        ASSERT_NE(disabled, nullptr);
        ASSERT_NE(bar, nullptr);
        dialog->LoadImages();
        EXPECT_FALSE(skip->HasFlags(TWindow::kFlagVisible));
        Frame();
        // The period is read from the script at a step and not when the dialog is made; a missing
        // global gives 0.
        EXPECT_FLOAT_EQ(dialog->GetSkipTime(), std::string(skipTime) == "nil" ? 0.0f : 0.2f);
        // Disabled at the first step until its period is over; without a period at once live.
        EXPECT_EQ(skip->HasFlags(TWindow::kFlagEnabled), std::string(skipTime) == "nil");

        if (std::string(skipTime) == "nil") {
            // The bar is full at once: the enabled skip button shows at the first step.
            dialog->EnableSkipButton(true);
            Frame();
            EXPECT_TRUE(skip->HasFlags(TWindow::kFlagVisible));
            EXPECT_FALSE(disabled->HasFlags(TWindow::kFlagVisible));
            EXPECT_FLOAT_EQ(bar->GetProgress(), 1.0f);
        } else {
            // The script shows the skip windows and enables the skip button.
            dialog->ShowSkipButtons();
            dialog->EnableSkipButton(true);
            // Enabling alone does not reveal the skip button while the period is still running;
            // the disabled picture stays in its place.
            Frame();
            EXPECT_FALSE(skip->HasFlags(TWindow::kFlagVisible));
            EXPECT_TRUE(disabled->HasFlags(TWindow::kFlagVisible));
            Frames(5);
            EXPECT_FALSE(skip->HasFlags(TWindow::kFlagVisible));
            EXPECT_LT(dialog->GetSkipTimer(), 0.2f);
            // The bar is the elapsed share of the period: a timer at 0.1 s gives 0.1 / 0.2 = 0.5.
            // The loose limits below allow for the single frames stepped outside the counted five.
            EXPECT_NEAR(bar->GetProgress(), dialog->GetSkipTimer() / 0.2f, 1e-5f);
            EXPECT_GT(bar->GetProgress(), 0.3f);
            EXPECT_LT(bar->GetProgress(), 1.0f);
            // Another 200 ms are as long as the whole period, so the timer must now be full. The
            // live button and the disabled one swap at that point.
            Frames(10);
            EXPECT_TRUE(skip->HasFlags(TWindow::kFlagVisible));
            EXPECT_FALSE(disabled->HasFlags(TWindow::kFlagVisible));
        }
        // A held skip keeps the timer where it is.
        const float held = dialog->GetSkipTimer();
        dialog->SetSkipHeldByScript(true);
        dialog->ShowSkipButtons();
        Frames(5);
        EXPECT_FLOAT_EQ(dialog->GetSkipTimer(), held);
        // The next pass makes windows with the same names and looks them up by name, so this set
        // has to be gone first.
        mManager->SafeDestroyWindow(dialog);
        mManager->SafeDestroyWindow(skip);
        mManager->SafeDestroyWindow(disabled);
        mManager->SafeDestroyWindow(bar);
        Frame();
    }
}

// While a scene is closed its items do not exist, so changes to them are kept as records and
// questions about them are answered from those records, the newest one deciding.
TEST_F(DialogTest, ItemStateLogAnswersQueriesPerBitAndKind)
{
    TImageWindow* well = MakeWell();
    ASSERT_NE(well, nullptr);
    // SetItemState 0x5, then ResetItemState 0x1, on the closed scene.
    EXPECT_TRUE(well->RecordItemState("bucket", TItemStateRecord::kState, 0x5, true));
    // Clearing 0x1 after setting 0x5 leaves 0x4 as the only bit whose newest record says set.
    EXPECT_TRUE(well->RecordItemState("bucket", TItemStateRecord::kState, 0x1, false));
    EXPECT_TRUE(well->RecordItemState("glow", TItemStateRecord::kAppear, 0, false));
    EXPECT_TRUE(well->RecordItemState("rope", TItemStateRecord::kShown, 0, true));
    struct Case {
        const char* name;
        int32_t kind;
        int32_t bits;
        bool set;
        bool expected;
    };
    // One matching bit is enough: 0x5 still answers set because of 0x4, although 0x1 alone does
    // not. A bit without a record answers false, names are case-sensitive, and for the kinds other
    // than kState the bits must match too, as the last row shows.
    const Case cases[] = {
        {"bucket", TItemStateRecord::kState, 0x4, true, true},
        {"bucket", TItemStateRecord::kState, 0x1, false, true},
        // The newest record of bit 0x1 clears it: it no longer answers "set".
        {"bucket", TItemStateRecord::kState, 0x1, true, false},
        {"bucket", TItemStateRecord::kState, 0x5, true, true},
        {"bucket", TItemStateRecord::kState, 0x8, true, false},
        {"Bucket", TItemStateRecord::kState, 0x4, true, false},
        {"glow", TItemStateRecord::kAppear, 0, false, true},
        {"glow", TItemStateRecord::kAppear, 0, true, false},
        {"rope", TItemStateRecord::kShown, 0, true, true},
        {"rope", TItemStateRecord::kShown, 1, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(well->QueryItemState(c.name, c.kind, c.bits, c.set), c.expected)
            << c.name << " " << c.kind << " " << c.bits << " " << c.set;

    // A disappeared item that appears again answers "shown" once more.
    well->RecordItemState("glow", TItemStateRecord::kAppear, 0, true);
    // The older disappear record does not linger: after the new one, only the appear question is
    // answered with true.
    EXPECT_TRUE(well->QueryItemState("glow", TItemStateRecord::kAppear, 0, true));
    EXPECT_FALSE(well->QueryItemState("glow", TItemStateRecord::kAppear, 0, false));

    // Open content and dialogs without a description change their items themselves.
    WispTest::TLogCapture log;
    well->LoadImages();
    // A false result tells the caller that nothing was recorded and that the live item has to be
    // changed directly. This is a normal outcome, so it must not write to the log either.
    EXPECT_FALSE(well->RecordItemState("bucket", TItemStateRecord::kState, 0x2, true));
    TBaseDialog* empty = Make("BaseDialog", "name = 'empty', x = 0, y = 0");
    EXPECT_FALSE(empty->RecordItemState("bucket", TItemStateRecord::kState, 0x2, true));
    EXPECT_TRUE(log.Lines().empty());
}

// Records made while the scene is closed are applied to the built items in the order they were
// made, and each kind acts differently on items, emitters and plain windows.
TEST_F(DialogTest, ItemStateLogIsReplayedOntoItemsEmittersAndWindows)
{
    TImageWindow* well = MakeWell();
    ASSERT_NE(well, nullptr);
    // Through the game's functions on a closed scene: recorded, answered from the log.
    EXPECT_EQ(Eval("SetItemState('Well:bucket', 0x81) return IsItemState('Well:bucket', 0x80)"), "true");
    // The script call above set 0x81; clearing 0x1 here should leave 0x80 after the replay.
    well->RecordItemState("bucket", TItemStateRecord::kState, 0x1, false);
    well->RecordItemState("glow", TItemStateRecord::kShown, 0, true);
    well->RecordItemState("glow", TItemStateRecord::kAppear, 0, false);
    well->RecordItemState("rope", TItemStateRecord::kShown, 0, true);
    well->RecordItemState("bucket", TItemStateRecord::kAppear, 0, false);
    // No item has this name. The replay has to pass over the record and still use it up, so that
    // the list ends empty.
    well->RecordItemState("nobody", TItemStateRecord::kState, 0x1, true);
    // One record from the script call and six from the direct calls.
    ASSERT_EQ(well->GetItemStates().size(), 7u);

    // The order matters: the replay finds its targets by name, and they exist only after
    // LoadImages has built them.
    well->LoadImages();
    well->ApplyItemStates();
    EXPECT_TRUE(well->GetItemStates().empty());
    TGameItem* bucket = AsGameItem(well->FindByName("bucket"));
    ASSERT_NE(bucket, nullptr);
    EXPECT_EQ(bucket->GetState() & 0x81u, 0x80u);
    // A disappear record leaves the item fully transparent as well as hidden, so there is no fade
    // to watch after the replay.
    EXPECT_FLOAT_EQ(bucket->GetAlpha(), 0.0f);
    EXPECT_FALSE(bucket->HasFlags(TWindow::kFlagVisible));
    TFxEmitter* glow = AsFxEmitter(well->FindByName("glow"));
    ASSERT_NE(glow, nullptr);
    ASSERT_NE(glow->GetEffect(), nullptr);
    // The emitter got a shown record and then a disappear record. It ends up active but not shown,
    // so the two kinds do not simply overwrite each other.
    EXPECT_TRUE(glow->IsActive());
    EXPECT_FALSE(glow->IsShown());
    EXPECT_FALSE(glow->HasFlags(TWindow::kFlagVisible));
    EXPECT_TRUE(well->FindByName("rope")->HasFlags(TWindow::kFlagVisible));
    // With the log emptied, the same script function now answers from the live item.
    EXPECT_EQ(Eval("return IsItemState('Well:bucket', 0x1)"), "false");
}

// A GameItemEx starts with a state of its own, and the replay changes only the recorded bits: 3
// with 0x14 set is 0x17, and clearing 0x1 gives 0x16. Bit 0x2 comes from the description and
// survives.
TEST_F(DialogTest, ItemStateLogSetsThenClearsASplineItemsStateWord)
{
    TImageWindow* well = Make<TImageWindow>(
        "ImageWindow", "name = 'Well', x = 0, y = 0, w = 1024, h = 768, childrenItems = \"GameItemEx{ name = "
                       "'moth', state = 3 }\"");
    ASSERT_NE(well, nullptr);
    well->RecordItemState("moth", TItemStateRecord::kState, 0x14, true);
    well->RecordItemState("moth", TItemStateRecord::kState, 0x1, false);
    well->LoadImages();
    well->ApplyItemStates();
    TGameItemEx* moth = AsGameItemEx(well->FindByName("moth"));
    ASSERT_NE(moth, nullptr);
    EXPECT_EQ(moth->GetState(), 0x16u);
}

TEST_F(DialogTest, CommonRecordRoundTripsAndRefusesDamage)
{
    // The table has to exist before the scene is made, because the window fills its trigger map
    // from the entry under its own name at that time.
    EXPECT_EQ(Eval("ScenesHierarchy = { Well = { { 'door', 'x', 'y', 1 }, { 'stairs', 'x', 'y', 0 } } }"), "");
    TImageWindow* well = MakeWell();
    well->RecordItemState("bucket", TItemStateRecord::kState, 0x5, true);
    well->RecordItemState("glow", TItemStateRecord::kAppear, 0, false);
    TBuffer buffer;
    well->SerializeCommon(buffer);
    // A separate copy of the bytes, so that damaged variants can be cut from it without touching
    // the written buffer.
    const std::vector<uint8_t> bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());

    // This name has no entry in ScenesHierarchy, so flags found in the copy can only come from the
    // record. It is given a description because a dialog without one refuses RecordItemState,
    // which the loop below needs.
    TImageWindow* copy = Make<TImageWindow>("ImageWindow", "name = 'Copy', x = 0, y = 0, childrenItems = 'nil'");
    TBuffer reading;
    reading.Assign(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_TRUE(copy->DeserializeCommon(reading));
    ASSERT_EQ(copy->GetItemStates().size(), 2u);
    EXPECT_EQ(copy->GetItemStates()[0].mName, TString("bucket"));
    EXPECT_EQ(copy->GetItemStates()[0].mSetMask, 0x5);
    EXPECT_FALSE(copy->GetItemStates()[1].mSet);
    EXPECT_TRUE(copy->GetLayerFlag("door"));
    EXPECT_FALSE(copy->GetLayerFlag("stairs"));
    // An entry whose flag is false is stored as well, so stairs counts although its value reads
    // the same as that of an unknown name.
    EXPECT_EQ(copy->GetLayerFlagCount(), 2u);

    // Every cut, and counts larger than the data, fail the record and leave both parts empty.
    std::vector<std::vector<uint8_t>> damaged;
    // The cuts run from one byte up to one byte short of the full record, so a read can run out at
    // each possible place.
    for (size_t cut = 1; cut < bytes.size(); ++cut)
        damaged.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    // Read as a little-endian 32-bit number this is 0x7FFFFFFF, a count with no data behind it. It
    // must be refused before anything is sized from it.
    damaged.push_back({0xFF, 0xFF, 0xFF, 0x7F});
    std::vector<uint8_t> badMap = bytes;
    // The length stays right and only the last byte changes, so this refusal has to come from the
    // value 7 itself and not from running out of data.
    badMap[bytes.size() - 1] = 7;
    damaged.push_back(badMap);
    for (const std::vector<uint8_t>& record : damaged) {
        // Both parts are filled again before each attempt. Otherwise the emptiness checked below
        // could be left over from the previous failure.
        copy->RecordItemState("x", TItemStateRecord::kState, 1, true);
        copy->AddLayerFlag("x", true);
        WispTest::TLogCapture log;
        TBuffer bad;
        bad.Assign(record.data(), static_cast<int32_t>(record.size()));
        EXPECT_FALSE(copy->DeserializeCommon(bad)) << record.size();
        EXPECT_TRUE(copy->GetItemStates().empty()) << record.size();
        EXPECT_EQ(copy->GetLayerFlagCount(), 0u) << record.size();
        // One line per bad record: the failure is reported, but not once for each field.
        EXPECT_EQ(log.Lines().size(), 1u) << record.size();
    }
}

TEST_F(DialogTest, ScenesHierarchyFillsTheTriggerMap)
{
    {
        TImageWindow* plain = Make<TImageWindow>("ImageWindow", "name = 'Hall', x = 0, y = 0, renderScene = true");
        // Without the table "renderScene" is not read.
        EXPECT_EQ(plain->GetSceneTexture(), nullptr);
        // The same field gives a render scene further down, once the table exists.
        EXPECT_FALSE(plain->IsRenderScene());
        EXPECT_EQ(plain->GetLayerFlagCount(), 0u);
    }
    // The fourth field is the flag. The number 1 and the strings '1' and '1.0' count as set, while
    // 0 and the boolean true do not. The entry 'junk' is no table and is skipped, leaving five
    // names.
    EXPECT_EQ(Eval("ScenesHierarchy = { Hall = { { 'door', 'x', 'y', 1 }, { 'stairs', 'x', 'y', 0 }, "
                   "{ 'gate', 'x', 'y', '1' }, 'junk', { 'arch', 'x', 'y', '1.0' }, { 'hatch', 'x', 'y', true } } }"),
              "");
    TImageWindow* hall = Make<TImageWindow>("ImageWindow", "name = 'Hall', x = 0, y = 0, renderScene = true");
    ASSERT_NE(hall->GetSceneTexture(), nullptr);
    // No w or h was given, so the 1024 by 768 texture does not follow the window, which would be 1
    // by 1.
    EXPECT_EQ(hall->GetSceneTexture()->GetWidth(), 1024);
    EXPECT_EQ(hall->GetSceneTexture()->GetHeight(), 768);
    struct Case {
        const char* name;
        bool expected;
    };
    const Case cases[] = {{"door", true},  {"stairs", false}, {"gate", true},
                          {"arch", true},  {"hatch", false},  {"never", false}};
    for (const Case& c : cases)
        EXPECT_EQ(hall->GetLayerFlag(c.name), c.expected) << c.name;
    EXPECT_EQ(hall->GetLayerFlagCount(), 5u);
    // SetLayerFlag changes names already in the map and ignores others, whereas AddLayerFlag
    // creates the entry. An unknown name reads as false.
    hall->SetLayerFlag("never", true);
    EXPECT_EQ(hall->GetLayerFlagCount(), 5u);
    EXPECT_FALSE(hall->GetLayerFlag("never"));
    hall->AddLayerFlag("never", true);
    EXPECT_TRUE(hall->GetLayerFlag("never"));
    hall->SetLayerFlag("door", false);
    EXPECT_FALSE(hall->GetLayerFlag("door"));
    // The table exists but has no entry for this name, which gives an empty map and not an error.
    TImageWindow* attic = Make<TImageWindow>("ImageWindow", "name = 'Attic', x = 0, y = 0");
    EXPECT_EQ(attic->GetLayerFlagCount(), 0u);
}

TEST_F(DialogTest, SceneNamesSkipAndActionsOfTheSceneWindow)
{
    TImageWindow* main = Make<TImageWindow>("ImageWindow", "name = 'MainGameScene', x = 0, y = 0");
    // Made back to front: each new child is the front one.
    for (const char* name : {"LockLayer", "WindowLayer", "Attic", "Hall"})
        mManager->RunScriptWithParent(main, (std::string("MakeDialog { ImageWindow { name = '") + name +
                                             "', x = 0, y = 0 }, Window { name = 'plain' } }")
                                                .c_str());
    // Names come front to back, each followed by a space, including the last. LockLayer,
    // WindowLayer and the plain windows made beside them are left out.
    EXPECT_EQ(TImageWindow::CollectSceneNames(main), TString("Hall Attic "));
    // Only direct children are listed: the scenes inside MainGameScene do not appear here.
    EXPECT_EQ(TImageWindow::CollectSceneNames(mGame), TString("MainGameScene "));

    TImageWindow* game = Make<TImageWindow>("ImageWindow", "name = 'chest', x = 0, y = 0, OnSkipGame = \"Say('skip')\"");
    game->SkipGame();
    // The second call must not run the hook again. The skip also leaves the timer held, which the
    // next check relies on.
    game->SkipGame();
    EXPECT_EQ(Log(), "skip");
    EXPECT_TRUE(game->IsSkipHeldByScript());

    // Without the serializable flag the window record is the actions' alone.
    TImageWindow* closed = Make<TImageWindow>("ImageWindow", "name = 'shut', x = 0, y = 0, serializable = false");
    TBuffer record;
    closed->Serialize(record);
    EXPECT_EQ(record.GetSize(), 4);
    TBuffer full;
    game->Serialize(full);
    // The full record is 26 bytes against the 4 of the window that is not serializable. A change
    // of the saved layout shows up here first.
    EXPECT_EQ(full.GetSize(), 4 * 4 + 1 + 1 + 4 + 4);
    // Writing leaves the position at the end of the data, so the buffer has to be rewound before
    // it can be read.
    full.SetPosition(0);
    TImageWindow* copy = Make<TImageWindow>("ImageWindow", "name = 'copy', x = 0, y = 0");
    ASSERT_TRUE(copy->Deserialize(full));
    // The copy never skipped anything itself; its held state can only come from the record.
    EXPECT_TRUE(copy->IsSkipHeldByScript());
}

TEST_F(DialogTest, OffScreenWalkDrawsItemsBottomFirstWithoutClipping)
{
    // An empty table is enough for "renderScene" to be read; without any table the scene would get
    // no texture.
    EXPECT_EQ(Eval("ScenesHierarchy = {}"), "");
    TImageWindow* scene = Make<TImageWindow>(
        "ImageWindow", "name = 'Yard', x = 0, y = 0, w = 64, h = 48, show = true, renderScene = true, childrenItems = "
                       "\"ProbeItem{ name = 'low', image = 'images/pot', x = 0, y = 0 }, Window{ name = 'box', "
                       "ProbeItem{ name = 'inner', image = 'images/pot', x = 0, y = 0 } }, "
                       "ProbeItem{ name = 'bare', x = 0, y = 0 }, ProbeItem{ name = 'top', image = 'images/pot', "
                       "x = 0, y = 0 }\"");
    ASSERT_NE(scene->GetSceneTexture(), nullptr);
    // Building comes first: LoadSceneImages loads pictures into items that already exist.
    scene->LoadImages();
    EXPECT_EQ(Eval("LoadSceneImages('Yard')"), "");
    // LoadSceneImages enters items only: the item inside the plain window loads by hand.
    TGameItem* inner = AsGameItem(scene->FindByName("inner"));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetImageTexture(), nullptr);
    inner->LoadImage();
    // Animate draws the scene into its texture and returns true when it did. No window drawing is
    // needed for the probes to record anything.
    ASSERT_TRUE(scene->Animate());
    // The item without a picture is passed over; "inner" sits in a plain window.
    const std::vector<std::string> expected = {"low:2", "inner:2", "top:2"};
    // The order is back to front as described in the text, going down into the box between low and
    // top. The 2 is the clip mode that applies during this walk.
    EXPECT_EQ(TDrawProbeItem::Draws(), expected);
    // The walk changes the clip mode only for the draw and puts the old value back afterwards.
    EXPECT_EQ(AsGameItem(scene->FindByName("low"))->GetClipMode(), 0);
    TDrawProbeItem::Draws().clear();
    // With the switch off, the same call must leave the items undrawn.
    scene->SetRenderScene(false);
    scene->Animate();
    EXPECT_TRUE(TDrawProbeItem::Draws().empty());
}

// Checks the result of the walk in pixels: an item drawn into the scene texture must appear at its
// own scene position when that texture is drawn to the screen.
TEST_F(DialogTest, OffScreenPictureHoldsTheItemsPixels)
{
    EXPECT_EQ(Eval("ScenesHierarchy = {}"), "");
    TImageWindow* scene = Make<TImageWindow>(
        "ImageWindow", "name = 'Yard', x = 0, y = 0, w = 64, h = 48, show = true, renderScene = true, childrenItems = "
                       "\"PictureItem{ name = 'pot', image = 'images/pot', x = 4, y = 4 }\"");
    scene->LoadImages();
    EXPECT_EQ(Eval("LoadSceneImages('Yard')"), "");
    ASSERT_TRUE(scene->Animate());
    // The picture drawn over the back buffer shows the item where the scene has it.
    ASSERT_TRUE(mHarness.Renderer().BeginDraw());
    {
        TRenderer::Begin2dScope scope;
        // 512, 384 is the middle of the 1024 by 768 texture, so its top left corner falls on the
        // origin and scene coordinates equal back buffer coordinates.
        scene->GetSceneTexture()->DrawAt(512.0f, 384.0f, 1.0f, 1.0f, 0.0f, 0);
    }
    mHarness.Renderer().EndDraw();
    // The 8 by 8 picture at 4, 4 covers pixels 4 to 11 both ways. 6 and 11 lie inside, 11 being
    // its last pixel, while 2 and 20 lie outside. The mask drops the alpha byte from the
    // comparison.
    EXPECT_EQ(mHarness.Pixel(6, 6) & 0xFFFFFFu, 0x808080u);
    EXPECT_EQ(mHarness.Pixel(11, 11) & 0xFFFFFFu, 0x808080u);
    EXPECT_EQ(mHarness.Pixel(2, 2) & 0xFFFFFFu, 0u);
    EXPECT_EQ(mHarness.Pixel(20, 20) & 0xFFFFFFu, 0u);
}

// The script functions take the scene's name and work on its skip windows. Showing or disabling
// the button holds the timer, enabling it lets the timer go.
TEST_F(DialogTest, SkipButtonFunctionsHoldAndReleaseTheSkipTimer)
{
    TImageWindow* chest = Make<TImageWindow>("ImageWindow", "name = 'chest', x = 0, y = 0");
    mManager->RunScriptWithParent(mGame, "MakeDialog { Window { name = 'skip_chest', x = 0, y = 0, w = 9, h = 9 }, "
                                         "Window { name = 'skip_dis_chest', x = 0, y = 0, w = 9, h = 9 } }");
    TWindow* skip = mGame->FindByName("skip_chest");
    TWindow* disabled = mGame->FindByName("skip_dis_chest");
    EXPECT_EQ(Eval("ShowSkipButton('chest')"), "");
    EXPECT_TRUE(chest->IsSkipHeldByScript());
    EXPECT_TRUE(skip->HasFlags(TWindow::kFlagVisible));
    // ShowSkipButton reveals both windows at once; no frame has run yet that could choose between
    // them.
    EXPECT_TRUE(disabled->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(Eval("EnableSkipButton('chest', true)"), "");
    EXPECT_FALSE(chest->IsSkipHeldByScript());
    EXPECT_TRUE(skip->HasFlags(TWindow::kFlagEnabled));
    // Disabling takes the hold again, and removing then hides both windows without releasing it.
    EXPECT_EQ(Eval("EnableSkipButton('chest', false) RemoveSkipButton('chest')"), "");
    EXPECT_TRUE(chest->IsSkipHeldByScript());
    EXPECT_FALSE(skip->HasFlags(TWindow::kFlagEnabled));
    EXPECT_FALSE(skip->HasFlags(TWindow::kFlagVisible));
    EXPECT_FALSE(disabled->HasFlags(TWindow::kFlagVisible));
    // Names that are no scene do nothing.
    EXPECT_EQ(Eval("ShowSkipButton('skip_chest') SkipGame('nobody')"), "");
    // skip_chest is an existing window but not a scene, and nobody does not exist at all; both
    // calls must pass without a script error or a change.
    EXPECT_FALSE(skip->HasFlags(TWindow::kFlagVisible));
}

} // namespace
