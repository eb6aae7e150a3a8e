// The saver's progress storage: its keys, a scene's working copy, the hand-over of the plain
// scene entries, the common blob's bytes and every cut of it refused with nothing changed, the
// scripts' variables in and out of a save, "hint_item" and the reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <lua.hpp>

#include "ScreenSaver/savergame.h"
#include "ScreenSaver/saverprogress.h"
#include "ScreenSaver/saverwindowtypes.h"
#include "core/foundation/tflavour.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/gui/twindowmanager.h"
#include "core/media/tprefsdb.h"
#include "game/anim/tanilist.h"
#include "game/app/gamemain.h"
#include "game/base/loglineonce.h"
#include "game/core/luavariables.h"
#include "game/core/windowtreesave.h"
#include "game/rows/gameglobals.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"
#include "game/ui/tachievements.h"
#include "game/ui/tgametasks.h"
#include "game/ui/tsettings.h"
#include "tests/support/flavoursupport.h"
#include "tests/support/gamesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/progresssupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

std::vector<uint8_t> Stored(const TString& sizeKey, const TString& dataKey)
{
    TBuffer blob;
    if (TSettings::Instance()->LoadPropertySizedBinary(sizeKey, dataKey, blob) != TSettings::TSizedBinary::kRead)
        return {};
    return {blob.GetData(), blob.GetData() + blob.GetSize()};
}

void Store(const TString& sizeKey, const TString& dataKey, const std::vector<uint8_t>& bytes)
{
    TBuffer blob;
    if (!bytes.empty())
        blob.WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    TSettings::Instance()->SetPropertySizedBinary(sizeKey, dataKey, blob);
}

class SaverProgressTest : public TProgressGameTest {
protected:
    void SetUp() override
    {
        TProgressGameTest::SetUp();
        mFiles.MakeFolder("user");
        mGame = dynamic_cast<Saver::TSaverGame*>(SetUpProgressGame(
            mFiles.Path("user"), mFiles.Path("temp/"), {"GameItem", "ImageWindow", "GameInventory", "ISpyWindow"},
            [](TWindowManager& manager) { Saver::RegisterSaverWindowTypes(manager); }));
        ASSERT_NE(mGame, nullptr);
        MakeDialogUnder(mGame, "GameInventory { name = 'bar', x = 100, y = 600, w = 700, h = 100 }");
        MakeDialogUnder(mGame, "ImageWindow { name = 'hint_item', x = 0, y = 0, w = 10, h = 10 }");
        mHall = AsImageWindow(MakeDialogUnder(
            mGame, "ImageWindow { name = 'Hall', x = 0, y = 0, w = 1024, h = 768, childrenItems = \""
                   "GameItem{ name = 'key', x = 10, y = 10, w = 4, h = 4 }, "
                   "GameItem{ name = 'gem', x = 30, y = 30, w = 4, h = 4 }\" }"));
        ASSERT_NE(mHall, nullptr);
        mHall->LoadImages();
        ASSERT_EQ(Eval("function Common_Serialize() SerializeString('hero') end "
                       "function Common_Deserialize() end"),
                  "");
    }
    TWindow* Find(const char* name) { return mGame->FindByName(name); }
    void RebuildHall()
    {
        mHall->UnloadImages();
        mHall->LoadImages();
    }

    TFlavourScope mFlavour{&TFlavour::ScreenSaver()};
    Saver::TSaverGame* mGame = nullptr;
    TImageWindow* mHall = nullptr;
};

