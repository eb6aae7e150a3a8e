// The saver's set of game functions: the registration table against the game's under both
// flavours, item-state records by flavour, and the saver's own sound, item and scene functions
// driven from the window script.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "ScreenSaver/savergame.h"
#include "ScreenSaver/savergameitem.h"
#include "ScreenSaver/saverluarows.h"
#include "ScreenSaver/saverwindowtypes.h"
#include "core/foundation/tmtrandom.h"
#include "core/gui/twindowmanager.h"
#include "core/media/tassetmap.h"
#include "core/media/tsound.h"
#include "core/media/tsoundmanager.h"
#include "game/app/gamemain.h"
#include "game/rows/tgamebinding.h"
#include "game/scene/itemstatenames.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"
#include "game/scene/tispywindow.h"
#include "game/ui/tsoundcontoller.h"
#include "tests/support/flavoursupport.h"
#include "tests/support/gamesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// The game window of either program, made under its flavour.
class SaverLuaTableTest : public TGameTest, public TFlavourParam {
protected:
    // The flavour is already in force here, because mFlavour is built with the fixture. Window
    // types are registered before MakeGame, and the saver's own types are added after the common
    // ones, under the saver's flavour alone. A failed assertion here keeps the test body from
    // running with a null mGame.
    void SetUp() override
    {
        TGameTest::SetUp();
        RegisterProgramWindowTypes(*mManager, {"GameItem", "ImageWindow"});
        if (GetParam()->IsScreenSaver())
            Saver::RegisterSaverWindowTypes(*mManager);
        mGame = MakeGame();
        ASSERT_NE(mGame, nullptr);
    }
    // The reverse of SetUp: the fixture base goes down first and the game's singletons after it.
    // mFlavour is destroyed with the fixture object, so both steps still run under the tested
    // flavour.
    void TearDown() override
    {
        TGameTest::TearDown();
        ShutdownGameSingletons();
    }
    // Asks Lua for the type of a global. Reading an undefined global gives nil instead of an
    // error, so a name that was not registered comes back as the text "nil".
    std::string Type(const char* name) { return Eval(std::string("return type(") + name + ")"); }

    // A member rather than a local of SetUp, so that it covers SetUp, the test body and TearDown.
    TFlavourScope mFlavour{GetParam()};
    TGame* mGame = nullptr;
};

TEST_P(SaverLuaTableTest, EachProgramRegistersItsOwnSet)
{
    const bool saver = GetParam()->IsScreenSaver();
    // Checked in both directions: the saver's flavour has to make the saver's game class, and the
    // game's flavour must not.
    EXPECT_EQ(dynamic_cast<Saver::TSaverGame*>(mGame) != nullptr, saver);
    // One row per global with the type expected in either program. A "nil" marks a name which that
    // program leaves undefined.
    const struct {
        const char* mName;
        const char* mInGame;
        const char* mInSaver;
    } cases[] = {
        {"StartAni", "function", "nil"},
        {"StopAni", "function", "nil"},
        {"RemoveAni", "function", "nil"},
        {"IsAniActive", "function", "nil"},
        {"kParentGameScene", "number", "nil"},
        {"kActiveGameScene", "number", "nil"},
        {"kMainGameScene", "number", "nil"},
        {"kGlobal", "number", "nil"},
        {"GameItem3D_SetRotationAxis", "function", "nil"},
        {"GameItem3D_RotateZ", "function", "nil"},
        {"GameItem3D_GetModelPosition", "function", "nil"},
        {"GameItem3D_SetScaleVector", "function", "nil"},
        {"GetItemUnionName", "nil", "function"},
        {"GetNextAvailableItem", "nil", "function"},
        {"ApplyGameScenesProgress", "nil", "function"},
        {"DoOnLoadActiveGameScene", "nil", "function"},
        // Rebound or kept: defined in both.
        {"SerializeString", "function", "function"},
        {"LoadGameProgress", "function", "function"},
        {"PlaySound", "function", "function"},
        {"StartAniZoom", "function", "function"},
        {"StartAniZoomFrom", "function", "function"},
        {"StartAniMove", "function", "function"},
        {"ShowWindow", "function", "function"},
        {"GetScenesNames", "function", "function"},
    };
    // The trailing name identifies the failing row, since the line number is the same for the
    // whole table.
    for (const auto& c : cases)
        EXPECT_EQ(Type(c.mName), saver ? c.mInSaver : c.mInGame) << c.mName;
    if (!saver) {
        // The four scene constants exist in the game alone, so their values are compared only
        // there. Eval joins several results with a space.
        EXPECT_EQ(Eval("return kParentGameScene, kActiveGameScene, kMainGameScene, kGlobal"), "0 1 2 3");
    }
}

