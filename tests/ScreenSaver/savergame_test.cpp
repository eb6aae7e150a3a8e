// The saver's game window made by a script on a clock the test moves: its construction and
// task, the developer keys with and without cheat mode, ShowWindow per kind of window with the
// scene saves it calls, the pause, and the asset map emptied under a playing sound.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScreenSaver/savergame.h"
#include "ScreenSaver/saverwindowtypes.h"
#include "core/foundation/tassetmanager.h"
#include "core/foundation/tkeycodes.h"
#include "core/foundation/tsettings.h"
#include "core/gui/twindowmanager.h"
#include "core/media/tgamestate.h"
#include "core/media/tsound.h"
#include "core/media/tsoundinstance.h"
#include "game/app/gamemain.h"
#include "game/base/toggleactivewindow.h"
#include "game/base/toolservices.h"
#include "game/minigames/tscene3d.h"
#include "game/scene/tfxemitter.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"
#include "tests/support/gamesupport.h"
#include "tests/support/imagesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/rendersupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// A window the "E" key switches, standing for the spline editor.
class TToggleProbe : public TWindow, public TToggleActiveWindow {
public:
    // Registered as the factory for the "SplineEditor" type, so a script can make the probe by
    // that name.
    static TWindow* Create() { return new TToggleProbe(); }
    void ToggleActive() override { ++mToggles; }
    int mToggles = 0;
};

// The scene saves ShowWindow asks for, in order.
class TRecordingSaves : public Saver::TSceneSaves {
public:
    // The list belongs to the fixture and is only appended to here, so it must outlive this
    // object, which the game takes over.
    explicit TRecordingSaves(std::vector<std::string>* calls) : mCalls(calls) { }
    // Nothing is loaded; the entry records the call and the scene's name, such as "load Well".
    void LoadScene(::TGame&, TWindow* scene) override { mCalls->push_back(std::string("load ") + scene->GetName().CStr()); }
    void SaveSceneAndCommon(::TGame&, TWindow* scene) override
    {
        mCalls->push_back(std::string("save ") + scene->GetName().CStr());
    }

private:
    std::vector<std::string>* mCalls;
};

// Builds a saver game window from a script, with the real window types beside a probe for the
// spline editor and a recorder for scene saves. Tests drive it through Lua calls, key handlers and
// Frame, then read back Lua globals, window flags and the recorded saves.
class SaverGameTest : public TGameTest {
protected:
    void SetUp() override
    {
        TGameTest::SetUp();
        mSounds = std::make_unique<TGameSounds>();
        // The types have to be registered before a script names them, so this comes ahead of
        // MakeGame and the dialogs the tests make.
        RegisterProgramWindowTypes(*mManager, {"GameItem", "ImageWindow", "FxEmitter", "Scene3D"});
        Saver::RegisterSaverWindowTypes(*mManager);
        mManager->RegisterWindowType("SplineEditor", &TToggleProbe::Create);
        WriteAsset("fx/smoke.lua", "n = 0 RegisterDataSource('wind', 2, 0.5)");
        WriteAsset("fx/square.png", EncodeArgbPng(21, 21, std::vector<uint32_t>(21 * 21, 0xFFFFFFFFu)));
        // Scripts name this image without its extension, as 'images/scenes/well'.
        WriteAsset("images/scenes/well.png", EncodeArgbPng(4, 4, std::vector<uint32_t>(16, 0xFF203040u)));
        // Starts from the opposite value, so that the "1" found later can be credited to the
        // game's construction.
        SetConfigValue("vsync", "0");
        // The description carries runCE = 1 on purpose: a test later checks that the saver's game
        // does not take it over.
        mGame = dynamic_cast<Saver::TSaverGame*>(MakeGame(", runCE = 1"));
        ASSERT_NE(mGame, nullptr);
        RegisterEmitterFxLua(mScript);
        // The game owns the recorder, while its entries go to mSaves, where the test can still
        // read them.
        mGame->SetSceneSaves(std::make_unique<TRecordingSaves>(&mSaves));
    }
    void TearDown() override
    {
        // Tests switch cheats on through the configuration, so the value is put back for whichever
        // test runs next.
        SetConfigValue(SettingKeys::kCheatMode, "0");
        ResetDebugToolFlags();
        mSounds.reset();
        TGameTest::TearDown();
        ShutdownGameSingletons();
    }
    TWindow* Under(TWindow* parent, const std::string& text) { return MakeDialogUnder(parent, text); }
    TWindow* Find(const char* name) { return mScreen->FindByName(name); }

