// Progress in the player's profile: the keys, the scene blob laid over a scene shown again, the
// common blob's bytes field by field and round trip through the scripts' hooks, every cut of the
// common and scene blobs refused with what loaded before kept, reset.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <lua.hpp>

#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/gui/ttext.h"
#include "core/gui/twindowmanager.h"
#include "core/media/tprefswriter.h"
#include "game/app/gamemain.h"
#include "game/core/luavariables.h"
#include "game/core/tgame.h"
#include "game/core/windowtreesave.h"
#include "game/rows/gameglobals.h"
#include "game/rows/saverows.h"
#include "game/scene/inventoryrecord.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"
#include "game/ui/tachievements.h"
#include "game/ui/tgametasks.h"
#include "game/ui/tsettings.h"
#include "tests/support/assetsupport.h"
#include "tests/support/gamesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/progresssupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;

namespace {

// The bytes a blob is expected to hold, appended field by field (little-endian, strings as their
// length word and bytes).
class TExpectedBlob : public WispTest::TBlobBytesOf<TExpectedBlob> {
public:
    // The 16-byte digest, then its valid byte.
    TExpectedBlob& Id(const WindowId& id)
    {
        mBytes.insert(mBytes.end(), id.mDigest, id.mDigest + 16);
        return Byte(id.mValid ? 1 : 0);
    }
    // A window state without data: name, id, visible, in-inventory, left, top, has-data 0.
    TExpectedBlob& State(TWindow* window)
    {
        Text(window->GetName().CStr()).Id(GetWindowId(window));
        Byte(window->HasFlags(TWindow::kFlagVisible) ? 1 : 0).Byte(0);
        return Word(window->GetRect().left).Word(window->GetRect().top).Byte(0);
    }
};

std::vector<uint8_t> StoredBlob(const char* key)
{
    TBuffer blob;
    if (!TSettings::Instance()->LoadPropertyBlob(blob, key))
        return {};
    return {blob.GetData(), blob.GetData() + blob.GetSize()};
}

void StoreBlob(const char* key, const std::vector<uint8_t>& bytes, size_t size)
{
    TBuffer blob;
    blob.WriteBytes(bytes.data(), static_cast<int32_t>(size));
    TSettings::Instance()->SetPropertyBlob(key, blob);
}

// The profile file the fixture's store writes, read by CommittedKeys.
std::string gProfileFile;

// CommittedKeys() -> the keys of the player values that the profile file holds, space-separated
// and sorted, as a second connection sees them: what has been committed, nothing pending.
int CommittedKeys(lua_State* L)
{
    sqlite3* db = nullptr;
    std::string keys;
    if (sqlite3_open_v2(gProfileFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key FROM user_values ORDER BY key", -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                keys += std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) + " ";
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    lua_pushstring(L, keys.c_str());
    return 1;
}

class GameProgressTest : public WispTest::TProgressGameTest {
protected:
    void SetUp() override
    {
        WispTest::TProgressGameTest::SetUp();
        mFiles.MakeFolder("user");
        mGame =
            SetUpProgressGame(mFiles.Path("user"), mFiles.Path("temp/"), {"GameItem", "ImageWindow", "GameInventory"});
        ASSERT_NE(mGame, nullptr);
        mManager->RunScriptWithParent(mGame, "MakeDialog { GameInventory { name = 'bar', x = 100, y = 600, "
                                             "w = 700, h = 100 } }");
        mManager->RunScriptWithParent(mGame, "MakeDialog { Window { name = 'Hud', x = 0, y = 0, w = 100, h = 20, "
                                             "Window { name = 'Flag', x = 5, y = 5, w = 10, h = 10 } } }");
        mManager->RunScriptWithParent(
            mGame, "MakeDialog { ImageWindow { name = 'Hall', x = 0, y = 0, w = 1024, h = 768, childrenItems = \""
                   "GameItem{ name = 'key', x = 10, y = 10, w = 4, h = 4 }, "
                   "GameItem{ name = 'gem', x = 30, y = 30, w = 4, h = 4 }\" } }");
        mHall = AsImageWindow(mGame->FindByName("Hall"));
        ASSERT_NE(mHall, nullptr);
        mHall->LoadImages();
        ASSERT_EQ(Eval("function Common_Serialize() SerializeWindow('Hud') SerializeBoolTable('Flags') "
                       "SerializeString('both') end "
                       "function Common_Deserialize() DeserializeWindow('Hud') end "
                       "Flags = {lit = true} both = 5 plain = 'kept'"),
                  "");
    }
    // The hall built afresh from its description, as showing it again does.
    void RebuildHall()
    {
        mHall->UnloadImages();
        mHall->LoadImages();
    }

    // Where a block of the common blob ends, and the name the load gives it when it stops there.
    struct TBlockEnd {
        size_t mEnd;
        std::string mBlock;
    };

    // The game a golden common blob is saved from: one click lock, the hall saved with its door
    // trigger set, one action, one task and one captured number. The hooks save the HUD and
    // register Flags, or write nothing.
    void SetUpGoldenGame(bool hookBlock)
    {
        ASSERT_EQ(Eval("both = nil plain = nil CurrentLevel = nil lamps = 2.5 Flags = {lit = true}"), "");
        ASSERT_EQ(Eval(hookBlock ? "function Common_Serialize() SerializeWindow('Hud') SerializeBoolTable('Flags') end "
                                   "function Common_Deserialize() DeserializeWindow('Hud') end"
                                 : "function Common_Serialize() end function Common_Deserialize() end"),
                  "");
        mGame->FindByName("Flag")->SetPosition(5, 5);
        while (mGame->IsMouseClickLocked())
            mGame->UnlockMouseClick();
        mGame->LockMouseClick();
        mGame->SaveScene(mHall);
        mHall->AddLayerFlag("door", true);
        mGame->AddActionAvailable("lit", true);
        TGameTaskManager::Instance().Add("lamp", "Light the lamp");
    }

    // The common blob of the golden game, field by field; ends gets each block's end.
    TExpectedBlob GoldenCommonBlob(bool hookBlock, std::vector<TBlockEnd>& ends)
    {
        TExpectedBlob blob;
        blob.Word(1);         // 1 clickLockCount
        blob.Byte(0);         // 2 clickForceLocked
        blob.Word(1);         // 3 number of saved scenes
        blob.Text("Hall");    // 4 the saved scene names
        ends.push_back({blob.Size(), "click lock and saved scenes"});
        if (hookBlock) {
            // 5 the hook's block: version, the HUD's visible byte, two states, its child first
            TWindow* hud = mGame->FindByName("Hud");
            blob.Word(kWindowTreeVersion).Byte(1).Word(2).State(hud->FindByName("Flag")).State(hud);
            ends.push_back({blob.Size(), "script blocks"});
        }
        blob.Word(1);                                       // 6 number of captured variables
        blob.Text("lamps").Word(3).Double(2.5);             // 7 the variable: name, type number, value
        blob.Text(hookBlock ? "Flags={lit=true}; " : "");  // 8 LuaVariablesString
        ends.push_back({blob.Size(), "variables"});
        // 9 scenes-common block: the hall's id, then its empty item-state log and trigger map
        blob.Word(1).Id(GetWindowId(mHall)).Nested(TExpectedBlob().Word(0).Word(1).Text("door").Byte(1));
        ends.push_back({blob.Size(), "scenes-common block"});
        blob.Word(1).Text("lit").Byte(1);  // 10 actions map
        ends.push_back({blob.Size(), "actions map"});
        blob.Word(0);  // 11 main scene animations: none without the main scene
        ends.push_back({blob.Size(), "main scene animations"});
        blob.Text("").Word(0);  // 12 inventory: no items text, no slots
        ends.push_back({blob.Size(), "inventory"});
        // 13 inventory window tree, without the visible byte: the bar alone
        blob.Word(kWindowTreeVersion).Word(1).State(TGameInventory::GetInstance());
        ends.push_back({blob.Size(), "inventory window tree"});
        blob.Word(1).Text("lamp").Text("Light the lamp").Byte(0);  // 14 tasks: name, text, completed
        ends.push_back({blob.Size(), "tasks"});
        return blob;
    }

    TImageWindow* mHall = nullptr;
    TGame* mGame = nullptr;
};

TEST_F(GameProgressTest, SceneBlobIsKeptUnderItsKeyAndLoadedOnlyOnceSaved)
{
    EXPECT_EQ(mGame->GetSaveCommonKey(), TString("savecommon_se"));
    EXPECT_EQ(mGame->MakeSavedSceneKey("Hall"), TString("savedsceneseHall"));
    mHall->FindByName("key")->SetPosition(40, 50);
    // Never saved: showing it lays nothing over it.
    RebuildHall();
    mGame->LoadScene(mHall);
    EXPECT_EQ(mHall->FindByName("key")->GetRect().left, 10);
    EXPECT_FALSE(mGame->IsSceneSaved("Hall"));

    mHall->FindByName("key")->SetPosition(40, 50);
    mHall->FindByName("gem")->SetName("gem_taken");
    mGame->SaveSceneAndCommon(mHall);
    EXPECT_TRUE(mGame->IsSceneSaved("Hall"));
    TSettings& settings = *TSettings::Instance();
    EXPECT_GT(settings.GetPropertyInt("savedsceneseHall_data_size", 0), 0);
    EXPECT_GT(settings.GetPropertyInt("savecommon_se_data_size", 0), 0);
    EXPECT_FALSE(mGame->IsSerializing());
    EXPECT_EQ(gSaveBuffer, nullptr);

    for (int show = 0; show < 2; ++show) {
        RebuildHall();
        mGame->LoadScene(mHall);
        EXPECT_EQ(mHall->FindByName("key")->GetRect().left, 40);
        ASSERT_NE(mHall->FindByName("gem_removed"), nullptr);
        EXPECT_FALSE(mHall->FindByName("gem_removed")->HasFlags(TWindow::kFlagVisible));
    }
    // Unserializable scenes are not saved on leaving; the progress save takes the active one anyway.
    mHall->SetSerializable(false);
    mHall->FindByName("key")->SetPosition(60, 60);
    mGame->SaveSceneAndCommon(mHall);
    mHall->SetSerializable(true);
    RebuildHall();
    mGame->LoadScene(mHall);
    EXPECT_EQ(mHall->FindByName("key")->GetRect().left, 40);
}

TEST_F(GameProgressTest, CommonBlobComesBackThroughTheHooks)
{
    mGame->LockMouseClick();
    mGame->LockMouseClick();
    mGame->SaveScene(mHall);
    mGame->SaveCommon();
    EXPECT_EQ(std::string(gLuaVariablesString.CStr()), "Flags={lit=true}; both=\"5\"; ");

    // The blob's head: click lock, saved scenes, then the hook's window block.
    TBuffer blob;
    ASSERT_TRUE(TSettings::Instance()->LoadPropertyBlob(blob, "savecommon_se"));
    EXPECT_EQ(blob.ReadInt(), 2);
    EXPECT_FALSE(blob.ReadBool());
    EXPECT_EQ(blob.ReadInt(), 1);
    TString scene;
    blob.ReadString(scene);
    EXPECT_EQ(scene, TString("Hall"));
    EXPECT_EQ(blob.ReadInt(), kWindowTreeVersion);

    mGame->UnlockMouseClick();
    mGame->FindByName("Flag")->SetPosition(70, 7);
    ASSERT_EQ(Eval("Flags = nil both = nil plain = 'changed' CurrentLevel = 3"), "");
    ASSERT_EQ(Eval("return tostring(LoadGameProgress())"), "true");
    EXPECT_EQ(mGame->GetMouseClickLockCount(), 2);
    EXPECT_TRUE(mGame->IsSceneSaved("Hall"));
    EXPECT_EQ(mGame->FindByName("Flag")->GetRect().left, 5);
    // Registered entries come after the captured values: "both" is the registered text.
    EXPECT_EQ(Eval("return tostring(Flags.lit), type(both), both, plain"), "true string 5 kept");
    EXPECT_FALSE(mGame->IsSerializing());
    EXPECT_EQ(gSaveBuffer, nullptr);

    ASSERT_EQ(Eval("ResetGameProgress()"), "");
    EXPECT_EQ(Eval("return CurrentLevel"), "-1");
    EXPECT_FALSE(mGame->IsSceneSaved("Hall"));
    EXPECT_FALSE(TSettings::Instance()->HasPropertyBlob("savecommon_se"));
    ASSERT_EQ(Eval("plain = 'after reset'"), "");
    EXPECT_EQ(Eval("return tostring(LoadGameProgress()), plain"), "true after reset");
}

TEST_F(GameProgressTest, CommonBlobHoldsItsFieldsInOrderWhateverTheHookWrites)
{
    for (const bool hookBlock : {false, true}) {
        SCOPED_TRACE(hookBlock ? "the hook writes the HUD" : "the hook writes nothing");
        SetUpGoldenGame(hookBlock);
        mGame->SaveCommon();
        std::vector<TBlockEnd> ends;
        EXPECT_EQ(StoredBlob("savecommon_se"), GoldenCommonBlob(hookBlock, ends).mBytes);
    }
}

TEST_F(GameProgressTest, EveryCutOfTheCommonBlobIsRefusedWithNothingApplied)
{
    TSettings& settings = *TSettings::Instance();
    TGameTaskManager& tasks = TGameTaskManager::Instance();
    TWindow* flag = mGame->FindByName("Flag");
    TWindow* bar = TGameInventory::GetInstance();
    ASSERT_TRUE(flag != nullptr && bar != nullptr);
    const std::string stops = "[TGame::LoadCommon] The blob \"savecommon_se\" stops at its ";
    for (const bool hookBlock : {false, true}) {
        SCOPED_TRACE(hookBlock ? "the hook writes the HUD" : "the hook writes nothing");
        SetUpGoldenGame(hookBlock);
        mGame->SaveCommon();
        std::vector<TBlockEnd> ends;
        const std::vector<uint8_t> bytes = GoldenCommonBlob(hookBlock, ends).mBytes;
        ASSERT_EQ(StoredBlob("savecommon_se"), bytes);
        // None of the blob's values before the loads.
        mGame->ResetGameProgress();
        mGame->UnlockMouseClick();
        flag->SetPosition(70, 7);
        bar->SetPosition(0, 0);
        ASSERT_EQ(Eval("lamps = 0 Flags = nil"), "");
        mHall->SetLayerFlag("door", false);
        mGame->AddActionAvailable("lit", false);
        tasks.ClearWithoutReport();
        tasks.Add("fresh", "A task of before");
        gCapturedLuaVariables = {TLuaVariable{}};
        // The cuts stay in memory: the profile's file is not rewritten for each.
        settings.BeginBlobBatch();
        for (size_t size = 1; size < bytes.size(); ++size) {
            SCOPED_TRACE(size);
            StoreBlob("savecommon_se", bytes, size);
            WispTest::TLogCapture log;
            ASSERT_FALSE(RowLoadGameProgress(*mGame));
            const std::vector<std::string> lines = log.Matching(stops);
            ASSERT_EQ(lines.size(), 1u);
            // Where the cut falls between the head and the variables' count, either block may
            // be the one that does not read.
            size_t block = 0;
            while (ends[block].mEnd <= size)
                ++block;
            if (!hookBlock || size >= ends[0].mEnd + 4) {
                EXPECT_EQ(lines[0], stops + ends[block].mBlock + ".");
            }
            ASSERT_FALSE(mGame->IsSerializing());
            ASSERT_EQ(gSaveBuffer, nullptr);
            // Nothing of the blob is applied, not even the blocks before the cut.
            EXPECT_EQ(mGame->GetMouseClickLockCount(), 0);
            EXPECT_FALSE(mGame->IsSceneSaved("Hall"));
            ASSERT_EQ(tasks.GetTasks().size(), 1u);
            EXPECT_EQ(std::string(tasks.GetTasks().front().mName.CStr()), "fresh");
            EXPECT_EQ(flag->GetRect().left, 70);
            EXPECT_EQ(Eval("return lamps, type(Flags)"), "0 nil");
            EXPECT_EQ(gCapturedLuaVariables.size(), 1u);
            EXPECT_FALSE(mHall->GetLayerFlag("door"));
            const auto lit = mGame->GetActions().find("lit");
            EXPECT_TRUE(lit != mGame->GetActions().end() && !lit->second);
            EXPECT_EQ(bar->GetRect().left, 0);
        }
        // A byte past the end is damage too.
        std::vector<uint8_t> longer = bytes;
        longer.push_back(0);
        StoreBlob("savecommon_se", longer, longer.size());
        EXPECT_FALSE(RowLoadGameProgress(*mGame));
        EXPECT_FALSE(mGame->IsSceneSaved("Hall"));

        StoreBlob("savecommon_se", bytes, bytes.size());
        EXPECT_TRUE(RowLoadGameProgress(*mGame));
        EXPECT_TRUE(mGame->IsSceneSaved("Hall"));
        EXPECT_EQ(flag->GetRect().left, hookBlock ? 5 : 70);
        EXPECT_TRUE(mHall->GetLayerFlag("door"));
        EXPECT_EQ(bar->GetRect().left, 100);
        ASSERT_EQ(tasks.GetTasks().size(), 1u);
        EXPECT_EQ(std::string(tasks.GetTasks().front().mName.CStr()), "lamp");
        EXPECT_TRUE(settings.EndBlobBatch());
    }
}

// Counts, a name's length and the HUD block's version made wrong in a whole blob are refused like
// a cut: nothing of the blob is applied and the play goes on as it was.
TEST_F(GameProgressTest, ADamagedWordOfTheCommonBlobIsRefusedWithNothingApplied)
{
    SetUpGoldenGame(true);
    mGame->SaveCommon();
    std::vector<TBlockEnd> ends;
    const std::vector<uint8_t> bytes = GoldenCommonBlob(true, ends).mBytes;
    ASSERT_EQ(StoredBlob("savecommon_se"), bytes);
    mGame->ResetGameProgress();
    mGame->UnlockMouseClick();
    TWindow* flag = mGame->FindByName("Flag");
    flag->SetPosition(70, 7);
    ASSERT_EQ(Eval("lamps = 0 Flags = nil"), "");
    TGameTaskManager& tasks = TGameTaskManager::Instance();
    tasks.ClearWithoutReport();
    tasks.Add("fresh", "A task of before");

    // The head: click lock, forced byte, scene count at 5, the name's length at 9; the HUD's
    // block then starts with its version, its visible byte and its count.
    const size_t hud = ends[0].mEnd;
    const struct {
        const char* mWhat;
        size_t mAt;
        int32_t mValue;
    } cases[] = {
        {"a huge scene count", 5, INT32_MAX},
        {"a negative scene count", 5, -1},
        {"a huge scene name", 9, INT32_MAX},
        {"a negative scene name", 9, -1},
        {"the HUD block's version", hud, kWindowTreeVersion - 1},
        {"a huge HUD block count", hud + 5, INT32_MAX},
        {"a negative HUD block count", hud + 5, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mWhat);
        std::vector<uint8_t> damaged = bytes;
        std::memcpy(damaged.data() + c.mAt, &c.mValue, 4);
        StoreBlob("savecommon_se", damaged, damaged.size());
        ASSERT_FALSE(RowLoadGameProgress(*mGame));
        EXPECT_EQ(mGame->GetMouseClickLockCount(), 0);
        EXPECT_FALSE(mGame->IsSceneSaved("Hall"));
        EXPECT_EQ(flag->GetRect().left, 70);
        EXPECT_EQ(Eval("return lamps, type(Flags)"), "0 nil");
        ASSERT_EQ(tasks.GetTasks().size(), 1u);
        EXPECT_EQ(std::string(tasks.GetTasks().front().mName.CStr()), "fresh");
        ASSERT_FALSE(mGame->IsSerializing());
    }
    StoreBlob("savecommon_se", bytes, bytes.size());
    EXPECT_TRUE(RowLoadGameProgress(*mGame));
    EXPECT_EQ(flag->GetRect().left, 5);
}

// A change made to an item of a closed scene waits in the scene's log and applies as the game
// loads the scene again.
TEST_F(GameProgressTest, AChangeToAClosedScenesItemAppliesAsTheSceneLoads)
{
    mHall->UnloadImages();
    EXPECT_EQ(Eval("SetItemState('Hall:key', 0x80) return IsItemState('Hall:key', 0x80)"), "true");
    ASSERT_EQ(mHall->GetItemStates().size(), 1u);
    mHall->LoadImages();
    mGame->LoadScene(mHall);
    TGameItem* key = AsGameItem(mHall->FindByName("key"));
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->HasState(0x80));
    EXPECT_TRUE(mHall->GetItemStates().empty());
}

// The hook and the blob may disagree (a script changed since the save): the hook reads only the
// blocks written, and the records after them load whatever it reads.
TEST_F(GameProgressTest, AHookReadingOtherBlocksThanWrittenLeavesTheRestAligned)
{
    for (const char* hook : {"function Common_Deserialize() end",
                             "function Common_Deserialize() DeserializeWindow('Hud') DeserializeWindow('Hud') end"}) {
        SCOPED_TRACE(hook);
        SetUpGoldenGame(true);
        mGame->SaveCommon();
        const std::vector<uint8_t> saved = StoredBlob("savecommon_se");
        mGame->ResetGameProgress();
        TGameTaskManager::Instance().ClearWithoutReport();
        mHall->SetLayerFlag("door", false);
        ASSERT_EQ(Eval(hook), "");
        ASSERT_EQ(Eval("lamps = 0"), "");
        StoreBlob("savecommon_se", saved, saved.size());

        WispTest::TLogCapture log;
        EXPECT_TRUE(RowLoadGameProgress(*mGame));
        EXPECT_EQ(log.Matching("[TGame::LoadCommon] Common_Deserialize read").size(), 1u);
        EXPECT_TRUE(log.Matching("stops at").empty());
        EXPECT_EQ(Eval("return lamps"), "2.5");
        EXPECT_TRUE(mGame->IsSceneSaved("Hall"));
        EXPECT_TRUE(mHall->GetLayerFlag("door"));
        EXPECT_EQ(TGameTaskManager::Instance().GetTasks().size(), 1u);
    }
}

// A script may put an item anywhere; its scene still loads, the item at the farthest a save
// keeps, and the states after it with it.
TEST_F(GameProgressTest, AnItemPlacedPastTheSavedBoundLoadsAtTheBoundWithTheOthers)
{
    ASSERT_EQ(Eval("SetItemPos('key', 3000000, -3000000)"), "");
    ASSERT_GT(mHall->FindByName("key")->GetRect().left, kMaxSavedWindowOffset);
    ASSERT_LT(mHall->FindByName("key")->GetRect().top, -kMaxSavedWindowOffset);
    mHall->FindByName("gem")->SetPosition(40, 50);
    mGame->SaveScene(mHall);

    RebuildHall();
    WispTest::TLogCapture log;
    mGame->LoadScene(mHall);
    EXPECT_TRUE(log.Matching("stops at").empty());
    EXPECT_TRUE(log.Matching("short or damaged").empty());
    EXPECT_EQ(mHall->FindByName("key")->GetRect().left, kMaxSavedWindowOffset);
    EXPECT_EQ(mHall->FindByName("key")->GetRect().top, -kMaxSavedWindowOffset);
    EXPECT_EQ(mHall->FindByName("gem")->GetRect().left, 40);
}

// The size of a blob is the byte count the store wrote; anything else is said, and the blob is
// not read.
TEST_F(GameProgressTest, ABlobSizeThatIsNoByteCountIsSaidAndNothingLoads)
{
    struct Case {
        const char* size;
        bool said;
    };
    const Case cases[] = {{"-5", true}, {"abc", true}, {"12abc", true}, {"0", false}, {"", false}};
    SetUpGoldenGame(false);
    mGame->SaveCommon();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        mGame->UnlockMouseClick();
        TSettings::Instance()->SetPropertyStr("savecommon_se_data_size", c.size);
        WispTest::TLogCapture log;
        EXPECT_TRUE(RowLoadGameProgress(*mGame));
        EXPECT_EQ(log.Matching("[TSettings::LoadPropertyBlob]").size(), c.said ? 1u : 0u);
        EXPECT_EQ(mGame->GetMouseClickLockCount(), 0);
    }
}

// Each load makes the inventory's items afresh: the windows the last load made go, so a name
// finds the item in its slot.
TEST_F(GameProgressTest, ALoadReplacesTheInventoryItemsTheLastLoadMade)
{
    TGameInventory* inventory = TGameInventory::GetInstance();
    TSavedItem coin;
    coin.mName = "coin";
    coin.mWidth = 20;
    coin.mHeight = 20;
    std::string items;
    AppendSavedItem(items, coin);
    TBuffer record;
    record.WriteString(TString(items.data(), items.size()));
    record.WriteInt(1);
    record.WriteString("coin");
    record.WriteBool(false);
    TBuffer in;
    in.Assign(record.GetData(), record.GetPosition());
    ASSERT_TRUE(inventory->LoadItems(in));
    mGame->SaveCommon();

    for (int load = 0; load < 3; ++load) {
        SCOPED_TRACE(load);
        ASSERT_TRUE(RowLoadGameProgress(*mGame));
        std::vector<TWindow*> coins;
        mManager->GetScreen()->FindAllByName(coins, "coin");
        ASSERT_EQ(coins.size(), 1u);
        EXPECT_EQ(coins[0]->GetParent(), inventory);
        EXPECT_EQ(std::string(inventory->GetItemNames().CStr()), "coin,");
    }
}

// A scene's item taken into the bar before a load goes back to its scene, where the scene's load
// finds it: shown in its place when the save predates the take, marked removed when the save
// holds it in the bar. One window bears its name either way.
TEST_F(GameProgressTest, ALoadPutsTheScenesItemsTakenSinceBackInTheirScene)
{
    TGameInventory* inventory = TGameInventory::GetInstance();
    TGameItem* key = AsGameItem(mHall->FindByName("key"));
    ASSERT_NE(key, nullptr);
    const auto keys = [&] {
        std::vector<TWindow*> found;
        mManager->GetScreen()->FindAllByName(found, "key");
        return found;
    };
    const auto load = [&] {
        ASSERT_TRUE(RowLoadGameProgress(*mGame));
        mGame->LoadScene(mHall);
    };
    // Taken as a click takes it: the item flies into the bar and becomes usable there.
    const auto take = [&] {
        key->SetState(itGoInventory, 1);
        mGame->ProcessMovingToInventoryItems();
        return key->GetParent() == inventory && inventory->FindSlot(key) >= 0;
    };

    mGame->SaveSceneAndCommon(mHall);
    ASSERT_TRUE(take());
    load();
    ASSERT_EQ(keys().size(), 1u);
    EXPECT_EQ(keys()[0], key);
    EXPECT_EQ(key->GetParent(), mHall);
    EXPECT_TRUE(key->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(key->GetRect().left, 10);
    EXPECT_EQ(key->GetRect().top, 10);
    EXPECT_EQ(std::string(inventory->GetItemNames().CStr()), "");

    ASSERT_TRUE(take());
    mGame->SaveSceneAndCommon(mHall);
    load();
    ASSERT_EQ(keys().size(), 1u);
    EXPECT_EQ(keys()[0]->GetParent(), inventory);
    EXPECT_EQ(std::string(inventory->GetItemNames().CStr()), "key,");
    EXPECT_EQ(key->GetParent(), mHall);
    EXPECT_EQ(std::string(key->GetName().CStr()), "key_removed");
    EXPECT_FALSE(key->HasFlags(TWindow::kFlagVisible));
}

// An item still flying into the bar at a save flies on, and the save holds what a save after its
// landing holds: the bar's record puts it in its slot with the state the landing gives it.
TEST_F(GameProgressTest, AnItemFlyingIntoTheBarAtASaveFliesOnAndIsSavedAsLanded)
{
    TGameInventory* inventory = TGameInventory::GetInstance();
    TGameItem* key = AsGameItem(mHall->FindByName("key"));
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(Eval("ActiveGameScene = 'Hall'"), "");
    ASSERT_TRUE(key->SetState(itGoInventory, 1));
    ASSERT_TRUE(key->GetMove().mActive);
    ASSERT_TRUE(mGame->SaveGameProgress());
    EXPECT_TRUE(key->GetMove().mActive) << "the save ended the flight";
    EXPECT_NE(key->GetParent(), inventory);
    const std::vector<uint8_t> flying = StoredBlob("savecommon_se");

    mGame->ProcessMovingToInventoryItems();
    ASSERT_EQ(key->GetParent(), inventory);
    ASSERT_TRUE(mGame->SaveGameProgress());
    EXPECT_EQ(StoredBlob("savecommon_se"), flying);
}

TEST_F(GameProgressTest, EveryCutOfASceneBlobIsRefusedWithTheSceneAsItWas)
{
    // A scene of plain and text windows: its blob is one tree block of records without a
    // window's own record.
    mManager->RunScriptWithParent(mGame, "MakeDialog { Window { name = 'Porch', x = 0, y = 0, w = 100, h = 100, "
                                         "Text { name = 'sign', x = 2, y = 3, w = 50, h = 10, label = 'Open' } } }");
    TWindow* porch = mGame->FindByName("Porch");
    ASSERT_NE(porch, nullptr);
    auto* sign = static_cast<TText*>(porch->FindByName("sign"));
    ASSERT_NE(sign, nullptr);
    sign->SetPosition(20, 30);
    sign->SetText("Shut");
    mGame->SaveScene(porch);

    TExpectedBlob blob;
    blob.Word(kWindowTreeVersion);  // version; no visible byte in a scene blob
    blob.Word(2);                   // the sign, then the porch
    blob.Text("sign").Id(GetWindowId(sign)).Byte(1).Byte(0).Word(20).Word(30);
    blob.Byte(1).Nested(TExpectedBlob().Text("Shut"));  // a text window's data: its text
    blob.State(porch);
    const std::vector<uint8_t> bytes = blob.mBytes;
    ASSERT_EQ(StoredBlob("savedscenesePorch"), bytes);

    TSettings& settings = *TSettings::Instance();
    settings.BeginBlobBatch();
    const std::string stops = "[TGame::LoadScene] The blob \"savedscenesePorch\" stops at its window tree block.";
    for (size_t size = 1; size < bytes.size(); ++size) {
        SCOPED_TRACE(size);
        sign->SetPosition(2, 3);
        sign->SetText("Open");
        StoreBlob("savedscenesePorch", bytes, size);
        WispTest::TLogCapture log;
        mGame->SetSerializeState(0);
        mGame->LoadScene(porch);
        EXPECT_EQ(log.Matching(stops).size(), 1u);
        ASSERT_FALSE(mGame->IsSerializing());
        ASSERT_EQ(gSaveBuffer, nullptr);
        EXPECT_EQ(sign->GetRect().left, 2);
        EXPECT_EQ(std::string(sign->GetText().CStr()), "Open");
    }
    StoreBlob("savedscenesePorch", bytes, bytes.size());
    mGame->LoadScene(porch);
    EXPECT_EQ(sign->GetRect().left, 20);
    EXPECT_EQ(std::string(sign->GetText().CStr()), "Shut");
    EXPECT_TRUE(settings.EndBlobBatch());
}

// A progress save is one commit: what its first hook writes (a scene it saves itself, a property)
// reaches the file with the active scene and the common blob, never before them. The hook of the
// common blob looks at the file from a second connection at each common save of the round.
TEST_F(GameProgressTest, AProgressSaveIsOneCommitWhateverItsHookWrites)
{
    mManager->RunScriptWithParent(
        mGame, "MakeDialog { ImageWindow { name = 'Yard', x = 0, y = 0, w = 1024, h = 768, childrenItems = \""
               "GameItem{ name = 'bell', x = 10, y = 10, w = 4, h = 4 }\" } }");
    TImageWindow* yard = AsImageWindow(mGame->FindByName("Yard"));
    ASSERT_NE(yard, nullptr);
    yard->LoadImages();
    gProfileFile = mFiles.Path("user/prefsdb2.dat");
    lua_register(mScript->GetOwnLuaState(), "CommittedKeys", &CommittedKeys);
    const struct {
        const char* mName;
        const char* mHook;
        const char* mKey;
    } cases[] = {
        {"a scene the hook saves", "SaveBeforeSwitchingScenes('Yard')", "savedsceneseYard_data"},
        {"a property the hook sets", "SetPropertyInt('savedat', 7)", "savedat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        ASSERT_EQ(Eval(std::string("ActiveGameScene = 'Hall' seen = {} "
                                   "function Common_PreSerialize() ") +
                           c.mHook +
                           " end "
                           "function Common_Serialize() SerializeWindow('Hud') seen[#seen + 1] = CommittedKeys() end"),
                  "");
        ASSERT_EQ(Eval("SaveGameProgress() return #seen > 0"), "true");
        EXPECT_EQ(Eval(std::string("for _, keys in ipairs(seen) do if keys:find('") + c.mKey +
                       " ', 1, true) then return keys end end return 'none'"),
                  "none")
            << "committed before the save's end";
        EXPECT_NE(Eval("return CommittedKeys()").find(std::string(c.mKey) + " "), std::string::npos);
        EXPECT_NE(Eval("return CommittedKeys()").find("savedsceneseHall_data "), std::string::npos);
    }
}