TEST_F(SaverProgressTest, SavingHallWritesItsWorkingCopyAndLoadsItOnlyOnceSaved)
{
    EXPECT_EQ(Saver::SceneCopyKey("Hall"), TString("savedscene_Hall_orig"));
    EXPECT_EQ(Saver::SceneCopySizeKey("Hall"), TString("savedscenesize_Hall_orig"));
    EXPECT_EQ(Saver::HandedSceneNameKey(12), TString("savedscene_name12"));
    mHall->FindByName("key")->SetPosition(40, 50);
    RebuildHall();
    Saver::LoadScene(*mGame, mHall);
    EXPECT_EQ(mHall->FindByName("key")->GetRect().left, 10);

    mHall->FindByName("key")->SetPosition(40, 50);
    Saver::SaveScene(*mGame, mHall);
    EXPECT_TRUE(mGame->IsSceneSaved("Hall"));
    EXPECT_FALSE(Stored("savedscenesize_Hall_orig", "savedscene_Hall_orig").empty());
    EXPECT_EQ(TSettings::Instance()->GetPropertyInt("savedscenesize_Hall", -7), -7);
    EXPECT_EQ(mGame->GetSerializeState(), 0);

    RebuildHall();
    ASSERT_EQ(mHall->FindByName("key")->GetRect().left, 10);
    Saver::LoadScene(*mGame, mHall);
    EXPECT_EQ(mHall->FindByName("key")->GetRect().left, 40);

    // A working copy whose bytes are not its size is not read.
    Store("savedscenesize_Hall_orig", "savedscene_Hall_orig", {1, 2, 3});
    TSettings::Instance()->SetPropertyInt("savedscenesize_Hall_orig", 9);
    RebuildHall();
    TLogCapture log;
    Saver::LoadScene(*mGame, mHall);
    EXPECT_EQ(mHall->FindByName("key")->GetRect().left, 10);
    EXPECT_FALSE(log.Matching("not its size").empty());
}

// The state changes a hidden scene records reach, as the scene loads, its own item of that name and
// an item of the scene that has left it (into a pocket of the game window); another window of the
// same name elsewhere is left alone.
TEST_F(SaverProgressTest, ALoadReplaysTheScenesRecordsOnItsItemsAlsoOnesThatLeftIt)
{
    TWindow* pocket = MakeDialogUnder(mGame, "Window { name = 'pocket', x = 100, y = 600, w = 50, h = 50 }");
    TGameItem* ring = MakeItemUnder(pocket, "name = 'ring', x = 1, y = 1, w = 4, h = 4");
    TWindow* attic = MakeDialogUnder(mGame, "Window { name = 'Attic', x = 0, y = 0, w = 10, h = 10 }");
    TGameItem* otherKey = MakeItemUnder(attic, "name = 'key', x = 1, y = 1, w = 4, h = 4");
    ASSERT_NE(ring, nullptr);
    ASSERT_NE(otherKey, nullptr);
    mHall->ModifyFlags(TWindow::kFlagVisible, false);
    mGame->SetItemState("Hall:key", itHidden);
    mGame->SetItemState("Hall:ring", itHidden);
    auto* key = AsGameItem(mHall->FindByName("key"));
    ASSERT_NE(key, nullptr);
    ASSERT_FALSE(key->HasState(itHidden)) << "the hidden scene records the change";
    ASSERT_EQ(mHall->GetItemStates().size(), 2u);

    Saver::LoadScene(*mGame, mHall);
    EXPECT_TRUE(key->HasState(itHidden));
    EXPECT_TRUE(ring->HasState(itHidden));
    EXPECT_FALSE(otherKey->HasState(itHidden));
    EXPECT_TRUE(mHall->GetItemStates().empty());
}