    TRenderHarness mHarness{64, 48};
    std::unique_ptr<TGameSounds> mSounds;
    // Not owned by the fixture; it points at the window the script made.
    Saver::TSaverGame* mGame = nullptr;
    std::vector<std::string> mSaves;
};

TEST_F(SaverGameTest, ConstructionSetsVsyncAndInitReadsNoEdition)
{
    EXPECT_EQ(GetConfigValue("vsync", ""), "1");
    // SetUp passed runCE = 1, so false here means the value was ignored.
    EXPECT_FALSE(mGame->IsRunCE());
    EXPECT_EQ(mScreen->FindByName("GameField"), mGame);
    EXPECT_EQ(Eval("return beginGames"), "1");
    EXPECT_FALSE(IsEditMode());
    EXPECT_FALSE(gDebugShowText);
}

TEST_F(SaverGameTest, TheTaskRunsThroughAPauseAndStandsStillInactive)
{
    Frame();
    Frame();
    // One later frame adds 0.02 s, yet these two together give 0.02: the first contributes no
    // time.
    const double before = std::stod(Eval("return GameTotalTime"));
    EXPECT_NEAR(before, 0.02, 1e-5);
    // The game's pause does not hold the saver's task.
    ASSERT_EQ(Eval("SetGamePause(true)"), "");
    Frame();
    EXPECT_NEAR(std::stod(Eval("return GameTotalTime")), before + 0.02, 1e-5);
    // The task's own frame time is checked too, so the total cannot have moved by some other
    // route.
    EXPECT_NEAR(mGame->GetGameThread()->GetLastFrameTime(), 0.02f, 1e-5f);

    // Inactive: the frame time is 0 and nothing runs.
    gGameActive = false;
    Frame();
    // An exact comparison is right here, since the delta must be zero and not merely small.
    EXPECT_EQ(mGame->GetFrameDelta(), 0.0f);
    // Still one frame past the first reading; a running task would have reached before + 0.04.
    EXPECT_NEAR(std::stod(Eval("return GameTotalTime")), before + 0.02, 1e-5);
}

TEST_F(SaverGameTest, ResumingWaitsForTheGameStatePauseAndActivity)
{
    const struct {
        const char* mPauseState;
        bool mActive;
        bool mResumed;
    } cases[] = {{"0", true, true}, {"1", true, false}, {"0", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mPauseState) + (c.mActive ? " active" : " inactive"));
        // Each case starts from a clock known to be paused, otherwise a resume left over from the
        // previous case could pass for this one's.
        mGame->SetGamePause(true);
        ASSERT_TRUE(gGameClock->IsPaused());
        TGameState::Get()->SetState("kPause", c.mPauseState);
        gGameActive = c.mActive;
        // This is a request that can be refused: the clock runs again only if the stored pause
        // state is "0" and the game is active.
        mGame->SetGamePause(false);
        EXPECT_EQ(!gGameClock->IsPaused(), c.mResumed);
    }
}