TEST_P(SaverLuaTableTest, CallingALeftOutFunctionIsAnErrorOfAnUndefinedGlobal)
{
    // One chunk serves both programs. The game has the function and answers false for an unknown
    // target. In the saver the global is nil, and calling it makes Lua raise an error, whose text
    // Eval hands back as the result.
    const std::string result = Eval("return StartAni({ type = 'Move', target = 'nothing' })");
    if (GetParam()->IsScreenSaver())
        EXPECT_NE(result.find("attempt to call global 'StartAni' (a nil value)"), std::string::npos) << result;
    else
        EXPECT_EQ(result, "false");
}

// The saver's records by the dialog's visibility, the game's by whether its content is there.
TEST_P(SaverLuaTableTest, ItemStatesAreRecordedByTheFlavoursRule)
{
    // The inner [[ ]] is a Lua long string, which lets the child's description keep its own
    // quotes. That child gives the dialog the content which LoadImages and UnloadImages switch
    // below.
    auto* hall = AsImageWindow(MakeDialogUnder(
        mGame, "ImageWindow { name = 'Hall', x = 0, y = 0, w = 100, h = 100, "
               "childrenItems = [[ GameItem { name = 'key', x = 0, y = 0, w = 10, h = 10 } ]] }"));
    ASSERT_NE(hall, nullptr);
    const bool saver = GetParam()->IsScreenSaver();
    // All four combinations of the two conditions. The game's column is the opposite of mLoaded,
    // the saver's the opposite of mVisible. Hidden and loaded is one of the two rows that tell the
    // rules apart: the game records nothing, the saver records.
    const struct {
        bool mVisible;
        bool mLoaded;
        bool mRecordedInGame;
        bool mRecordedInSaver;
    } cases[] = {
        {false, false, true, true},
        {false, true, false, true},
        {true, false, true, false},
        {true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mVisible ? "visible" : "hidden") + (c.mLoaded ? " loaded" : " empty"));
        // Both flags are set anew in each pass, so a row does not depend on the state the previous
        // one left.
        if (c.mLoaded)
            hall->LoadImages();
        else
            hall->UnloadImages();
        hall->ModifyFlags(TWindow::kFlagVisible, c.mVisible);
        // The return value tells whether a record was made, and that is what the two columns
        // predict.
        EXPECT_EQ(hall->RecordItemState("key", TItemStateRecord::kState, 8, true),
                  saver ? c.mRecordedInSaver : c.mRecordedInGame);
        // Drops the record just made, so the next combination starts without any.
        hall->ClearItemStates();
    }
    // A dialog without content of its own records nothing.
    auto* plain = AsImageWindow(MakeDialogUnder(mGame, "ImageWindow { name = 'Plain', x = 0, y = 0 }"));
    ASSERT_NE(plain, nullptr);
    // Hidden and not loaded is the combination for which both programs recorded above. The refusal
    // below therefore comes from the missing content and not from visibility.
    plain->ModifyFlags(TWindow::kFlagVisible, false);
    EXPECT_FALSE(plain->RecordItemState("key", TItemStateRecord::kState, 8, true));
}

// Runs each TEST_P above twice, once per flavour, with the flavour's name in the test's name.
INSTANTIATE_TEST_SUITE_P(Flavours, SaverLuaTableTest,
                         ::testing::Values(&TFlavour::Game(), &TFlavour::ScreenSaver()), FlavourParamName);

