// The player profiles on a temporary user folder: players made, chosen and deleted through the
// scripts' functions, properties and their defaults, blobs whole and damaged, the achievements
// record per player, the sound and display options, and the functions once the profiles are gone.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/gui/tbutton.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/tscreen.h"
#include "core/media/tprefsdb.h"
#include "core/media/tsoundmanager.h"
#include "game/base/tbuffer.h"
#include "game/ui/tachievements.h"
#include "game/ui/tcustomcursor.h"
#include "game/ui/tsettings.h"
#include "game/ui/tsoundcontoller.h"
#include "tests/support/flavoursupport.h"
#include "tests/support/gamesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/prefssupport.h"
#include "tests/support/profilewriter/profilewriter.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Runs the player profiles on a real store file in a temporary user folder, mostly through the Lua
// functions that scripts call. The folders and the configuration have to be set before
// TSettings::Create, which SetUp calls last. Restart drops the profiles and creates them again to
// prove that values come from the file, and Wipe removes the file in between. Several tests write
// odd values through GetPrefs, past the profiles, to see how they are read. TSettings and the
// achievements manager are single shared instances, so the fixture builds them anew for each test.
class SettingsTest : public TGameTest {
protected:
    void SetUp() override
    {
        TGameTest::SetUp();
        mFiles.MakeFolder("user");
        UseUserFolder();
        // Set ahead of TSettings::Create below, so that the configuration is complete when the
        // store is opened.
        SetConfigValue(SettingKeys::kEncryptionKey, "lanternsWISP");
        mSounds = std::make_unique<TGameSounds>();
        // Drops a manager left by an earlier test. The Lua functions are registered with the
        // instance itself, so each new instance needs a new registration.
        TAchievementsManager::Destroy();
        RegisterAchievementsLua(mScript, TAchievementsManager::Instance());
        ASSERT_NE(TSettings::Create(), nullptr);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the profiles go before the sounds and the base fixture they were
        // built on.
        TSettings::Destroy();
        mSounds.reset();
        TGameTest::TearDown();
    }

    // The fixture's asset writes reset the file layer: the user folder is set again after them.
    void UseUserFolder()
    {
        // The path is kept in a local string because SetFileFolders takes plain character
        // pointers, which must stay valid during the call.
        const std::string user = mFiles.Path("user");
        SetFileFolders(user.c_str(), user.c_str(), user.c_str(), mFiles.Path("temp/").c_str(), user.c_str());
    }
    // A new start of the program on the same user folder.
    TSettings& Restart()
    {
        // The old profiles have to go before the new ones are created. References to TSettings
        // from before this call are dead afterwards, and the new achievements manager has no
        // descriptions until InitAchievements runs again.
        TSettings::Destroy();
        TAchievementsManager::Destroy();
        RegisterAchievementsLua(mScript, TAchievementsManager::Instance());
        return *TSettings::Create();
    }
    // Starts over with no file at all.
    void Wipe()
    {
        // The profiles are destroyed first, since a database file still open cannot be relied on
        // to disappear. Removing a file that does not exist is no error.
        TSettings::Destroy();
        std::filesystem::remove(mFiles.Path("user/prefsdb2.dat"));
        Restart();
    }
    // Looks the instance up at each call, so it stays right after a Restart. It must not be used
    // between Destroy and Create, when there is no instance.
    TSettings& Settings() { return *TSettings::Instance(); }

    // Held by pointer so that TearDown can release it at a chosen point, after the profiles.
    std::unique_ptr<TGameSounds> mSounds;
};