TEST_F(SaverGameTest, DeveloperKeysActOnlyInCheatMode)
{
    ASSERT_EQ(Eval("hints = 0 skips = 0 function Cheat_UnlockHint() hints = hints + 1 end "
                   "function Cheat_SkipLevel() skips = skips + 1 end"),
              "");
    TWindow* hidden = Under(mGame, "Window { name = 'hiddenroom', x = 0, y = 0, w = 10, h = 10 }");
    // This disabled window is made before the enabled one, so a search that ignored the flag could
    // pick its scene first.
    hidden->ModifyFlags(TWindow::kFlagEnabled, false);
    auto* firstScene = static_cast<TScene3D*>(Under(hidden, "Scene3D { name = 'first' }"));
    TWindow* room = Under(mGame, "Window { name = 'room', x = 0, y = 0, w = 10, h = 10 }");
    auto* secondScene = static_cast<TScene3D*>(Under(room, "Scene3D { name = 'second' }"));
    auto* editor = static_cast<TToggleProbe*>(Under(mGame, "SplineEditor { name = 'SplineEditor' }"));
    TGameItem* lamp = MakeItemUnder(mGame, "name = 'lamp', x = 50, y = 60, w = 10, h = 10");
    ASSERT_NE(lamp, nullptr);

    const struct {
        int8_t mKey;
        int32_t mModifiers;
        bool mCheats;
        // What OnKeyDown returns, which is separate from whether the key did something: "H" and
        // Space act and still answer false, while Escape answers true and changes nothing checked
        // here.
        bool mAnswer;
        // The backquote row with modifiers 6, which is 4 and 2 together, expects neither the edit
        // nor the text switch.
        const char* mEffect; // checked below by name
    } cases[] = {
        {static_cast<int8_t>(kKeyEscape), 0, false, true, "none"},
        {'C', 0, false, false, "none"},
        {'`', 4, false, false, "none"},
        {'H', 0, false, false, "none"},
        {static_cast<int8_t>(kKeyEscape), 0, true, true, "none"},
        {'C', 0, true, true, "scene"},
        {'E', 1, true, true, "spline"},
        {'`', 4, true, true, "edit"},
        {'`', 2, true, true, "text"},
        {'`', 6, true, false, "none"},
        {'H', 0, true, false, "hint"},
        {' ', 0, true, false, "skip"},
        {'S', 2, true, false, "skip"},
        {static_cast<int8_t>(kKeyLeft), 0, true, false, "none"},
        {'`', 4, true, true, "edit"},
        {'Q', 0, true, false, "none"},
    };
    // Expected totals carried across the rows and compared after every key, so an effect in a row
    // that should have none shows up at once.
    int hints = 0, skips = 0, splines = 0;
    bool edit = false, text = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << static_cast<int>(c.mKey) << " modifiers " << c.mModifiers
                                        << (c.mCheats ? " cheats" : ""));
        SetConfigValue(SettingKeys::kCheatMode, c.mCheats ? "1" : "0");
        const std::string effect = c.mEffect;
        hints += effect == "hint";
        skips += effect == "skip";
        splines += effect == "spline";
        // Exclusive or flips the flag on an "edit" row and leaves it otherwise. Two such rows take
        // it on and then off again.
        edit ^= effect == "edit";
        text ^= effect == "text";
        const bool secondWasOn = secondScene->IsEditorOn();
        EXPECT_EQ(mGame->OnKeyDown(c.mKey, c.mModifiers), c.mAnswer);
        // Eval joins several results with a space: after the "H" row with cheats on, this reads "1
        // 0".
        EXPECT_EQ(Eval("return hints, skips"), std::to_string(hints) + " " + std::to_string(skips));
        EXPECT_EQ(editor->mToggles, splines);
        EXPECT_EQ(IsEditMode(), edit);
        EXPECT_EQ(gDebugShowText, text);
        // The scene under the inactive window is passed over.
        EXPECT_FALSE(firstScene->IsEditorOn());
        // The inequality acts as a flip: on a "scene" row the editor's state must be the reverse
        // of what it was before the key, on other rows the same.
        EXPECT_EQ(secondScene->IsEditorOn(), secondWasOn != (effect == "scene"));
        if (effect == "scene") {
            EXPECT_EQ(mManager->GetFocus(), secondScene);
        }
    }
    EXPECT_FALSE(IsEditMode()) << "toggled twice";

    // Arrows move the captured item only in edit mode.
    const TRect start = lamp->GetRect();
    mGame->SetCapturedItem(lamp);
    // Cheat mode is still on from the last row, so it is the missing edit mode that keeps the lamp
    // in place.
    EXPECT_FALSE(mGame->OnKeyDown(static_cast<int8_t>(kKeyRight), 0));
    EXPECT_EQ(lamp->GetRect(), start);
    SetEditMode(true);
    // Two steps right and one left make +1 across; one down and two up make -1 down. The keys
    // answer false even though they move the item.
    for (int32_t key : {kKeyRight, kKeyRight, kKeyDown, kKeyUp, kKeyUp, kKeyLeft})
        EXPECT_FALSE(mGame->OnKeyDown(static_cast<int8_t>(key), 0));
    EXPECT_EQ(lamp->GetRect().left, start.left + 1);
    EXPECT_EQ(lamp->GetRect().top, start.top - 1);
    mGame->SetCapturedItem(nullptr);
    // Edit mode is still on, so this covers an arrow key with no item captured.
    EXPECT_FALSE(mGame->OnKeyDown(static_cast<int8_t>(kKeyRight), 0));

    // The console's character.
    EXPECT_FALSE(mGame->OnChar("a"));
    SetConfigValue(SettingKeys::kCheatMode, "0");
    EXPECT_FALSE(mGame->OnChar("`"));
}