TEST(SaverLuaRevisionTest, TheRevisionNamesTheGamesRowsButForTheSaversOwn)
{
    // The same four names that the registration table above expects to be nil in the game.
    const std::set<std::string> saverOnly = {"GetItemUnionName", "GetNextAvailableItem", "ApplyGameScenesProgress",
                                             "DoOnLoadActiveGameScene"};
    // The names are C strings, so they are compared by content; equal names in two tables need not
    // share an address.
    const auto inGame = [](const char* name) {
        for (const TGameLuaRow& row : GameLuaRows()) {
            if (std::strcmp(row.mName, name) == 0)
                return true;
        }
        return false;
    };
    // A revision row has to name a game row or be one of the four, but not both. A misspelt name
    // fails: it is not in the game's rows, while its count of 0 in saverOnly says that it should
    // be.
    for (const TGameLuaRow& row : Saver::SaverLuaRowRevisions())
        EXPECT_EQ(inGame(row.mName), saverOnly.count(row.mName) == 0) << row.mName;
}

// Works on small made-up tables, so the merging rules are tested apart from the real rows.
TEST(SaverLuaRevisionTest, ARevisionLeavesOutReplacesAndAdds)
{
    // Two binders that do nothing. They are told apart by address alone, which is how the test
    // sees whose binder a revised row carries.
    const auto bindA = [](lua_State*, uint64_t, const char*) {};
    const auto bindB = [](lua_State*, uint64_t, const char*) {};
    const TGameLuaRow rows[] = {{"One", bindA}, {"Two", bindA}, {"Three", bindA}};
    // One row for each case: "Four" is new and gets added, "Two" has a null binder and is removed,
    // "Three" gets another binder, and "Five" asks to remove a name that is not there, which has
    // no effect.
    const TGameLuaRow revision[] = {{"Four", bindB}, {"Two", nullptr}, {"Three", bindB}, {"Five", nullptr}};
    const std::vector<TGameLuaRow> revised = ReviseGameLuaRows(rows, revision);
    // Fatal on a mismatch, because the lines below index the vector. Three rows less "Two" plus
    // "Four" makes 3.
    ASSERT_EQ(revised.size(), 3u);
    EXPECT_STREQ(revised[0].mName, "One");
    // The unary plus turns the captureless lambda into a plain function pointer that can be
    // compared with mBind.
    EXPECT_EQ(revised[0].mBind, +bindA);
    // A replaced row keeps its place among the game's rows.
    EXPECT_STREQ(revised[1].mName, "Three");
    EXPECT_EQ(revised[1].mBind, +bindB);
    // The added row comes last, although it stands first in the revision.
    EXPECT_STREQ(revised[2].mName, "Four");
    // An empty revision leaves all three rows in.
    EXPECT_EQ(ReviseGameLuaRows(rows, {}).size(), 3u);
}

