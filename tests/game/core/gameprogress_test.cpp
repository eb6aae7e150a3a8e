// Progress in the player's profile: the keys, the scene blob laid over a scene shown again, the
// common blob's head and round trip through the scripts' hooks, every cut of it refused, reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/gui/twindowmanager.h"
#include "game/core/gameglobals.h"
#include "game/core/gamemain.h"
#include "game/core/luavariables.h"
#include "game/core/tgame.h"
#include "game/core/windowtreesave.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"
#include "game/ui/tachievements.h"
#include "game/ui/tsettings.h"
#include "tests/support/gamesupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;

namespace {

class GameProgressTest : public WispTest::TGameTest {
protected:
    void SetUp() override
    {
        WispTest::TGameTest::SetUp();
        mFiles.MakeFolder("user");
        const std::string user = mFiles.Path("user");
        SetFileFolders(user.c_str(), user.c_str(), user.c_str(), mFiles.Path("temp/").c_str(), user.c_str());
        SetConfigValue(SettingKeys::kEncryptionKey, "lanternsWISP");
        TAchievementsManager::Destroy();
        ASSERT_NE(TSettings::Create(), nullptr);
        TSettings::Instance()->CreateNewUser("Ada");
        mManager->RegisterWindowType("GameItem", &TGameItem::Create);
        mManager->RegisterWindowType("ImageWindow", &TImageWindow::Create);
        mManager->RegisterWindowType("GameInventory", &TGameInventory::Create);
        mGame = MakeGame();
        ASSERT_NE(mGame, nullptr);
        // As the game's start-up does: the engine's own globals stay out of the saves.
        RegisterGameGlobalFunctions();
        ASSERT_EQ(Eval("FillExclusionVariables()"), "");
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
    void TearDown() override
    {
        ResetExcludedVariables();
        TSettings::Destroy();
        gLuaVariablesString = TString();
        gCapturedLuaVariables.clear();
        WispTest::TGameTest::TearDown();
        ShutdownGameSingletons();
    }

    // The hall built afresh from its description, as showing it again does.
    void RebuildHall()
    {
        mHall->UnloadImages();
        mHall->LoadImages();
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

TEST_F(GameProgressTest, EveryCutOfTheCommonBlobIsRefusedWithoutACrash)
{
    mGame->SaveScene(mHall);
    mGame->SaveCommon();
    TSettings& settings = *TSettings::Instance();
    TBuffer whole;
    ASSERT_TRUE(settings.LoadPropertyBlob(whole, "savecommon_se"));
    const std::vector<uint8_t> bytes(whole.GetData(), whole.GetData() + whole.GetSize());
    EXPECT_LT(bytes.size(), 1000u);
    for (size_t size = 1; size < bytes.size(); ++size) {
        TBuffer cut;
        cut.WriteBytes(bytes.data(), static_cast<int32_t>(size));
        settings.SetPropertyBlob("savecommon_se", cut);
        WispTest::TLogCapture log;
        ASSERT_FALSE(mGame->LoadGameProgress()) << size;
        ASSERT_EQ(log.Matching("[TGame::LoadCommon] The blob \"savecommon_se\" stops at its ").size(), 1u) << size;
        ASSERT_FALSE(mGame->IsSerializing()) << size;
        ASSERT_EQ(gSaveBuffer, nullptr) << size;
    }
    TBuffer again;
    again.WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    settings.SetPropertyBlob("savecommon_se", again);
    EXPECT_TRUE(mGame->LoadGameProgress());
}

} // namespace