TEST_F(SaverGameTest, ShowWindowByKindWithItsSavesSparklesAndText)
{
    TWindow* well = Under(mGame, "ImageWindow { name = 'Well', x = 0, y = 0, w = 100, h = 100, "
                                 "image = 'images/scenes/well', childrenItems = [[ Window { name = 'rope', "
                                 "x = 0, y = 0, w = 5, h = 5 } ]] }");
    // ShowWindow treats windows by kind, so the test first makes sure the script really produced
    // an image window.
    ASSERT_NE(AsImageWindow(well), nullptr);
    TWindow* panel = Under(mGame, "Window { name = 'panel', x = 0, y = 0, w = 10, h = 10 }");
    TFxEmitter* smoke = AsFxEmitter(Under(panel, "FxEmitter { name = 'smoke', fx = 'smoke', active = true }"));
    ASSERT_NE(smoke, nullptr);
    TGameItem* lamp = MakeItemUnder(mGame, "name = 'lamp', x = 0, y = 0, w = 10, h = 10");
    ASSERT_NE(lamp, nullptr);

    // Capturing starts before the first call, so the check for log lines further down covers the
    // scene and the panel as well as the lamp.
    TLogCapture log;
    ASSERT_EQ(Eval("ShowWindow('Well', false, '')"), "");
    EXPECT_EQ(mSaves, std::vector<std::string>{"save Well"});
    EXPECT_FALSE(well->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(Find("rope"), nullptr) << "its content goes with it";
    // The third argument is Lua text to run; the global it sets proves that it ran.
    ASSERT_EQ(Eval("ShowWindow('Well', true, 'shownText = 1')"), "");
    EXPECT_EQ(mSaves, (std::vector<std::string>{"save Well", "load Well"}));
    EXPECT_TRUE(well->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(Eval("return shownText"), "1");
    // Hiding removed the rope, so finding it again means the content was rebuilt when the scene
    // was shown.
    EXPECT_NE(Find("rope"), nullptr);
    EXPECT_EQ(mGame->GetSparkleCountdown(), 15.0f);

    // A plain window: its visible flag and its emitters follow.
    ASSERT_TRUE(smoke->IsActive());
    ASSERT_EQ(Eval("ShowWindow('panel', false, '')"), "");
    EXPECT_FALSE(panel->HasFlags(TWindow::kFlagVisible));
    EXPECT_FALSE(smoke->IsActive());
    ASSERT_EQ(Eval("ShowWindow('panel', true, '')"), "");
    EXPECT_TRUE(panel->HasFlags(TWindow::kFlagVisible));
    EXPECT_TRUE(smoke->IsActive());

    // A scene item fades out over 0.25 s, without a log line.
    ASSERT_EQ(Eval("ShowWindow('lamp', false, '')"), "");
    // Ten frames of 50 ms make 0.5 s, twice the length of the fade.
    for (int i = 0; i < 10; ++i)
        Frame(50);
    EXPECT_EQ(lamp->GetAlpha(), 0.0f);
    EXPECT_TRUE(log.Matching("ShowWindow").empty());

    // A missing name: nothing, not even the text.
    ASSERT_EQ(Eval("ShowWindow('nowhere', true, 'ranForNothing = 1')"), "");
    EXPECT_EQ(Eval("return ranForNothing"), "nil");
    // Still the two entries from the image window: the panel, the lamp and the missing name asked
    // for no saves.
    EXPECT_EQ(mSaves.size(), 2u);
}

// With cheats on, "H" makes the active scene's skip available at once and Space presses it; a
// scene that is no image window is left alone.
TEST_F(SaverGameTest, HintAndSkipKeysCompleteAndPressTheActiveScenesSkip)
{
    SetConfigValue(SettingKeys::kCheatMode, "1");
    // The cheat functions exist but do nothing, so what changes comes from the key handling
    // itself. The skip time keeps the button from being available straight away.
    ASSERT_EQ(Eval("function Cheat_UnlockHint() end function Cheat_SkipLevel() end skipTime = 30"), "");
    auto* scene = dynamic_cast<TImageWindow*>(
        Under(mGame, "ImageWindow { name = 'chest', x = 0, y = 0, w = 100, h = 100, show = true }"));
    ASSERT_NE(scene, nullptr);
    // The button belongs to the scene through its name, "skip_" followed by "chest". Its command
    // counts presses and copes with a counter not yet set.
    Under(mGame, "Button { name = 'skip_chest', x = 0, y = 0, w = 9, h = 9, command = function() pressed = "
                 "(pressed or 0) + 1 end }");
    // Called once the button exists; the check below confirms that it then starts disabled, which
    // "H" has to change.
    scene->ResetButtons();
    TWindow* skip = Find("skip_chest");
    ASSERT_NE(skip, nullptr);
    ASSERT_FALSE(skip->HasFlags(TWindow::kFlagEnabled));

    // With a scene name that matches no window, the key must leave the button as it is.
    ASSERT_EQ(Eval("ActiveGameScene = 'nowhere'"), "");
    EXPECT_FALSE(mGame->OnKeyDown('H', 0));
    EXPECT_FALSE(skip->HasFlags(TWindow::kFlagEnabled));

    ASSERT_EQ(Eval("ActiveGameScene = 'chest'"), "");
    EXPECT_FALSE(mGame->OnKeyDown('H', 0));
    EXPECT_TRUE(skip->HasFlags(TWindow::kFlagEnabled));
    // "H" enables the button without pressing it. The fallback table covers a queue that has not
    // been created yet.
    EXPECT_EQ(Eval("return #(gCommandQueue or {})"), "0");
    EXPECT_FALSE(mGame->OnKeyDown(' ', 0));
    ASSERT_EQ(Eval("return #gCommandQueue"), "1");
    // Space only queues the button's command, so the test runs the entry by hand and sees exactly
    // one press.
    EXPECT_EQ(Eval("gCommandQueue[1]() return pressed"), "1");
}

TEST_F(SaverGameTest, PurgingUnderALoopingSoundLetsItPlayAndTheNextAskLoadsAgain)
{
    WriteAsset("audio/sfx/bell.ogg", OggToneFile(0.5));
    std::shared_ptr<TSound> bell = mGame->GetControllerSound("audio/sfx/bell.ogg?group=0");
    ASSERT_NE(bell, nullptr);
    // The first argument makes it loop, so the half-second tone does not run out during the frames
    // below.
    std::shared_ptr<TSoundInstance> playing = bell->Play(true, 0.0f);
    // A weak pointer watches the sound without keeping it alive. Once the test's own reference is
    // dropped on the next line, the asset map and the playing voice are left to hold it.
    const std::weak_ptr<TSound> watched = bell;
    bell.reset();
    ASSERT_EQ(Eval("PurgeResources()"), "");
    EXPECT_EQ(mGame->GetAssetMap().GetSize(), 0u);
    // The voice holds the sound: it plays on, and its sound lives.
    EXPECT_FALSE(watched.expired());
    EXPECT_FALSE(playing->IsStopping());
    // Playback also has to come through several updates after the purge, not just the call itself.
    for (int i = 0; i < 5; ++i)
        Frame();
    std::shared_ptr<TSound> again = mGame->GetControllerSound("audio/sfx/bell.ogg?group=0");
    ASSERT_NE(again, nullptr);
    // The map was empty, so a size of 1 shows that asking again put the sound back in it.
    EXPECT_EQ(mGame->GetAssetMap().GetSize(), 1u);
    ASSERT_EQ(Eval("ReleaseResources()"), "");
    EXPECT_EQ(mGame->GetAssetMap().GetSize(), 0u);
    // A looping voice would not end by itself, so it is stopped before the fixture is torn down.
    playing->Stop(0.0f);
}

} // namespace