// The saver's game window with its window types, under the saver's flavour.
class SaverLuaRowsTest : public TGameTest {
protected:
    // Prepares everything the game may look for before MakeGame runs: the sounds object, the
    // window types and the asset files. The pointers to the game and the sound controller are
    // taken afterwards.
    void SetUp() override
    {
        TGameTest::SetUp();
        mSounds = std::make_unique<TGameSounds>();
        RegisterProgramWindowTypes(*mManager, {"GameItem", "GameItemEx", "ImageWindow", "ISpyWindow", "FxEmitter"});
        Saver::RegisterSaverWindowTypes(*mManager);
        // Four empty tables, so that no default music or ambient sound adds to the counts that
        // Playing returns.
        WriteAsset("scripts/base/common/default_sounds.lua",
                   "Musics = {} Ambients = {} ISpyMusics = {} ISpyAmbients = {}");
        // Numbered from 1 without a gap, because the random test fills the number into "chime%d".
        for (const char* name : {"audio/sfx/chime1.ogg", "audio/sfx/chime2.ogg", "audio/sfx/chime3.ogg"})
            WriteAsset(name, OggToneFile(0.5));
        // Three seconds long. The voice-over test times its steps by this length.
        WriteAsset("audio/voice/lantern.ogg", OggToneFile(3.0));
        // The cast gives null if the flavour made another game class, and the assertion then stops
        // the test.
        mGame = dynamic_cast<Saver::TSaverGame*>(MakeGame());
        ASSERT_NE(mGame, nullptr);
        mController = &TSoundContoller::Instance();
        // Makes names such as itHidden and itAvailable known to Lua. The item descriptions in
        // these tests use them in their state fields.
        RegisterItemStateNames(mScript->GetOwnLuaState());
    }
    // mSounds is released while the game's window system still stands; the singletons go last.
    void TearDown() override
    {
        mSounds.reset();
        TGameTest::TearDown();
        ShutdownGameSingletons();
    }
    // Steps whole frames of 20 ms, 50 to a second. Adding 0.5 before the cast rounds to the
    // nearest frame, so a product that falls just short of a whole number does not lose one: 0.1 s
    // is 5 frames, 2.4 s is 120.
    void Run(double seconds)
    {
        for (int i = 0, n = static_cast<int>(seconds * 50.0 + 0.5); i < n; ++i)
            Frame(20);
    }
    // Whether the game window's asset map holds the sound, without loading it.
    bool Held(const std::string& key)
    {
        TAssetMap& map = mGame->GetAssetMap();
        // With auto-load on, the lookup itself would load the sound and the answer would be yes
        // for any existing file. The setting is turned back on before returning, since later plays
        // depend on it.
        map.SetAutoLoad(false);
        // Catches what the lookup logs for a sound that is not held, so it does not mix with the
        // test's own output.
        TLogCapture quiet;
        const bool held = map.GetSound(key.c_str()) != nullptr;
        map.SetAutoLoad(true);
        return held;
    }
    // Counts over the whole sound manager, not for one key.
    size_t Playing() { return TSoundManager::Instance()->PlayingCount(); }
    // The image window "Hall" under the game window, shown, at the given place.
    TImageWindow* ShownHall(const std::string& place = "x = 0, y = 0, w = 200, h = 200")
    {
        return AsImageWindow(MakeDialogUnder(mGame, "ImageWindow { name = 'Hall', " + place + ", show = true }"));
    }

    // The flavour is fixed here instead of coming from a parameter: this fixture tests the saver
    // alone.
    TFlavourScope mFlavour{&TFlavour::ScreenSaver()};
    std::unique_ptr<TGameSounds> mSounds;
    Saver::TSaverGame* mGame = nullptr;
    TSoundContoller* mController = nullptr;
};

TEST_F(SaverLuaRowsTest, SoundsComeFromTheAssetMapUnderTheirGroupSuffix)
{
    // PlaySoundType is good for one play: it picks the group in the asset key and is back at 0
    // afterwards.
    ASSERT_EQ(Eval("PlaySoundType = 1 PlaySound('audio/sfx/chime1.ogg', true) return PlaySoundType"), "0");
    // The group is part of the key, so one file played under two groups is two entries in the map.
    EXPECT_TRUE(Held("audio/sfx/chime1.ogg?group=1"));
    EXPECT_EQ(mController->FindSound("audio/sfx/chime1.ogg?group=1"), nullptr) << "kept by the controller";
    EXPECT_EQ(Playing(), 1u);
    // Stopped under the same key; under another the map loads another sound and stops nothing.
    ASSERT_EQ(Eval("StopSound('audio/sfx/chime1.ogg')"), "");
    // The play has put PlaySoundType back to 0, so this stop looked for "?group=0" and left the
    // sound of group 1 playing.
    EXPECT_EQ(Playing(), 1u);
    ASSERT_EQ(Eval("PlaySoundType = 2 StopSoundFaded('audio/sfx/chime1.ogg', 0)"), "");
    Run(0.1);
    EXPECT_EQ(Playing(), 0u);

    // Empty names read nothing; a missing sound says so and plays nothing.
    EXPECT_EQ(Eval("PlaySoundType = 2 PlaySound('', false) PlaySoundFaded('', false, 1) PlayVoiceOver('') "
                   "PlayRandomSound('', 3) StopVoiceOver('') return PlaySoundType"),
              "2");
    // Opened after the calls with empty names, so the count below covers the missing file alone.
    TLogCapture log;
    ASSERT_EQ(Eval("PlaySoundType = 0 PlaySound('audio/sfx/owl.ogg', false)"), "");
    // The message carries the full key with its group, not just the name the script gave.
    EXPECT_EQ(log.Matching("Sound asset not found: audio/sfx/owl.ogg?group=0").size(), 1u);
    EXPECT_EQ(Playing(), 0u);

    // A play takes the script's one-shot gain.
    const size_t before = Playing();
    // The gain of 0.5 serves this play and then reads 1 again, in the same way as PlaySoundType
    // falls back to 0.
    ASSERT_EQ(Eval("PlaySoundVolume = 0.5 PlaySoundFaded('audio/sfx/chime2.ogg', false, 0) return PlaySoundVolume"),
              "1");
    EXPECT_EQ(Playing(), before + 1);
}

