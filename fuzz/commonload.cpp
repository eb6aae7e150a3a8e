// Fuzz target: the bytes stored as the common blob of a small game and loaded (TGame::LoadCommon):
// a game window with scripts whose hooks read back a HUD block and register a flags table, a
// profile store with a player, an inventory, a scene, a hidden-object scene and the main scene.
// The load must end idle with no save buffer and answer false exactly when it logs where the
// blob stops; a refused blob applies nothing, so the game still writes the golden bytes (and the
// saver's save keeps the refused bytes in the store). After
// each input the golden blob loads again, the windows and globals the input made go, and a save
// must then write the golden bytes: an input leaves no trace and the runs do not pile up.
//
// With WISP_FUZZ_FLAVOUR=saver the game is the screen saver's: its own common blob under its own
// keys, its window records and its variables text (the hooks also register a string), seeded
// from corpus/commonload-saver/.
//
// With WISP_FUZZ_SEED_DIR set, the target writes its seeds there at start-up (the golden blob
// and one with an item in the inventory), read from this same game so that their window ids match.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <lua.hpp>
#include <set>
#include <string>
#include <vector>

#include "ScreenSaver/saverprogress.h"
#include "ScreenSaver/saverwindowtypes.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/gui/twindowscript.h"
#include "fuzz/fuzzflavour.h"
#include "fuzz/fuzzwindowtree.h"
#include "game/rows/saverows.h"
#include "game/rows/gameglobals.h"
#include "game/app/gamemain.h"
#include "game/core/luavariables.h"
#include "game/base/tbuffer.h"
#include "game/core/tgame.h"
#include "game/core/windowtreesave.h"
#include "game/scene/inventoryrecord.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"
#include "game/scene/tispywindow.h"
#include "game/ui/tgametasks.h"
#include "game/ui/tsettings.h"
#include "platform/win32/win32_debugoutput.h"

using namespace LF50;

namespace {

// Made once and kept for the run.
struct TCommonFixture {
    TWindowManager* mManager = nullptr;
    TGame* mGame = nullptr;
    lua_State* L = nullptr;
    std::set<TWindow*> mWindows;
    // The globals after the fixture was built, in the registry where no Lua name reaches them.
    int mGlobalsRef = LUA_NOREF;
    std::vector<uint8_t> mGolden;
};

TCommonFixture gFixture;
std::string gFixtureFolder;
// Lines the load logs when it stops at a block, counted by the debugger output sink.
int gStopLines = 0;

bool gSaverRun = false;

// The bytes the saver keeps under its common blob's keys.
std::vector<uint8_t> StoredSaverCommonBlob()
{
    TBuffer blob;
    if (TSettings::Instance()->LoadPropertySizedBinary(Saver::ProgressKeys::kCommonSize,
                                                       Saver::ProgressKeys::kCommonData,
                                                       blob) != TSettings::TSizedBinary::kRead)
        return {};
    return {blob.GetData(), blob.GetData() + blob.GetSize()};
}

std::vector<uint8_t> SavedCommonBlob()
{
    TBuffer blob;
    if (gSaverRun) {
        // The saver keeps a refused blob in the store: the game's state is what it would write.
        Saver::WriteCommonBlob(*gFixture.mGame, blob);
    } else {
        gFixture.mGame->SaveCommon();
        if (!TSettings::Instance()->LoadPropertyBlob(blob, gFixture.mGame->GetSaveCommonKey()))
            return {};
    }
    return {blob.GetData(), blob.GetData() + blob.GetSize()};
}

void StoreCommonBlob(const uint8_t* data, size_t size)
{
    TBuffer blob;
    if (size > 0)
        blob.WriteBytes(data, static_cast<int32_t>(size));
    if (gSaverRun)
        TSettings::Instance()->SetPropertySizedBinary(Saver::ProgressKeys::kCommonSize,
                                                      Saver::ProgressKeys::kCommonData, blob);
    else
        TSettings::Instance()->SetPropertyBlob(gFixture.mGame->GetSaveCommonKey(), blob);
}

bool LoadCommonBlob()
{
    return gSaverRun ? gFixture.mGame->LoadCommon() : RowLoadGameProgress(*gFixture.mGame);
}

void CollectWindows(TWindow* window, std::set<TWindow*>& into)
{
    into.insert(window);
    for (TWindow* child : window->GetChildren())
        CollectWindows(child, into);
}

// Deletes the windows made since the fixture was built (the inventory's items of a load).
void DeleteNewWindows(TWindow* window)
{
    std::vector<TWindow*> made;
    for (TWindow* child : window->GetChildren()) {
        if (gFixture.mWindows.count(child) == 0)
            made.push_back(child);
    }
    for (TWindow* child : made)
        delete child;
    for (TWindow* child : window->GetChildren())
        DeleteNewWindows(child);
}

void SnapshotGlobals()
{
    lua_State* L = gFixture.L;
    lua_newtable(L);
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, -4);
    }
    gFixture.mGlobalsRef = luaL_ref(L, LUA_REGISTRYINDEX);
}

