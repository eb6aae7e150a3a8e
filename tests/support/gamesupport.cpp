// Game-core fixtures.
#include "tests/support/gamesupport.h"

#include <lua.hpp>

#include "core/app/tenginemakers.h"
#include "core/foundation/tassetmanager.h"
#include "core/foundation/tclock.h"
#include "core/foundation/tfileindex.h"
#include "core/media/tgamestate.h"
#include "core/media/toggdatasource.h"
#include "core/media/tsoundmanager.h"
#include "game/core/tgame.h"
#include "game/base/tgametimer.h"
#include "game/scene/tgameitem.h"
#include "game/ui/tsoundcontoller.h"
#include "tests/support/oggencode.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;

namespace WispTest {

bool TRecordingStateHandler::OnSetState(const TString& key, const TString& value)
{
    // False leaves the value unclaimed, so recording does not take it from the game state.
    mSeen->push_back(std::string(key.CStr()) + "=" + value.CStr());
    return false;
}

TGameSounds::TGameSounds() : mAssets(std::make_unique<TAssetManager>())
{
    RegisterOggDataSource();
    InstallEngineAssetMakers();
    mAssets->GetLoader();
    TSoundManager::Install(std::make_unique<TSoundManager>());
    // A fixed seed makes the random sound choices the same in each run.
    SeedSoundRandom(52);
}

TGameSounds::~TGameSounds()
{
    // Sounds stop while the manager still exists. The asset manager is a member, so it goes only
    // after this body.
    TSoundContoller::StopAll();
    TSoundManager::Destroy();
}

std::string OggToneFile(double seconds)
{
    // The sample count is cut to a whole number: 0.5 seconds gives 4000 samples.
    return EncodeOggTone(1, 8000, static_cast<int64_t>(seconds * 8000.0));
}

void TGameTest::SetUp()
{
    // The assets folder exists and its parent is the current folder before the file layer is
    // reset. The base SetUp then makes the manager that the script and the window types below are
    // given to.
    mFiles.MakeFolder("assets");
    mHere = std::make_unique<TCurrentFolder>(mFiles.Root());
    ResetFileLayer();
    TGuiTest::SetUp();
    TGameState::SetPlatformExists(true);
    TGameState::Get()->AddHandler(std::make_unique<TRecordingStateHandler>(&mStates));
    mScript = new TWindowScript();
    mManager->SetScript(mScript);
    RegisterProgramWindowTypes(*mManager, {"GameWindow"});
    gGameActive = true;
}

void TGameTest::TearDown()
{
    // The windows go first, while the game state and clock they may use still exist. The globals
    // after that are put back by hand because they would carry over into the next test of the same
    // program.
    TGuiTest::TearDown();
    TGameState::Teardown();
    gGameClock.reset();
    gGameActive = true;
    gSparkleCountdown = kFirstSparkleSeconds;
    PauseAllGameTimers(false);
    ResetFileLayer();
    mHere.reset();
}

std::string TGameTest::Eval(const std::string& chunk)
{
    lua_State* L = mScript->GetOwnLuaState();
    // Everything above this height after the call is a result of the chunk. Each way out restores
    // it, so repeated calls do not grow the stack.
    const int top = lua_gettop(L);
    if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
        std::string error = std::string("error: ") + lua_tostring(L, -1);
        lua_settop(L, top);
        return error;
    }
    std::string result;
    for (int i = top + 1; i <= lua_gettop(L); ++i) {
        lua_getglobal(L, "tostring");
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        // "return 1, nil, true" gives "1 nil true". The space depends on the text so far, so a
        // leading empty string adds none: "return '', 2" gives "2".
        result += (result.empty() ? "" : " ") + std::string(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return result;
}

void TGameTest::WriteAsset(const std::string& name, const std::string& text)
{
    mFiles.Write("assets/" + name, text);
    // The file layer is reset and the folder scanned again, so that a file written in mid-test is
    // found too.
    ResetFileLayer();
    ScanFolder("assets", "");
}

TGame* TGameTest::MakeGame(const std::string& keys)
{
    // The script functions exist before the window that may call them. Each MakeGame sets both
    // counters back to 0.
    EXPECT_EQ(Eval("beginGames = 0 GameTotalTime = 0 "
                   "function BeginGame() beginGames = beginGames + 1 end "
                   "function Common_GameProcess(dt) GameTotalTime = GameTotalTime + dt end"),
              "");
    // The keys are pasted straight after the height, so they must begin with a comma, as in ",
    // title = 'x'".
    EXPECT_EQ(Eval("MakeDialog { GameWindow { name = 'board', x = 0, y = 0, w = 1024, h = 768" + keys + " } }"), "");
    return GetGame();
}

void TGameTest::Frame(int32_t ms)
{
    // The clock moves first, so that the update already sees the new time. mFrameDelta is separate
    // and stays as the test set it.
    mClock.Advance(ms);
    mManager->Update();
}

TWindow* TGameTest::MakeDialogUnder(TWindow* under, const std::string& text)
{
    const size_t before = under->GetChildren().size();
    mManager->RunScriptWithParent(under, ("MakeDialog { " + text + " }").c_str());
    // Exactly one new child is expected. A text that makes two windows is noted as a failure, yet
    // the front one is still returned.
    EXPECT_EQ(under->GetChildren().size(), before + 1) << text;
    return under->GetChildren().size() > before ? under->GetChildren().front() : nullptr;
}

TGameItem* TGameTest::MakeItemUnder(TWindow* under, const std::string& fields)
{
    return AsGameItem(MakeDialogUnder(under, "GameItem { " + fields + " }"));
}

std::string TGameTest::TakeTrace(const char* separator)
{
    // The separator lands inside a Lua string in single quotes, so a quote or backslash in it must
    // come escaped. Without a "trace" table the answer is Eval's error text.
    return Eval(std::string("local r = table.concat(trace, '") + separator + "') trace = {} return r");
}

} // namespace WispTest