// Predicts each pick from a copy of the generator, then checks both the chosen file and how far
// the generator has moved.
TEST_F(SaverLuaRowsTest, PlayRandomSoundDrawsFromTheGameWindowsGenerator)
{
    // 1 is the edge case with nothing to choose, 3 the ordinary one.
    for (const int count : {1, 3}) {
        SCOPED_TRACE(count);
        // A fixed seed makes the thirty picks the same in every run, so the final check on the
        // number of different picks cannot fail by chance.
        mGame->GetRandom().Seed(2024u + static_cast<uint32_t>(count));
        std::set<int> picks;
        for (int i = 0; i < 30; ++i) {
            // A copy, so that predicting does not advance the game's own generator. It has to be
            // taken before the call.
            MtRandom expected = mGame->GetRandom();
            const int n = MtRandomRange(expected, 1, count);
            ASSERT_EQ(Eval("PlayRandomSound('audio/sfx/chime%d.ogg', " + std::to_string(count) + ")"), "");
            const std::string key = "audio/sfx/chime" + std::to_string(n) + ".ogg?group=0";
            EXPECT_TRUE(Held(key)) << key;
            picks.insert(n);
            // Empties the map between passes; otherwise a chime loaded earlier would satisfy Held
            // even if this call had picked another.
            mGame->PurgeResources();
            // One draw a call, also for a count of 1.
            MtRandom drawn = mGame->GetRandom();
            // Both generators are asked for one more number from a wide range. They agree if the
            // call took exactly one draw; had it skipped the draw for a count of 1, the game's
            // generator would be a step behind.
            EXPECT_EQ(MtRandomRange(drawn, 1, 1000), MtRandomRange(expected, 1, 1000));
        }
        EXPECT_EQ(picks.size(), static_cast<size_t>(count));
    }
}

TEST_F(SaverLuaRowsTest, AVoiceOverDucksTheOthersForItsLengthAndItsStopBringsThemBack)
{
    ASSERT_EQ(Eval("VolumeFactorOnVoiceOver = 0.3 PlayVoiceOver('audio/voice/lantern.ogg')"), "");
    // Enough time for the fade down to reach the factor of 0.3.
    Run(0.5);
    EXPECT_NEAR(mController->GetDuckFactor(), 0.3f, 1e-4f);
    // 2.9 s into a voice of 3 s, so the others must still be held down.
    Run(2.4);
    EXPECT_NEAR(mController->GetDuckFactor(), 0.3f, 1e-4f) << "held until the voice ends";
    // Now 3.9 s in: the voice has ended and the fade back to full volume has had time to finish.
    Run(1.0);
    EXPECT_NEAR(mController->GetDuckFactor(), 1.0f, 1e-4f);

    ASSERT_EQ(Eval("PlayVoiceOver('audio/voice/lantern.ogg')"), "");
    Run(1.0);
    ASSERT_EQ(Eval("StopVoiceOver('audio/voice/lantern.ogg')"), "");
    // Part of the way back: the value lies strictly between 0.3 and 1, which shows a fade and not
    // a jump.
    Run(0.2);
    EXPECT_GT(mController->GetDuckFactor(), 0.3f);
    EXPECT_LT(mController->GetDuckFactor(), 1.0f);
    // Half a second after the stop the way back is complete.
    Run(0.3);
    EXPECT_NEAR(mController->GetDuckFactor(), 1.0f, 1e-4f);
    EXPECT_EQ(Playing(), 0u);
}