TEST_F(SettingsTest, ProfileCases)
{
    // Each case starts on an empty store; the chunk's results are joined by spaces.
    const struct {
        const char* mName;
        const char* mChunk;
        // An empty string leaves its place between the spaces empty: in the first case the missing
        // name makes the text end in a space, "0 1 7 ".
        const char* mExpected;
    } cases[] = {
        {"empty store: no player, level 1, properties in the global entry",
         "SetPropertyInt('k', 7) return GetNumUsers(), GetCurrentLevel(), GetPropertyInt('k'), "
         "GetPropertyStr('name')",
         "0 1 7 "},
        {"the first player takes the global sound settings, the second the first's",
         "SetPropertyInt('soundlevel', 300) CreateNewUser('A') local a = GetPropertyInt('soundlevel') "
         "SetPropertyInt('soundlevel', 200) SetPropertyInt('soundoff', 1) CreateNewUser('B') "
         "return a, GetPropertyInt('soundlevel'), GetPropertyInt('soundoff'), GetPropertyStr('name'), GetNumUsers()",
         "300 200 1 B 2"},
        {"an index at or past the count changes nothing",
         "CreateNewUser('A') CreateNewUser('B') SetCurrentUser(0) SetCurrentUser(2) SetCurrentUser(7) "
         "return GetPropertyStr('name')",
         "A"},
        {"-1 and anything below -2 leave no player current",
         "CreateNewUser('A') SetCurrentUser(-1) local a = GetPropertyStr('name') "
         "SetCurrentUser(0) SetCurrentUser(-9) return '[' .. a .. ']', '[' .. GetPropertyStr('name') .. ']', "
         "GetNumUsers()",
         "[] [] 1"},
        {"deleting the only player keeps its sound settings in the global entry",
         "CreateNewUser('A') SetPropertyInt('soundlevel', 123) SetPropertyInt('musiclevel', 45) "
         "SetPropertyInt('soundoff', 1) DeleteUser(0) return GetNumUsers(), GetPropertyStr('name'), "
         "GetPropertyInt('soundlevel'), GetPropertyInt('musiclevel'), GetPropertyInt('soundoff')",
         "0  123 45 1"},
        {"deleting the last of three selects the one before it",
         "CreateNewUser('A') CreateNewUser('B') CreateNewUser('C') DeleteUser(2) "
         "return GetNumUsers(), GetPropertyStr('name')",
         "2 B"},
        {"deleting the first of three selects the last one left",
         "CreateNewUser('A') CreateNewUser('B') CreateNewUser('C') DeleteUser(0) "
         "return GetNumUsers(), GetPropertyStr('name')",
         "2 C"},
        {"deleting -1 changes nothing",
         "CreateNewUser('A') CreateNewUser('B') DeleteUser(-1) return GetNumUsers(), GetPropertyStr('name')",
         "2 B"},
        {"names equal but for ASCII case are in use; other letters compare as they are",
         "CreateNewUser('Ada') CreateNewUser('\\195\\169mile') "
         "return IsNameInUse('aDA'), IsNameInUse('Ad'), IsNameInUse('\\195\\169MILE'), "
         "IsNameInUse('\\195\\137mile')",
         "true false true false"},
        {"a renamed player", "CreateNewUser('A') ChangeCurrentUserName('Bea') return IsNameInUse('bea'), GetNumUsers()",
         "true 1"},
        {"the level is stored only for a player",
         "SetCurrentLevel(5) local a = GetCurrentLevel() CreateNewUser('A') SetCurrentLevel(4) "
         "return a, GetCurrentLevel()",
         "1 4"},
        {"bool properties answer what they were given and read their default",
         "return SetPropertyBool('b', 'yes'), GetPropertyBool('b'), GetPropertyBool('none'), "
         "GetPropertyBoolDefault('none', true), SetPropertyInt('i', 3), GetPropertyIntDefault('none', 9), "
         "GetPropertyStrDefault('none', 'x')",
         "true true false true 0 9 x"},
        {"muting twice restores the first value; a stored 3 becomes 0",
         "CreateNewUser('A') ToggleSoundMute() local a = GetPropertyInt('soundoff') ToggleSoundMute() "
         "local b = GetPropertyInt('soundoff') SetPropertyInt('soundoff', 3) ToggleSoundMute() "
         "return a, b, GetPropertyInt('soundoff')",
         "1 0 0"},
        {"the custom cursor is on by default and toggles",
         "local a = IsCustomCursor() ToggleCustomCursor() local b = IsCustomCursor() ToggleCustomCursor() "
         "return a, b, IsCustomCursor()",
         "true false true"},
        {"the edition's common save",
         "CreateNewUser('A') SetPropertyInt('savecommon_ce_data_size', 4) "
         "return IsGameProgressSaved(true), IsGameProgressSaved(nil)",
         "true false"},
        {"a second player starts without the first's properties",
         "CreateNewUser('A') SetPropertyInt('x', 5) CreateNewUser('B') local b = GetPropertyInt('x') "
         "SetCurrentUser(0) return b, GetPropertyInt('x')",
         "0 5"},
    };
    // In the second case A starts with the global level 300, then sets 200 and mutes. B, made
    // while A is current, takes 200 and 1, and is current itself from then on: "300 200 1 B 2".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        // Without a fresh store the players of one case would be counted in the next.
        Wipe();
        EXPECT_EQ(Eval(c.mChunk), c.mExpected);
    }
}