// Hiding a scene saves it in the saver's own form and showing it again lays that copy over the
// content built anew: a window hidden at the save comes back hidden, a nested scene always comes
// back hidden (the script shows it when it is wanted), and the rest comes back as it was.
TEST_F(SaverProgressTest, TheSaversOwnScenesSavesKeepAHiddenScene)
{
    MakeDialogUnder(mGame, "ImageWindow { name = 'Well', x = 0, y = 0, w = 100, h = 100, "
                 "childrenItems = [[ Window { name = 'rope', x = 0, y = 0, w = 5, h = 5 }, "
                 "Window { name = 'pail', x = 10, y = 10, w = 5, h = 5 }, "
                 "ImageWindow { name = 'niche', x = 20, y = 20, w = 30, h = 30, show = true } ]] }");
    ASSERT_EQ(Eval("ShowWindow('Well', true, '')"), "");
    ASSERT_NE(Find("rope"), nullptr);
    ASSERT_TRUE(Find("niche")->HasFlags(TWindow::kFlagVisible));
    Find("rope")->ModifyFlags(TWindow::kFlagVisible, false);
    Find("pail")->SetPosition(40, 50);
    TLogCapture log;
    ASSERT_FALSE(mGame->IsSceneSaved("Well"));
    ASSERT_EQ(Eval("ShowWindow('Well', false, '')"), "");
    EXPECT_TRUE(mGame->IsSceneSaved("Well"));
    ASSERT_EQ(Find("rope"), nullptr) << "the content goes with the scene";
    ASSERT_EQ(Eval("ShowWindow('Well', true, '')"), "");
    ASSERT_NE(Find("rope"), nullptr);
    EXPECT_FALSE(Find("rope")->HasFlags(TWindow::kFlagVisible));
    EXPECT_FALSE(Find("niche")->HasFlags(TWindow::kFlagVisible));
    EXPECT_TRUE(Find("pail")->HasFlags(TWindow::kFlagVisible));
    EXPECT_EQ(Find("pail")->GetRect().left, 40);
    EXPECT_EQ(Find("pail")->GetRect().top, 50);
    EXPECT_TRUE(log.Matching("Not built yet").empty());
}