TEST_F(SaverLuaRowsTest, ZoomsStartFromOneWhateverTheItemShows)
{
    TImageWindow* hall = ShownHall();
    ASSERT_NE(hall, nullptr);
    // Two items, because the plain and the accelerated zoom are tested in the same run.
    TGameItem* bucket = MakeItemUnder(hall, "name = 'bucket', x = 10, y = 10, w = 20, h = 20");
    TGameItem* rope = MakeItemUnder(hall, "name = 'rope', x = 40, y = 10, w = 20, h = 20");
    ASSERT_NE(bucket, nullptr);
    ASSERT_NE(rope, nullptr);
    // The scene's actions step while it is the active scene.
    ASSERT_EQ(Eval("ActiveGameScene = 'Hall' SetItemZoom('bucket', 2) SetItemZoom('rope', 2)"), "");
    EXPECT_EQ(Eval("return StartAniZoom('bucket', 3, 1), StartAniZoomAcc('rope', 3, 1, 0)"), "true true");
    // After 0.1 s of 1 s the zoom is 1 + 0.1 * (3 - 1) = 1.2. Starting from the shown zoom of 2 it
    // would be 2.1. The tolerance is a little over one frame's step of 0.04.
    Run(0.1);
    EXPECT_NEAR(bucket->GetAniZoom(), 1.2f, 0.05f) << "a tenth of the way from 1 to 3";
    EXPECT_NEAR(rope->GetAniZoom(), 1.2f, 0.05f);
    // 1.1 s in all, past the end, so the zoom rests exactly on its target.
    Run(1.0);
    EXPECT_FLOAT_EQ(bucket->GetAniZoom(), 3.0f);
    EXPECT_FLOAT_EQ(rope->GetAniZoom(), 3.0f);
    // From the given zoom as in the game.
    EXPECT_EQ(Eval("return StartAniZoomFrom('rope', 4, 5, 1)"), "true");
    Run(0.5);
    // Half way from 4 to 5. The item showed 3 before, so the start was the number given and
    // neither 1 nor the shown zoom.
    EXPECT_NEAR(rope->GetAniZoom(), 4.5f, 0.05f);
}