TEST_F(SettingsTest, TheStoredPlayerIsChosenAgainClampedAndADamagedOneIsNone)
{
    // With three players the valid indices are 0 to 2, so 7 is brought down to 2. A value below -1
    // and a text that is no number both end as -1, no player.
    const struct {
        const char* mStored;
        int32_t mCurrent;
    } cases[] = {{"1", 1}, {"7", 2}, {"-1", -1}, {"-5", -1}, {"x1", -1}, {"", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mStored);
        Wipe();
        for (const char* name : {"A", "B", "C"})
            Settings().CreateNewUser(name);
        // Stored as text, because "x1" and "" could not be written as a number. It comes after the
        // players are made, since making a player also changes the current one.
        Settings().GetPrefs()->SetString("curuser", c.mStored, TPrefsDB::kGlobals, true);
        // The stored index is read as the profiles start, so the case needs a new start to take
        // effect.
        EXPECT_EQ(Restart().GetCurrentUser(), c.mCurrent);
    }
}

TEST_F(SettingsTest, BlobsRoundTripAndADamagedSizeFailsWithALogLine)
{
    Settings().CreateNewUser("A");
    TBuffer written;
    const char bytes[] = "0123456789";
    // Ten bytes of the eleven in the array: the closing zero is left out.
    written.WriteBytes(bytes, 10);
    Settings().SetPropertyBlob("blob", written);
    EXPECT_TRUE(Settings().HasPropertyBlob("blob"));

    // The buffer is given a capacity of 16 and some old content first, so that the load has to
    // replace what was there and rewind, not append.
    TBuffer read(16);
    read.WriteInt(99);
    // The restart makes sure the bytes come from the file and not from memory.
    ASSERT_TRUE(Restart().LoadPropertyBlob(read, "blob"));
    EXPECT_EQ(read.GetPosition(), 0);
    EXPECT_EQ(read.GetSize(), 10);
    EXPECT_GE(read.GetCapacity(), 10);
    EXPECT_EQ(std::memcmp(read.GetData(), bytes, 10), 0);

    EXPECT_FALSE(Settings().HasPropertyBlob("never"));
    EXPECT_FALSE(Settings().LoadPropertyBlob(read, "never"));
    // An empty blob counts as none: it is not reported as present and cannot be loaded.
    TBuffer empty;
    Settings().SetPropertyBlob("empty", empty);
    EXPECT_FALSE(Settings().HasPropertyBlob("empty"));
    EXPECT_FALSE(Settings().LoadPropertyBlob(read, "empty"));

    // The size is kept as a property of its own beside the bytes. Against 10 stored bytes, 11 is
    // one too many and 9 one too few, while 0x7FFFFFF0 would ask for almost 2 GB if memory were
    // taken before the comparison.
    for (int32_t size : {11, 9, 0x7FFFFFF0}) {
        SCOPED_TRACE(size);
        Settings().SetPropertyInt("blob_data_size", size);
        // A new capture for each size, so that exactly one line per failed load can be asked for.
        TLogCapture log;
        TBuffer damaged;
        EXPECT_FALSE(Settings().LoadPropertyBlob(damaged, "blob"));
        EXPECT_EQ(damaged.GetCapacity(), 0) << "nothing allocated for a damaged size";
        EXPECT_EQ(log.Matching("[TSettings::LoadPropertyBlob]").size(), 1u);
    }
}