// The save made on leaving a scene hands its commit to the store's writer: the call returns while
// the writer is held before the file has it, and showing the scene again reads the save on its
// way. A progress save, which its caller is told of, returns once the file has it and every save
// before it: its commit is held until the save waits for the writer, so a save that returned
// without waiting finds the file without it.
TEST_F(GameProgressTest, ALeftScenesSaveReturnsWhileItsCommitIsHeldAndAToldSaveWaits)
{
    gProfileFile = mFiles.Path("user/prefsdb2.dat");
    lua_register(mScript->GetOwnLuaState(), "CommittedKeys", &CommittedKeys);
    WispTest::TGate gate;
    TPrefsWriter::SetStepHookForTesting([&gate](TPrefsWriteStep step) {
        if (step == TPrefsWriteStep::kBegin)
            gate.Pass();
    });
    mHall->FindByName("key")->SetPosition(40, 50);
    mGame->SaveSceneAndCommon(mHall);
    const bool held = gate.WaitArrived();
    const std::string committed = Eval("return CommittedKeys()");
    RebuildHall();
    mGame->LoadScene(mHall);
    const int left = mHall->FindByName("key")->GetRect().left;
    gate.Open();
    TPrefsWriter::SetStepHookForTesting(nullptr);
    ASSERT_TRUE(held) << "the writer never took the save";
    EXPECT_EQ(committed.find("savedsceneseHall_data "), std::string::npos) << "the save waited for the file";
    EXPECT_EQ(left, 40) << "the save on its way was not read";

    WispTest::TGate toldGate;
    TPrefsWriter::SetStepHookForTesting([&toldGate](TPrefsWriteStep step) {
        if (step == TPrefsWriteStep::kBegin)
            toldGate.Pass();
        else if (step == TPrefsWriteStep::kAwaited)
            toldGate.Open();
    });
    ASSERT_EQ(Eval("ActiveGameScene = 'Hall' function Common_PreSerialize() SetPropertyInt('toldsave', 1) end"), "");
    const bool saved = mGame->SaveGameProgress();
    const std::string toldCommitted = Eval("return CommittedKeys()");
    toldGate.Open();
    TPrefsWriter::SetStepHookForTesting(nullptr);
    EXPECT_TRUE(saved);
    EXPECT_NE(toldCommitted.find("toldsave "), std::string::npos) << "the save returned before its commit";
    EXPECT_NE(toldCommitted.find("savedsceneseHall_data "), std::string::npos);
}