TEST_F(SaverLuaRowsTest, StartAniAlphaFadesSceneItemsOnly)
{
    TImageWindow* hall = ShownHall();
    ASSERT_NE(hall, nullptr);
    TGameItem* key = MakeItemUnder(hall, "name = 'key', x = 10, y = 10, w = 20, h = 20");
    ASSERT_NE(key, nullptr);
    const float hallAlpha = hall->GetAlpha();
    TLogCapture log;
    // Three kinds of target: the scene window itself, an item in it, and a name that nothing has.
    ASSERT_EQ(Eval("StartAniAlpha('Hall', 0, 0.2) StartAniAlpha('key', 0.5, 0.2) StartAniAlpha('nothing', 0, 0)"), "");
    // Twice the fade's length, so a fade of the window would have shown by now.
    Run(0.4);
    EXPECT_FLOAT_EQ(hall->GetAlpha(), hallAlpha);
    EXPECT_TRUE(hall->HasFlags(TWindow::kFlagVisible));
    EXPECT_FLOAT_EQ(key->GetAlpha(), 0.5f);
    // The window and the unknown name are passed over without a message.
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SaverLuaRowsTest, AppearItemActsOnAShownSceneAndRecordsOnAHiddenOne)
{
    // A template for two scenes that differ in name and visibility. Both have an item called
    // "lamp", so the calls below must name the scene as well.
    const char* scene = "ImageWindow { name = '%s', x = 0, y = 0, w = 200, h = 200, show = %s, "
                        "childrenItems = [[ GameItem { name = 'lamp', x = 0, y = 0, w = 10, h = 10, state = itHidden } ]] }";
    auto* shown = AsImageWindow(MakeDialogUnder(mGame, TString::Format(scene, "Hall", "true").CStr()));
    auto* hidden = AsImageWindow(MakeDialogUnder(mGame, TString::Format(scene, "Attic", "false").CStr()));
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(hidden, nullptr);
    // Both scenes have their content loaded. Under the game's rule neither would record, so the
    // difference seen below comes from visibility alone.
    shown->LoadImages();
    hidden->LoadImages();
    TGameItem* lit = AsGameItem(shown->FindByName("lamp"));
    TGameItem* dark = AsGameItem(hidden->FindByName("lamp"));
    ASSERT_NE(lit, nullptr);
    ASSERT_NE(dark, nullptr);
    // The items are hidden twice over, by the window flag and by the itHidden state; appearing has
    // to undo both.
    lit->ModifyFlags(TWindow::kFlagVisible, false);
    dark->ModifyFlags(TWindow::kFlagVisible, false);

    ASSERT_EQ(Eval("AppearItem('Hall:lamp', 0.2) AppearItem('Attic:lamp', 0.2)"), "");
    // The shown scene's item fades in at once and nothing is recorded.
    EXPECT_TRUE(lit->HasFlags(TWindow::kFlagVisible));
    EXPECT_FALSE(lit->HasState(itHidden));
    EXPECT_FALSE(shown->QueryItemState("lamp", TItemStateRecord::kShown, 0, true));
    Run(0.3);
    EXPECT_FLOAT_EQ(lit->GetAlpha(), 1.0f);
    // The hidden one keeps ShowItem's two records, no appear record, and waits.
    EXPECT_TRUE(hidden->QueryItemState("lamp", TItemStateRecord::kShown, 0, true));
    // The last argument is the value recorded for the state bit: false means that itHidden is to
    // be cleared.
    EXPECT_TRUE(hidden->QueryItemState("lamp", TItemStateRecord::kState, itHidden, false));
    EXPECT_FALSE(hidden->QueryItemState("lamp", TItemStateRecord::kAppear, 0, true));
    EXPECT_FALSE(dark->HasFlags(TWindow::kFlagVisible));
    EXPECT_TRUE(dark->HasState(itHidden));
    // Replayed as the scene is shown.
    hidden->ApplyItemStates();
    EXPECT_TRUE(dark->HasFlags(TWindow::kFlagVisible));
    EXPECT_FALSE(dark->HasState(itHidden));
}