TEST_F(SettingsTest, AchievementsAreKeptPerPlayerAndResetForANewOne)
{
    // A maximum of 3 keeps the single increment below the limit, so the count read back is a plain
    // 1.
    WriteAsset("achievements.lua", "Achievements = { Achievement{ id = 'lamp', maxCount = 3 } }");
    UseUserFolder();
    Restart();
    Settings().CreateNewUser("Ada");
    EXPECT_EQ(Eval("InitAchievements('achievements.lua') Achievement_Increment('lamp') "
                   "return Achievement_GetCount('lamp')"),
              "1");
    // Ada's count is stored before Bea becomes current. One manager serves both players, so a
    // switch replaces the counts it holds.
    Settings().SaveAchievements();
    Settings().CreateNewUser("Bea");
    EXPECT_EQ(Eval("return Achievement_GetCount('lamp')"), "0");
    // Index 0 is Ada, the first player made. Her count comes back from the store, as the manager
    // has held Bea's zero since.
    Settings().SetCurrentUser(0);
    EXPECT_EQ(Eval("return Achievement_GetCount('lamp')"), "1");

    // A new start reads Ada's record once the description is there.
    Restart();
    EXPECT_EQ(Eval("InitAchievements('achievements.lua') return Achievement_GetCount('lamp')"), "1");
}

TEST_F(SettingsTest, SoundSettingsReachTheGroupsAndTheMasterVolume)
{
    Settings().CreateNewUser("A");
    // Levels are stored in thousandths: 250 becomes a volume of 0.25 and 750 becomes 0.75.
    Settings().SetPropertyInt("soundlevel", 250);
    Settings().SetPropertyInt("musiclevel", 750);
    Settings().SetPropertyInt("soundoff", 1);
    Settings().ApplyUserSoundSettings();
    TSoundManager* sounds = TSoundManager::Instance();
    ASSERT_NE(sounds, nullptr);
    // Group 0 follows "soundlevel" and group 1 follows "musiclevel". Muting acts on the master
    // volume alone, so both keep their levels while the sound is off.
    EXPECT_FLOAT_EQ(sounds->GetOwnGroupVolume(0), 0.25f);
    EXPECT_FLOAT_EQ(sounds->GetOwnGroupVolume(1), 0.75f);
    EXPECT_FLOAT_EQ(sounds->GetMasterVolume(), 0.0f);
    // The toggle takes effect at once, without another ApplyUserSoundSettings, and brings the
    // master volume back to 1.
    EXPECT_EQ(Eval("ToggleSoundMute()"), "");
    EXPECT_FLOAT_EQ(sounds->GetMasterVolume(), 1.0f);
    // The change is also announced as "mute=0"; other entries may stand before or after it in the
    // list.
    EXPECT_EQ(std::find(mStates.begin(), mStates.end(), "mute=0") != mStates.end(), true);
}

TEST_F(SettingsTest, FullScreenChangesReachTheStoreTheButtonsAndOnlyTheGamesScript)
{
    auto* fullScreen = new TButton();
    fullScreen->SetName("fullscreen");
    auto* letterbox = new TButton();
    letterbox->SetName("letterbox");
    // One button lies inside a box and the other directly under the screen, so both must be found
    // by name at whatever depth they are.
    Make("box", TRect(0, 0, 10, 10))->AddChild(fullScreen, false);
    mScreen->AddChild(letterbox, false);
    for (const TFlavour* flavour : {&TFlavour::Game(), &TFlavour::ScreenSaver()}) {
        SCOPED_TRACE(flavour->GetName());
        TFlavourScope scope(flavour);
        // The count starts again at 0 for each flavour, as the Lua state is shared by both rounds.
        EXPECT_EQ(Eval("Toggled = 0 function OnFullScreenToggle() Toggled = Toggled + 1 end"), "");
        for (bool on : {true, false, true}) {
            SCOPED_TRACE(on);
            Settings().OnFullScreenChanged(on);
            // The default of -1 tells a value that was never stored from a stored 0.
            EXPECT_EQ(Settings().GetPrefs()->GetInt("fullscreen", -1, TPrefsDB::kGlobals), on ? 1 : 0);
            EXPECT_EQ(fullScreen->IsOn(), on);
            EXPECT_EQ(letterbox->HasFlags(TWindow::kFlagVisible), on);
        }
        // The store and the buttons follow in both flavours. Only the call into the script
        // differs: three changes give 3 in the game and 0 in the saver.
        EXPECT_EQ(Eval("return Toggled"), flavour->IsScreenSaver() ? "0" : "3");
    }
}