// Globals the input made are cleared, the fixture's get their values back.
void RestoreGlobals()
{
    lua_State* L = gFixture.L;
    lua_settop(L, 0);
    lua_rawgeti(L, LUA_REGISTRYINDEX, gFixture.mGlobalsRef);
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        lua_pop(L, 1);
        lua_pushvalue(L, -1);
        lua_rawget(L, 1);
        const bool known = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!known) {
            // Clearing a field met by the walk is allowed; the walk goes on from its key.
            lua_pushvalue(L, -1);
            lua_pushnil(L);
            lua_rawset(L, LUA_GLOBALSINDEX);
        }
    }
    lua_pushnil(L);
    while (lua_next(L, 1) != 0) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
}

bool LoadGolden()
{
    StoreCommonBlob(gFixture.mGolden.data(), gFixture.mGolden.size());
    return LoadCommonBlob();
}

void WriteSeed(const char* folder, const char* name, const std::vector<uint8_t>& bytes)
{
    const std::string path = std::string(folder) + "/" + name;
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

// The golden blob with the coin in the inventory: the record of one item and its slot.
std::vector<uint8_t> SeedWithInventoryItem()
{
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
    if (!TGameInventory::GetInstance()->LoadItems(in))
        return {};
    return SavedCommonBlob();
}

bool BuildFixture()
{
    char folder[] = "/tmp/wisp-commonload-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return false;
    gFixtureFolder = folder;
    SetFileFolders(folder, folder, folder, folder, folder);
    SetConfigValue(SettingKeys::kEncryptionKey, "lanternsWISP");

    TScreen* screen = MakeFuzzScreen();
    gFixture.mManager = TWindowManager::Instance();
    auto* script = new TWindowScript();
    gFixture.mManager->SetScript(script);
    gFixture.mManager->RegisterWindowType("GameWindow", &TGame::Create);
    gFixture.mManager->RegisterWindowType("GameItem", &TGameItem::Create);
    gFixture.mManager->RegisterWindowType("ImageWindow", &TImageWindow::Create);
    gFixture.mManager->RegisterWindowType("ISpyWindow", &TISpyWindow::Create);
    gFixture.mManager->RegisterWindowType("GameInventory", &TGameInventory::Create);
    if (gSaverRun)
        Saver::RegisterSaverWindowTypes(*gFixture.mManager);
    TSettings* settings = TSettings::Create();
    if (settings == nullptr)
        return false;
    settings->CreateNewUser("Ada");
    // Blob writes stay pending in memory: the profile's file is never rewritten per input.
    settings->BeginBlobBatch();

    gFixture.L = script->GetOwnLuaState();
    lua_State* L = gFixture.L;
    if (luaL_dostring(L, "GameTotalTime = 0 "
                         "MakeDialog { GameWindow { name = 'GameField', x = 0, y = 0, w = 1024, h = 768 } }") != 0)
        return false;
    gFixture.mGame = GetGame();
    if (gFixture.mGame == nullptr)
        return false;
    RegisterGameGlobalFunctions();
    if (luaL_dostring(L, "FillExclusionVariables()") != 0)
        return false;
    TGame* game = gFixture.mGame;
    gFixture.mManager->RunScriptWithParent(game, "MakeDialog { GameInventory { name = 'bar', x = 100, y = 600, "
                                                 "w = 700, h = 100 } }");
    gFixture.mManager->RunScriptWithParent(game, "MakeDialog { Window { name = 'Hud', x = 0, y = 0, w = 100, "
                                                 "h = 20, Window { name = 'Flag', x = 5, y = 5, w = 10, h = 10 } } }");
    gFixture.mManager->RunScriptWithParent(game, "MakeDialog { ImageWindow { name = 'Hall', x = 0, y = 0, "
                                                 "w = 1024, h = 768 } }");
    gFixture.mManager->RunScriptWithParent(game, "MakeDialog { ImageWindow { name = 'MainGameScene', x = 0, "
                                                 "y = 0, w = 1024, h = 768 } }");
    gFixture.mManager->RunScriptWithParent(game, "MakeDialog { ISpyWindow { name = 'Cellar', x = 0, y = 0, "
                                                 "w = 100, h = 100 } }");
    TImageWindow* hall = AsImageWindow(game->FindByName("Hall"));
    TISpyWindow* cellar = AsISpyWindow(game->FindByName("Cellar"));
    if (hall == nullptr || cellar == nullptr || TGameInventory::GetInstance() == nullptr ||
        game->FindByName("Flag") == nullptr)
        return false;
    if (luaL_dostring(L, gSaverRun ? "function Common_Serialize() SerializeWindow('Hud') SerializeString('hero') end "
                                     "function Common_Deserialize() DeserializeWindow('Hud') end "
                                     "hero = 'Tom' lamps = 2.5"
                                   : "function Common_Serialize() SerializeWindow('Hud') SerializeBoolTable('Flags') end "
                                     "function Common_Deserialize() DeserializeWindow('Hud') end "
                                     "Flags = {lit = true} lamps = 2.5") != 0)
        return false;
    game->LockMouseClick();
    if (gSaverRun)
        Saver::SaveScene(*game, hall);
    else
        game->SaveScene(hall);
    hall->AddLayerFlag("door", true);
    cellar->SetTrigger("crate");
    game->AddActionAvailable("lit", true);
    TGameTaskManager::Instance().Add("lamp", "Light the lamp");

    gFixture.mGolden = SavedCommonBlob();
    if (gFixture.mGolden.empty())
        return false;
    CollectWindows(screen, gFixture.mWindows);
    SnapshotGlobals();
    if (const char* seeds = std::getenv("WISP_FUZZ_SEED_DIR")) {
        WriteSeed(seeds, "golden", gFixture.mGolden);
        WriteSeed(seeds, "inventoryitem", SeedWithInventoryItem());
        if (!LoadGolden())
            return false;
        DeleteNewWindows(screen);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    InstallFuzzFlavour();
    gSaverRun = FuzzRunsSaver();
    SetDebugOutputSink([](const char16_t* line) {
        static const std::u16string kStops = u"[TGame::LoadCommon] The blob ";
        static const std::u16string kSaverStops = u"[Saver::LoadCommon] The blob ";
        const std::u16string text(line);
        if (text.find(gSaverRun ? kSaverStops : kStops) != std::u16string::npos)
            ++gStopLines;
    });
    if (!BuildFixture())
        std::abort();
    // Before the statics made since go: the loading screen an item made must leave the window
    // name index while it exists.
    std::atexit([] {
        ShutdownGameSingletons();
        std::error_code ignored;
        std::filesystem::remove_all(gFixtureFolder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    TGame* game = gFixture.mGame;
    StoreCommonBlob(data, size);
    gStopLines = 0;
    const bool loaded = LoadCommonBlob();
    if (game->IsSerializing() || gSaveBuffer != nullptr || gStopLines != (loaded ? 0 : 1))
        std::abort();
    // The game before the input was the golden one; a refused input leaves it so. The saver
    // also keeps the refused bytes as they are through a save.
    if (!loaded && SavedCommonBlob() != gFixture.mGolden)
        std::abort();
    if (!loaded && gSaverRun) {
        game->SaveCommon();
        if (StoredSaverCommonBlob() != std::vector<uint8_t>(data, data + size))
            std::abort();
    }

    // Back to the fixture: the golden blob, then the windows and globals the input made go.
    if (!LoadGolden())
        std::abort();
    // The golden load let go of the items the input's load made; they go at the safe point.
    gFixture.mManager->DestroyPendingWindows();
    DeleteNewWindows(game->GetParent());
    RestoreGlobals();
    if (SavedCommonBlob() != gFixture.mGolden)
        std::abort();
    CloseLogFile();
    return 0;
}