TEST_F(SaverLuaRowsTest, TheNextAvailableItemIsTheFirstAmongTheScenesOwnChildren)
{
    // Placed away from the origin, so that screen coordinates differ from those inside the scene.
    TImageWindow* hall = ShownHall("x = 7, y = 3, w = 300, h = 300");
    ASSERT_NE(hall, nullptr);
    // -1000 answers both for a scene without a suitable item and for a scene that does not exist.
    EXPECT_EQ(Eval("return GetNextAvailableItem('Hall', false), GetNextAvailableItem('Nowhere', true)"),
              "-1000 -1000");
    // Only inside a child window: not a direct child.
    TWindow* shelf = MakeDialogUnder(hall, "Window { name = 'shelf', x = 0, y = 0, w = 100, h = 100 }");
    // Available in itself, so its depth in the tree is the one reason to pass it over.
    ASSERT_NE(MakeItemUnder(shelf, "name = 'cup', x = 0, y = 0, w = 10, h = 10, state = itAvailable"), nullptr);
    EXPECT_EQ(Eval("return GetNextAvailableItem('Hall', false)"), "-1000");
    // Direct children that are not available, or on their way out, or hidden, do not count.
    ASSERT_NE(MakeItemUnder(hall, "name = 'plate', x = 0, y = 0, w = 10, h = 10, state = 0"), nullptr);
    ASSERT_NE(MakeItemUnder(hall, "name = 'spoon', x = 0, y = 0, w = 10, h = 10, state = itAvailable + itGoEliminate"),
              nullptr);
    // Available by its state but with the visible flag off, which has to rule it out too.
    TGameItem* knife = MakeItemUnder(hall, "name = 'knife', x = 0, y = 0, w = 10, h = 10, state = itAvailable");
    ASSERT_NE(knife, nullptr);
    knife->ModifyFlags(TWindow::kFlagVisible, false);
    EXPECT_EQ(Eval("return GetNextAvailableItem('Hall', false)"), "-1000");
    // Centres in screen pixels, halves truncated.
    ASSERT_NE(MakeItemUnder(hall, "name = 'jug', x = 100, y = 40, w = 21, h = 11, state = itAvailable"), nullptr);
    // The second argument picks the coordinate, false for x and true for y. x is 7 + 100 + 21 / 2
    // = 117 and y is 3 + 40 + 11 / 2 = 48, with the halves cut to 10 and 5.
    EXPECT_EQ(Eval("return GetNextAvailableItem('Hall', false), GetNextAvailableItem('Hall', true)"), "117 48");
}

TEST_F(SaverLuaRowsTest, UnionNamesAnglesAndModelAnimationsOfOtherWindows)
{
    TImageWindow* hall = ShownHall();
    ASSERT_NE(hall, nullptr);
    TGameItem* rope = MakeItemUnder(hall, "name = 'rope', unionName = 'gear', x = 0, y = 0, w = 10, h = 10");
    TGameItem* bucket = MakeItemUnder(hall, "name = 'bucket', x = 0, y = 0, w = 10, h = 10");
    ASSERT_NE(rope, nullptr);
    ASSERT_NE(bucket, nullptr);
    // An item without a union name answers with its own name. A window that is no item and an
    // unknown name give an empty text, which the brackets make visible.
    EXPECT_EQ(Eval("return GetItemUnionName('rope'), GetItemUnionName('bucket'), '[' .. GetItemUnionName('Hall') .. "
                   "GetItemUnionName('nothing') .. ']'"),
              "gear bucket []");

    ASSERT_EQ(Eval("SetItemAngle('rope', 90) SetItemAngle('Hall', 90)"), "");
    // The script gives degrees and the item keeps radians, so 90 becomes half of pi. The same call
    // on the scene window is passed over.
    EXPECT_NEAR(rope->GetAngle(), 1.5707964f, 1e-6f);

    // Neither an image window nor an item without a model takes a model animation.
    ASSERT_EQ(Eval("Start3DAnimation('Hall', 'open', 3) Start3DAnimation('rope', 'open', 3)"), "");
    EXPECT_FALSE(dynamic_cast<Saver::TGameItem*>(rope)->HasModel());
}

TEST_F(SaverLuaRowsTest, RestartISpyKeepsTheLocalItemAndBuildsTheListOnceMore)
{
    auto* cellar = AsISpyWindow(MakeDialogUnder(
        mGame, "ISpyWindow { name = 'Cellar', childrenItems = \"GameItem { name = 'coin', x = 0, y = 0, w = 5, h = 5, "
               "state = itAvailable }\" }"));
    ASSERT_NE(cellar, nullptr);
    // The local item is set first so that there is something to lose. Restarting a scene that does
    // not exist has no effect and raises no error.
    ASSERT_EQ(Eval("InitISpy('Cellar', 'coin') RestartISpy('Cellar') RestartISpy('nothing')"), "");
    EXPECT_EQ(cellar->GetLocalItemName(), "coin") << "the game clears it first";
    EXPECT_FALSE(cellar->IsKeepListed());
}

} // namespace