TEST_F(SettingsTest, SaverProfilesReadCurUserAtEveryCallAndDeleteWithoutChecks)
{
    TFlavourScope saver(&TFlavour::ScreenSaver());
    // Assigned anew by each start, because Wipe replaces the profiles and with them the store this
    // points to.
    TPrefsDB* prefs = nullptr;
    // Players and values written straight into the store; "curuser" as the case gives it (the
    // profiles store one as they start, so it is never absent once they run).
    const auto start = [&](std::initializer_list<const char*> names, const char* curUser) {
        Wipe();
        prefs = Settings().GetPrefs();
        int32_t index = 0;
        // The running index is the player's number in the store, so the names given become players
        // 0, 1, 2 in order.
        for (const char* name : names)
            prefs->SetString("name", name, index++, true);
        // The switch is on by default, so storing 0 in the global entry makes the two sources
        // distinguishable: false means the global entry was read, true means a player without a
        // value of its own.
        prefs->SetInt("customcursor", 0, TPrefsDB::kGlobals, true);
        // The same device for a property: 6 comes from the global entry and 5 from player 0.
        prefs->SetInt("x", 6, TPrefsDB::kGlobals, true);
        if (index > 0)
            prefs->SetInt("x", 5, 0, true);
        // Written last, so that nothing done before can change which player the case begins with.
        prefs->SetString("curuser", curUser, TPrefsDB::kGlobals, true);
    };
    const struct {
        const char* mName;
        std::initializer_list<const char*> mPlayers;
        // Kept as text and stored as it stands, so a case may name a player that does not exist,
        // such as "1000" with one player.
        const char* mCurUser;
        const char* mChunk;
        const char* mExpected;
    } cases[] = {
        {"player 0's properties and custom cursor",
         {"A", "B"},
         "0",
         "return GetPropertyIntDefault('x', 9), GetPropertyStr('name'), IsCustomCursor()",
         "5 A true"},
        {"-1: the global entry's properties and custom cursor",
         {"A"},
         "-1",
         "local a = IsCustomCursor() ToggleCustomCursor() "
         "return GetPropertyInt('x'), a, IsCustomCursor(), GetPropertyIntDefault('customcursor', 9)",
         "6 false true 1"},
        {"past the players: the global entry, and a write makes no player",
         {"A"},
         "1000",
         "SetPropertyInt('y', 2) return GetPropertyInt('x'), GetNumUsers()",
         "6 1"},
        {"with no player, a first write for index 0 makes player 0",
         {},
         "0",
         "SetPropertyInt('y', 2) return GetNumUsers(), GetPropertyInt('y')",
         "1 2"},
        {"deleting the first of three selects index 1 of the two left",
         {"A", "B", "C"},
         "0",
         "DeleteUser(0) return GetNumUsers(), GetPropertyStr('name')",
         "2 C"},
        {"deleting the only player selects none and copies no sound settings",
         {"A"},
         "0",
         "SetPropertyInt('soundlevel', 123) DeleteUser(0) "
         "return GetNumUsers(), GetPropertyStrDefault('name', '-'), GetPropertyIntDefault('soundlevel', 9)",
         "0 - 9"},
        {"a negative index removes nothing and selects the last player",
         {"A", "B", "C"},
         "0",
         "DeleteUser(-1) return GetNumUsers(), GetPropertyStr('name')",
         "3 C"},
        {"an index past the players removes nothing; the selection it asks for is ignored",
         {"A", "B", "C"},
         "0",
         "DeleteUser(2) local a = GetPropertyStr('name') DeleteUser(7) return a, GetNumUsers(), GetPropertyStr('name')",
         "B 2 B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        // Starts on a fresh store for each case, under the saver flavour set at the top of the
        // test.
        start(c.mPlayers, c.mCurUser);
        EXPECT_EQ(Eval(c.mChunk), c.mExpected);
    }

    // "curuser" changed by another path counts at the next call: nothing is cached.
    start({"A", "B"}, "0");
    // Player A has no switch stored and gets the default, on, although the global entry says off.
    EXPECT_EQ(Eval("return GetPropertyStrDefault('name', '-'), IsCustomCursor()"), "A true");
    prefs->SetString("curuser", "-1", TPrefsDB::kGlobals, true);
    // With no player current both answers come from the global entry, which has no name and so
    // gives the default "-", and whose switch is off.
    EXPECT_EQ(Eval("return GetPropertyStrDefault('name', '-'), IsCustomCursor()"), "- false");
    prefs->SetString("curuser", "1", TPrefsDB::kGlobals, true);
    EXPECT_EQ(Eval("return GetPropertyStrDefault('name', '-')"), "B");
}

TEST_F(SettingsTest, TheDisplaySettingsMakeTheCursorOverlayOnce)
{
    Settings().ApplyDisplaySettings();
    TCustomCursor* cursor = Settings().GetCustomCursor();
    ASSERT_NE(cursor, nullptr);
    // Applying the settings again must keep the overlay that exists; the same pointer shows that
    // the cursor was not replaced.
    Settings().ApplyDisplaySettings();
    EXPECT_EQ(Settings().GetCustomCursor(), cursor);
}

// The game asks for the custom-cursor switch at every frame: the profiles keep it, and read it
// again when the options toggle it, the player changes or a property is written.
TEST_F(SettingsTest, TheCustomCursorSwitchIsKeptAndFollowsTheToggleAndThePlayer)
{
    TSettings* settings = TSettings::Instance();
    // A switches the cursor off, and B, made while A is current, still starts with it on: unlike
    // the sound settings, the switch is not taken over from the player before.
    EXPECT_EQ(Eval("CreateNewUser('A') ToggleCustomCursor() local a = IsCustomCursor() CreateNewUser('B') "
                   "return a, IsCustomCursor()"),
              "false true");
    EXPECT_EQ(Eval("SetCurrentUser(0) local a = IsCustomCursor() SetCurrentUser(1) return a, IsCustomCursor()"),
              "false true");
    // A write past the profiles is not read at each ask.
    settings->GetPrefs()->SetInt("customcursor", 0, TPrefsDB::kCurrentUser, true);
    // The store now says off for B, the current player, but the kept value still answers on.
    EXPECT_TRUE(settings->IsCustomCursor());
    // SetPropertyInt makes the profiles read again, so the 0 is seen, and the toggle then turns it
    // back on.
    EXPECT_EQ(Eval("SetPropertyInt('customcursor', 0) local a = IsCustomCursor() ToggleCustomCursor() "
                   "return a, IsCustomCursor()"),
              "false true");
    // Removing B leaves A current, whose switch has been off since the first toggle of this test.
    EXPECT_EQ(Eval("DeleteUser(1) return IsCustomCursor()"), "false");
}

// The saver asks for the switch twice a frame, and "curuser" decides whose it is: the store is
// read again after a write through it, not at every ask.
TEST_F(SettingsTest, TheSaverReadsTheCustomCursorAgainAfterEachWriteOnly)
{
    // The flavour is set before Wipe, so the profiles are created as the saver's.
    TFlavourScope saver(&TFlavour::ScreenSaver());
    Wipe();
    // Asked twice on purpose: the second answer can come from the value kept by the first.
    EXPECT_EQ(Eval("CreateNewUser('A') ToggleCustomCursor() return IsCustomCursor(), IsCustomCursor()"), "false false");
    // The stored player taken away behind the store's back: an ask that reads "curuser" from the
    // file again finds none, and the global entry's switch (on).
    sqlite3* db = nullptr;
    // A second connection to the same file, opened with SQLite directly, changes it without the
    // store noticing.
    ASSERT_EQ(sqlite3_open(mFiles.Path("user/prefsdb2.dat").c_str(), &db), SQLITE_OK);
    const int deleted = sqlite3_exec(db, "DELETE FROM globals WHERE key = 'curuser'", nullptr, nullptr, nullptr);
    // The number of changed rows has to be read while the connection is open. The connection is
    // then closed before the checks, so a failing one does not leave it open.
    const int changes = sqlite3_changes(db);
    sqlite3_close(db);
    ASSERT_EQ(deleted, SQLITE_OK);
    // A DELETE that matches no row also reports SQLITE_OK, so the count is what proves that the
    // player was stored and is now gone.
    ASSERT_EQ(changes, 1);
    EXPECT_EQ(Eval("return IsCustomCursor()"), "false") << "the player was read from the file again";
    // Any write through the store may change the player or the switch: the next ask reads.
    EXPECT_EQ(Eval("SetPropertyInt('x', 1) return IsCustomCursor()"), "true");
    // Selecting player 0 stores "curuser" again, and with it A's own switch, still off, is the one
    // that counts.
    EXPECT_EQ(Eval("SetCurrentUser(0) return IsCustomCursor()"), "false");
    EXPECT_EQ(Eval("SetPropertyInt('customcursor', 1) return IsCustomCursor()"), "true");
}

TEST_F(SettingsTest, QuitToMainMenuLeavesTheBottomModal)
{
    // The fixture's screen may hold a modal already: that one is then the bottom.
    TModalWindow* bottom = mManager->GetTopModal();
    // Only this modal's pointer is kept, as the two pushed after it are closed by the call under
    // test.
    TModalWindow* menu = Push("menu", TRect(0, 0, 100, 100));
    Push("game", TRect(0, 0, 100, 100));
    Push("dialog", TRect(0, 0, 50, 50));
    EXPECT_EQ(Eval("QuitToMainMenu()"), "");
    ASSERT_EQ(mManager->GetModals().size(), 1u);
    // Whether the fixture had a modal of its own decides which one remains; the count of one above
    // holds either way.
    EXPECT_EQ(mManager->GetTopModal(), bottom != nullptr ? bottom : menu);
}

TEST_F(SettingsTest, GameModeTakesOnlyZeroAndOne)
{
    const struct {
        const char* mCall;
        int32_t mMode;
    } steps[] = {{"SetCurrentGameMode(1)", 1}, {"SetCurrentGameMode(-1)", 1}, {"SetCurrentGameMode(2)", 1},
                 {"SetCurrentGameMode('0')", 0}};
    // The steps build on one another with no reset: -1 and 2 must leave the 1 set by the first
    // step, and the text '0' is accepted as the number 0.
    for (const auto& step : steps) {
        EXPECT_EQ(Eval(step.mCall), "");
        EXPECT_EQ(Settings().GetCurrentGameMode(), step.mMode) << step.mCall;
    }
}

TEST_F(SettingsTest, TheFunctionsAnswerNothingOnceTheProfilesAreGone)
{
    // Player A is made while the profiles still exist, so that the last check has something to
    // find in the file.
    EXPECT_EQ(Eval("CreateNewUser('A') return GetNumUsers()"), "1");
    // Only the profiles are destroyed. The Lua functions stay registered and can still be called.
    TSettings::Destroy();
    TLogCapture log;
    // The answers are neutral ones: 0, false and an empty string, which shows as the two spaces in
    // a row.
    EXPECT_EQ(Eval("CreateNewUser('B') return GetNumUsers(), IsNameInUse('A'), GetPropertyStr('name'), "
                   "IsGameProgressSaved(true), CheatsEnabled()"),
              "0 false  false false");
    // The chunk makes six calls but five lines are expected, so the number of lines is not simply
    // the number of calls.
    EXPECT_EQ(log.Matching("The player profiles are gone.").size(), 5u);
    // A is still in the file, and the attempt to make B without profiles left nothing behind.
    EXPECT_EQ(Restart().GetNumUsers(), 1);
}

// A writer of blobs killed at random moments again and again: every blob is found whole, old or
// new, its bytes as long as its size says.
TEST_F(SettingsTest, BlobsSurviveAWriterKilledAtRandomMoments)
{
    // The fixture's own profiles are closed first, because a separate process is about to write
    // the same file.
    TSettings::Destroy();
    // A new seed for each run, shown with a failure so that the same delays can be drawn again.
    // The timing of the processes may still differ.
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Carried over the rounds, since the writer continues its counter on the same file instead of
    // starting again.
    int lastReported = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        {
            TWriterProcess writer(WISP_PROFILE_WRITER, mFiles.Path("user"));
            ASSERT_TRUE(writer.Started());
            // Waits for 1 to 30 reports and then up to 3 ms more, so that the kill can fall at
            // different points of a write. At least one report is needed for the back() below.
            ASSERT_TRUE(writer.WaitForReports(std::uniform_int_distribution<size_t>(1, 30)(random)));
            std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
            writer.Kill();
            lastReported = std::max(lastReported, writer.Reports().back());
        }
        // The block above has ended, so the writer is gone before this process opens the file.
        TSettings& settings = Restart();
        // The writer goes on from its stored counter, so the blobs hold every counter up to the
        // last one written: the last reported or stored one, or the one after it.
        const int top = std::max(lastReported, settings.GetPropertyInt("counter", 0));
        for (int key = 0; key < 3; ++key) {
            SCOPED_TRACE("blob" + std::to_string(key));
            // Gives the highest counter up to the bound whose remainder by 3 is the key: for bound
            // 10 and key 2, (10 - 2) % 3 = 2, so 8. The extra + 3 and % 3 cover a negative
            // difference: bound 0 and key 2 give -1, below the first counter.
            const auto lastOfKey = [key](int bound) { return bound - ((bound - key) % 3 + 3) % 3; };
            const int old = lastOfKey(top);
            // Differs from the old one for a single key. With top 10, key 2 may hold 8 or 11,
            // while keys 0 and 1 must hold 9 and 10.
            const int next = lastOfKey(top + 1);
            TBuffer blob;
            const bool found = settings.LoadPropertyBlob(blob, TString::Format("blob%d", key));
            // The key may not have been written yet, so a missing blob is accepted. If there is
            // one, it still has to pass the checks below: with top 1, key 2 may already hold
            // counter 2.
            if (old < 1) {
                if (!found)
                    continue;
            } else {
                ASSERT_TRUE(found);
            }
            // The blob begins with its counter in four bytes; the rest is fill.
            const int32_t counter = blob.ReadInt();
            EXPECT_TRUE(counter == old || counter == next) << counter << " of " << old << " or " << next;
            // The counter decides how long the fill is, so a new counter joined to the bytes of an
            // old blob, or to a part of them, fails here before the fill is read.
            ASSERT_EQ(blob.GetSize(), 4 + ProfileWriterFillLength(counter));
            std::string fill(static_cast<size_t>(blob.GetBytesLeft()), '\0');
            ASSERT_TRUE(blob.ReadBytes(fill.data(), static_cast<int32_t>(fill.size())));
            // The fill is one byte repeated, the counter cut to its low eight bits: counter 300
            // gives 300 - 256 = 44. Finding no other byte means that no old and new bytes were
            // mixed.
            EXPECT_EQ(fill.find_first_not_of(static_cast<char>(counter)), std::string::npos);
        }
        // Closed again before the next round starts a writer on the same file.
        TSettings::Destroy();
    }
}

} // namespace