TEST_F(SaverProgressTest, HandOverCopiesListedNonEmptyScenesAndEmptiesTheIndex)
{
    TSettings* settings = TSettings::Instance();
    settings->SetPropertyInt("savedscene_count", 3);
    settings->SetPropertyStr("savedscene_name0", "Hall");
    settings->SetPropertyStr("savedscene_name1", "Attic");
    settings->SetPropertyStr("savedscene_name2", "Cellar");
    settings->SetPropertyInt("savedscenesize_Hall", 0);
    Store("savedscenesize_Attic", "savedscene_Attic", {102, 0, 0, 0, 0, 0, 0, 0});
    // Damaged: its size says more than it holds.
    Store("savedscenesize_Cellar", "savedscene_Cellar", {102, 0});
    settings->SetPropertyInt("savedscenesize_Cellar", 8);
    Store("savedscenesize_Cellar_orig", "savedscene_Cellar_orig", {7});

    ASSERT_EQ(Eval("ApplyGameScenesProgress()"), "");
    EXPECT_EQ(Stored("savedscenesize_Attic_orig", "savedscene_Attic_orig"),
              (std::vector<uint8_t>{102, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(Stored("savedscenesize_Hall_orig", "savedscene_Hall_orig").empty());
    EXPECT_EQ(Stored("savedscenesize_Cellar_orig", "savedscene_Cellar_orig"), std::vector<uint8_t>{7});
    EXPECT_EQ(settings->GetPropertyInt("savedscene_count", -1), 0);
    for (const char* name : {"Hall", "Attic", "Cellar"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(settings->GetPropertyInt(TString("savedscenesize_") + name, -1), 0);
    }
    EXPECT_EQ(settings->GetPropertyStr("savedscene_name1", ""), TString("Attic"));

    // Again: count 0, nothing moves.
    Store("savedscenesize_Attic", "savedscene_Attic", {1});
    ASSERT_EQ(Eval("ApplyGameScenesProgress()"), "");
    EXPECT_EQ(Stored("savedscenesize_Attic_orig", "savedscene_Attic_orig").size(), 8u);
    EXPECT_EQ(Eval("return DoOnLoadActiveGameScene()"), "");
}

// The count is data: the index is read up to its first index without a name, whatever the count
// says, so that a huge one neither hangs the start nor writes entries for names it has not got.
TEST_F(SaverProgressTest, HandOverStopsAtTheIndexsFirstMissingNameWithOneLine)
{
    TSettings* settings = TSettings::Instance();
    // The huge count comes last: before the bound it walks the store for billions of keys.
    for (const int32_t count : {5, -3, 2'000'000'000}) {
        SCOPED_TRACE(count);
        settings->SetPropertyInt("savedscene_count", count);
        settings->SetPropertyStr("savedscene_name0", "Hall");
        settings->SetPropertyStr("savedscene_name1", "Attic");
        Store("savedscenesize_Hall", "savedscene_Hall", {102, 0, 0, 0, 0, 0, 0, 0});
        Store("savedscenesize_Hall_orig", "savedscene_Hall_orig", {});
        TLogCapture log;
        Saver::ApplyGameScenesProgress(*mGame);
        const bool handedOver = count > 0;
        EXPECT_EQ(Stored("savedscenesize_Hall_orig", "savedscene_Hall_orig").size(), handedOver ? 8u : 0u);
        ASSERT_EQ(settings->GetPropertyInt("savedscene_count", -1), 0);
        // No entry for a name the index does not hold.
        ASSERT_EQ(settings->GetPropertyInt("savedscenesize_", -7), -7);
        ASSERT_EQ(log.Matching("\"savedscene_count\" is").size(), 1u);
    }
}

TEST_F(SaverProgressTest, SerializeStringAppendsOnlyWhileSaving)
{
    ASSERT_EQ(Eval("hero = 'Tom'"), "");
    gLuaVariablesString = TString();
    ASSERT_EQ(Eval("SerializeString('hero')"), "");
    EXPECT_TRUE(gLuaVariablesString.IsEmpty());
    mGame->SaveCommon();
    EXPECT_EQ(gLuaVariablesString, TString("hero='Tom'; "));
}

// Variables go out and come back as values, never as code.
TEST_F(SaverProgressTest, VariablesComeBackAsTheyWere)
{
    struct Case {
        const char* label;
        const char* set;
        const char* check;
        // A text: it also goes through SerializeString.
        bool text;
    };
    const Case cases[] = {
        {"quotes", "v = [[it's \"x\"]]", "return v == [[it's \"x\"]]", true},
        {"long bracket end", "v = 'a]]b'", "return v == 'a]]b'", true},
        {"backslashes", "v = 'a\\\\b'", "return v == 'a\\\\b'", true},
        {"newlines", "v = 'a\\nb\\r'", "return v == 'a\\nb\\r'", true},
        {"infinity", "v = 1/0", "return v == 1/0", false},
        {"minus infinity", "v = -1/0", "return v == -1/0", false},
        {"not a number", "v = 0/0", "return v ~= v", false},
        {"small", "v = 1e-7", "return v == 1e-7", false},
        {"boolean", "v = false", "return v == false", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(Eval(std::string(c.set) + " hero = v"), "");
        mGame->SaveCommon();
        ASSERT_EQ(Eval("v = 'other' hero = 'other'"), "");
        ASSERT_TRUE(mGame->LoadCommon());
        EXPECT_EQ(Eval(c.check), "true");
        if (c.text) {
            EXPECT_EQ(Eval("return hero == v"), "true");
        }
    }
    // A record whose name is not a Lua name is skipped; the others still come back.
    std::vector<TLuaVariable> records(2);
    records[0].mName = "x; os = nil";
    records[0].mType = TLuaVariable::kNumber;
    records[1].mName = "good";
    records[1].mType = TLuaVariable::kNumber;
    records[1].mNumber = 4;
    TLogCapture log;
    Saver::LoadVariables(*mGame, records);
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(Eval("return good, rawget(_G, 'x; os = nil') == nil"), "4 true");
    // SerializeString refuses a name that could forge another entry.
    gLuaVariablesString = TString();
    mGame->SetSerializeState(1);
    Saver::SerializeString(*mGame, "a='1'; b");
    mGame->SetSerializeState(0);
    EXPECT_TRUE(gLuaVariablesString.IsEmpty());
}

TEST_F(SaverProgressTest, CommonBlobBytesAndEveryCutRefusedWithNothingChanged)
{
    ASSERT_EQ(Eval("hero = 'Tom' lamps = 2.5"), "");
    ASSERT_EQ(Eval("for k, v in pairs(_G) do if type(v) ~= 'function' and type(v) ~= 'table' and "
                   "k ~= 'hero' and k ~= 'lamps' and k:sub(1, 1) ~= '_' then _G[k] = nil end end"),
              "");
    mGame->LockMouseClick();
    Saver::SaveScene(*mGame, mHall);
    mHall->AddLayerFlag("door", true);
    mGame->AddActionAvailable("lit", true);
    TGameTaskManager::Instance().Add("lamp", "Light the lamp");
    mGame->SaveCommon();
    const std::vector<uint8_t> stored = Stored("savecommon_size", "savecommon_data");
    ASSERT_FALSE(stored.empty());

    TBlobBytes prefix;
    prefix.Word(1).Byte(0).Word(1).Text("Hall");
    const size_t variablesAt = prefix.mBytes.size();
    ASSERT_GT(stored.size(), variablesAt);
    EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.begin() + static_cast<long>(variablesAt)), prefix.mBytes);
    // The variables: whichever order the capture takes, each once, then the registered text.
    TBuffer in;
    in.Assign(stored.data(), static_cast<int32_t>(stored.size()));
    in.SetPosition(static_cast<int32_t>(variablesAt));
    std::vector<std::string> names;
    const int32_t count = in.ReadInt();
    for (int32_t i = 0; i < count && !in.HasError(); ++i) {
        TString name;
        in.ReadString(name);
        names.push_back(name.CStr());
        const int32_t type = in.ReadInt();
        if (type == TLuaVariable::kNumber)
            in.ReadDouble();
        else if (type == TLuaVariable::kString) {
            TString value;
            in.ReadString(value);
        } else if (type == TLuaVariable::kBoolean) {
            in.ReadChar();
        }
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "hero"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "lamps"), names.end());
    const int32_t restAt = in.GetPosition();
    TBlobBytes rest;
    rest.Text("hero='Tom'; ");
    // Section 6: the hall's item states and trigger map; "hint_item" and the bar nothing.
    rest.Word(0).Word(1).Text("door").Byte(1);
    rest.Word(1).Text("lit").Byte(1);
    rest.Word(0);          // no main scene: an empty animation list
    rest.Text("").Word(0); // no items in the bar
    const std::vector<uint8_t> tail(stored.begin() + restAt, stored.end());
    ASSERT_GE(tail.size(), rest.mBytes.size());
    EXPECT_EQ(std::vector<uint8_t>(tail.begin(), tail.begin() + static_cast<long>(rest.mBytes.size())), rest.mBytes);
    TBlobBytes tasks;
    tasks.Word(1).Text("lamp").Text("Light the lamp").Byte(0);
    EXPECT_EQ(std::vector<uint8_t>(stored.end() - static_cast<long>(tasks.mBytes.size()), stored.end()),
              tasks.mBytes);

    // It loads whole.
    mHall->AddLayerFlag("door", false);
    ASSERT_EQ(Eval("hero = 'Ann'"), "");
    ASSERT_TRUE(mGame->LoadCommon());
    EXPECT_EQ(Eval("return hero"), "Tom");
    EXPECT_TRUE(mHall->GetLayerFlag("door"));

    // Every cut is refused: nothing of it applies.
    TLogCapture log;
    for (size_t size = 1; size < stored.size(); ++size) {
        Store("savecommon_size", "savecommon_data", std::vector<uint8_t>(stored.begin(), stored.begin() + static_cast<long>(size)));
        ASSERT_EQ(Eval("hero = 'Ann'"), "");
        mHall->AddLayerFlag("door", false);
        ASSERT_FALSE(mGame->LoadCommon()) << size;
        ASSERT_EQ(Eval("return hero"), "Ann") << size;
        ASSERT_FALSE(mHall->GetLayerFlag("door")) << size;
        ASSERT_EQ(mGame->GetSerializeState(), 0);
    }
    EXPECT_FALSE(log.Matching("savecommon_data").empty());
}

// The check before the apply reads each scene's part with the apply's own reader: a trigger flag
// the apply refuses refuses the blob before its head, scripts and variables apply.
TEST_F(SaverProgressTest, ATriggerFlagAboveOneRefusesTheBlobBeforeAnyOfItApplies)
{
    ASSERT_EQ(Eval("hero = 'Tom'"), "");
    mHall->AddLayerFlag("door", true);
    mGame->SaveCommon();
    std::vector<uint8_t> stored = Stored("savecommon_size", "savecommon_data");
    const std::string door = "door";
    const auto at = std::search(stored.begin(), stored.end(), door.begin(), door.end());
    ASSERT_NE(at, stored.end());
    const size_t flag = static_cast<size_t>(at - stored.begin()) + door.size();
    ASSERT_EQ(stored[flag], 1);
    stored[flag] = 0xFC;
    Store("savecommon_size", "savecommon_data", stored);

    ASSERT_EQ(Eval("hero = 'Ann'"), "");
    mHall->AddLayerFlag("door", false);
    TLogCapture log;
    EXPECT_FALSE(mGame->LoadCommon());
    EXPECT_EQ(log.Matching("[Saver::LoadCommon]").size(), 1u);
    EXPECT_EQ(Eval("return hero"), "Ann");
    EXPECT_FALSE(mHall->GetLayerFlag("door"));
    EXPECT_EQ(mGame->GetSerializeState(), 0);
}

// The saver's capture keeps only globals with a Lua name, of three kinds, booleans as 0 or 1: a
// variable record holding anything else is damage, and the blob is refused whole, not applied but
// for that variable.
TEST_F(SaverProgressTest, AVariableRecordTheSaverCouldNotHaveWrittenRefusesTheBlobWhole)
{
    ASSERT_EQ(Eval("hero = 'Tom' SaverSceneIndex = 3 lampLit = true _G['not a name'] = 1"), "");
    mHall->AddLayerFlag("door", true);
    mGame->SaveCommon();
    const std::vector<uint8_t> good = Stored("savecommon_size", "savecommon_data");
    const auto find = [&good](const std::string& text) {
        const auto at = std::search(good.begin(), good.end(), text.begin(), text.end());
        return at == good.end() ? std::string::npos : static_cast<size_t>(at - good.begin());
    };
    EXPECT_EQ(find("not a name"), std::string::npos);
    const size_t index = find("SaverSceneIndex");
    const size_t lit = find("lampLit");
    ASSERT_NE(index, std::string::npos);
    ASSERT_NE(lit, std::string::npos);
    // A record: the name, its type (four bytes) and its value.
    const size_t litType = lit + 7;
    ASSERT_EQ(good[litType], TLuaVariable::kBoolean);
    const struct {
        const char* mDamage;
        size_t mAt;
        uint8_t mByte;
    } cases[] = {
        {"a name that is not a Lua name", index + 3, '%'},
        {"a name starting with a digit", index, '7'},
        {"an unknown type", litType, 2},
        {"a boolean byte of 2", litType + 4, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mDamage);
        std::vector<uint8_t> damaged = good;
        damaged[c.mAt] = c.mByte;
        Store("savecommon_size", "savecommon_data", damaged);
        ASSERT_EQ(Eval("hero = 'Ann' SaverSceneIndex = 1 lampLit = false"), "");
        mHall->AddLayerFlag("door", false);
        TLogCapture log;
        EXPECT_FALSE(mGame->LoadCommon());
        EXPECT_EQ(log.Matching("[Saver::LoadCommon] The blob \"savecommon_data\" stops at its").size(), 1u);
        EXPECT_EQ(Eval("return hero, SaverSceneIndex, lampLit"), "Ann 1 false");
        EXPECT_FALSE(mHall->GetLayerFlag("door"));
    }
    Store("savecommon_size", "savecommon_data", good);
    TLogCapture log;
    EXPECT_TRUE(mGame->LoadCommon());
    EXPECT_EQ(Eval("return hero, SaverSceneIndex, lampLit"), "Tom 3 true");
    EXPECT_TRUE(log.Matching("is not a Lua name").empty());
}

// A stored common blob the load refuses, whatever its damage, stays in the store as it is: the
// saves of the run leave it, until a reset empties it.
TEST_F(SaverProgressTest, ARefusedCommonBlobIsKeptAsItIsThroughTheRunsSaves)
{
    mGame->SaveCommon();
    const std::vector<uint8_t> good = Stored("savecommon_size", "savecommon_data");
    ASSERT_GT(good.size(), 8u);
    TSettings* settings = TSettings::Instance();
    const struct {
        const char* mDamage;
        std::function<void()> mApply;
    } cases[] = {
        {"a size that is no number", [settings] { settings->SetPropertyStr("savecommon_size", "abc"); }},
        {"a negative size", [settings] { settings->SetPropertyStr("savecommon_size", "-5"); }},
        {"bytes cut short", [&good] {
             Store("savecommon_size", "savecommon_data", std::vector<uint8_t>(good.begin(), good.end() - 3));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mDamage);
        Store("savecommon_size", "savecommon_data", good);
        c.mApply();
        const TString sizeText = settings->GetPropertyStr("savecommon_size", "");
        const auto bytes = settings->GetPrefs()->GetBytes("savecommon_data", TPrefsDB::kCurrentUser);
        TLogCapture log;
        EXPECT_FALSE(mGame->LoadCommon());
        EXPECT_FALSE(log.Matching("savecommon_data").empty());
        mGame->SaveGameProgress();
        mGame->SaveSceneAndCommon(mHall);
        EXPECT_EQ(settings->GetPropertyStr("savecommon_size", ""), sizeText);
        EXPECT_EQ(settings->GetPrefs()->GetBytes("savecommon_data", TPrefsDB::kCurrentUser), bytes);
    }
    // A reset empties it, and the saves write again.
    mGame->ResetGameProgress();
    mGame->SaveCommon();
    EXPECT_FALSE(Stored("savecommon_size", "savecommon_data").empty());
}

// The saver's image window record is its skip part and its actions: a damaged action list
// changes neither, whichever entry it stops at.
TEST_F(SaverProgressTest, AnImageWindowRecordThatFailsChangesNothing)
{
    AddDelayedCommand(mHall->GetSceneAnis(), 5.0f, "a = 1");
    AddDelayedCommand(mHall->GetSceneAnis(), 6.0f, "b = 2");
    mHall->SetSkipTimer(3.0f);
    TBuffer whole;
    mHall->Serialize(whole);
    auto reset = [this] {
        mHall->GetSceneAnis().Clear();
        mHall->SetSkipTimer(0.5f);
    };
    reset();
    for (int32_t size = 1; size < whole.GetSize(); ++size) {
        TBuffer prefix;
        prefix.Assign(whole.GetData(), size);
        ASSERT_FALSE(mHall->Deserialize(prefix)) << size;
        ASSERT_EQ(mHall->GetSceneAnis().GetCount(), 0) << size;
        ASSERT_FLOAT_EQ(mHall->GetSkipTimer(), 0.5f) << size;
    }
    TBuffer in;
    in.Assign(whole.GetData(), whole.GetSize());
    ASSERT_TRUE(mHall->Deserialize(in));
    EXPECT_EQ(mHall->GetSceneAnis().GetCount(), 2);
    EXPECT_FLOAT_EQ(mHall->GetSkipTimer(), 3.0f);
}

// Profile keys ignore case: a scene whose name differs from a saved one's only in case would
// write over its working copy. It is neither saved nor loaded, and said so once.
TEST_F(SaverProgressTest, AScenesNameDifferingOnlyInCaseFromASavedOnesIsNeitherSavedNorLoaded)
{
    TImageWindow* lower = AsImageWindow(
        MakeDialogUnder(mGame, "ImageWindow { name = 'hall', x = 0, y = 0, w = 1024, h = 768, childrenItems = \""
                               "GameItem{ name = 'key', x = 20, y = 20, w = 4, h = 4 }\" }"));
    ASSERT_NE(lower, nullptr);
    lower->LoadImages();
    mHall->FindByName("key")->SetPosition(40, 50);
    Saver::SaveScene(*mGame, mHall);
    const std::vector<uint8_t> copy = Stored("savedscenesize_Hall_orig", "savedscene_Hall_orig");
    ASSERT_FALSE(copy.empty());
    // Said once per run: an earlier test of this process may have said it already.
    ForgetLinesSaidOnce();
    TLogCapture log;
    Saver::SaveScene(*mGame, lower);
    EXPECT_FALSE(mGame->IsSceneSaved("hall"));
    EXPECT_EQ(Stored("savedscenesize_Hall_orig", "savedscene_Hall_orig"), copy);
    EXPECT_EQ(log.Matching("differ only in case").size(), 1u);
    // Both in the saved set (an older blob): neither takes the shared copy for the other.
    mGame->GetProgressFields().mSavedScenes.insert("hall");
    Saver::LoadScene(*mGame, lower);
    EXPECT_EQ(lower->FindByName("key")->GetRect().left, 20);
}

TEST_F(SaverProgressTest, ResetEmptiesTheCommonBlobAndForgetsTheSavedScenes)
{
    Saver::SaveScene(*mGame, mHall);
    mGame->SaveCommon();
    ASSERT_EQ(Eval("CurrentLevel = 3 hero = 'Tom'"), "");
    ASSERT_EQ(Eval("ResetGameProgress()"), "");
    EXPECT_EQ(Eval("return CurrentLevel"), "-1");
    EXPECT_FALSE(mGame->IsSceneSaved("Hall"));
    EXPECT_EQ(TSettings::Instance()->GetPropertyInt("savecommon_size", -1), 0);
    EXPECT_FALSE(Stored("savedscenesize_Hall_orig", "savedscene_Hall_orig").empty());
    ASSERT_EQ(Eval("hero = 'Ann'"), "");
    EXPECT_EQ(Eval("return LoadGameProgress()"), "true");
    EXPECT_EQ(Eval("return hero"), "Ann");
    mHall->FindByName("key")->SetPosition(70, 70);
    Saver::LoadScene(*mGame, mHall);
    EXPECT_EQ(mHall->FindByName("key")->GetRect().left, 70);
}

// Whoever asks the controller to save (a close by signal, the game's own rows, a scene switch),
// the saver's profile gets the saver's keys and never the game's edition keys.
TEST_F(SaverProgressTest, EveryCallerOfTheControllersSaveWritesTheSaversForm)
{
    ASSERT_EQ(Eval("ActiveGameScene = 'Hall' hero = 'Tom'"), "");
    ::TGame& controller = *mGame;
    const struct {
        const char* mCaller;
        std::function<void()> mSave;
    } callers[] = {
        {"close by signal", [] { VerifyQuit(TInputEvent(kEventCloseRequest, 15)); }},
        {"the controller's SaveGameProgress", [&controller] { controller.SaveGameProgress(); }},
        {"the controller's scene switch", [&controller, this] { controller.SaveSceneAndCommon(mHall); }},
        {"the controller's SaveScene and SaveCommon", [&controller, this] {
             controller.SaveScene(mHall);
             controller.SaveCommon();
         }},
    };
    TSettings* settings = TSettings::Instance();
    for (const auto& caller : callers) {
        SCOPED_TRACE(caller.mCaller);
        ASSERT_EQ(gGame, mGame);
        controller.ResetGameProgress();
        ASSERT_EQ(settings->GetPropertyInt("savecommon_size", -1), 0);
        Store("savedscenesize_Hall_orig", "savedscene_Hall_orig", {});
        caller.mSave();
        EXPECT_GT(settings->GetPropertyInt("savecommon_size", -1), 0);
        EXPECT_FALSE(Stored("savedscenesize_Hall_orig", "savedscene_Hall_orig").empty());
        EXPECT_TRUE(mGame->IsSceneSaved("Hall"));
        for (const char* gameKey : {"savecommon_se_data_size", "savecommon_ce_data_size", "savedsceneseHall_data_size",
                                    "savedsceneceHall_data_size"})
            EXPECT_EQ(settings->GetPropertyInt(gameKey, -1), -1) << gameKey;
    }

    // And the controller's load reads that form back.
    ASSERT_EQ(Eval("hero = 'Ann'"), "");
    EXPECT_TRUE(controller.LoadCommon());
    EXPECT_EQ(Eval("return hero"), "Tom");
    mHall->FindByName("key")->SetPosition(70, 70);
    controller.LoadScene(mHall);
    EXPECT_EQ(mHall->FindByName("key")->GetRect().left, 10);
}

} // namespace