// The close by signal saves while the scripts' main line waits in a pause that has run out: each
// hook of the save runs to its end with the line still where it waits, and the line goes on at the
// next frame, where its own SaveGameProgress returns once the save is committed. A save made
// inside a save says that it waits for the outer one's commit.
TEST_F(GameProgressTest, ASaveLeavesTheWaitingMainLineWhereItWaits)
{
    gProfileFile = mFiles.Path("user/prefsdb2.dat");
    lua_register(mScript->GetOwnLuaState(), "CommittedKeys", &CommittedKeys);
    ASSERT_EQ(Eval("ActiveGameScene = 'Hall' line = {} seen = {} "
                   "function Common_PreSerialize() seen[#seen + 1] = 'pre ' .. #line end "
                   "function Common_Serialize() SerializeWindow('Hud') seen[#seen + 1] = 'common ' .. #line end "
                   "function MainLine() "
                   "    Pause(10) "
                   "    local saved = SaveGameProgress() "
                   "    local committed = CommittedKeys():find('savecommon_se_data ', 1, true) ~= nil "
                   "    line[#line + 1] = tostring(saved) .. (committed and ' committed' or ' pending') "
                   "    Pause(1000) "
                   "end"),
              "");
    mScript->DoLuaString("return MainLine");
    ASSERT_TRUE(mScript->IsSuspended());
    mClock.Advance(20);

    EXPECT_TRUE(mGame->SaveGameProgress());
    EXPECT_EQ(Eval("return table.concat(seen, ', '), #line"), "pre 0, common 0 0");
    EXPECT_NE(Eval("return CommittedKeys()").find("savecommon_se_data "), std::string::npos);
    Frame(1);
    EXPECT_EQ(Eval("return table.concat(line, ', ')"), "true committed");

    ASSERT_EQ(Eval("function Common_PreSerialize() "
                   "    if nested == nil then nested = 'calling' nested = SaveGameProgress() end "
                   "end"),
              "");
    WispTest::TLogCapture log;
    EXPECT_TRUE(mGame->SaveGameProgress());
    EXPECT_EQ(Eval("return nested"), "false");
    EXPECT_EQ(log.Matching("[TGame::SaveGameProgress] A save is under way: this one is committed with it.").size(), 1u);
}

} // namespace
