// The sample content's cross-sell page and play metrics: the page script fills its windows from
// xsell/xsell.xml and opens only its web links, and the play-metrics script of the loading
// screen leaves its status and session rows in the user folder's metrics.txt when metrics are on.
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <lua.hpp>

#include "core/foundation/tfileindex.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsettings.h"
#include "core/gui/ttext.h"
#include "core/gui/twindowscript.h"
#include "core/gui/txsellwindow.h"
#include "core/media/tgamestate.h"
#include "core/media/tglimmerloghandler.h"
#include "game/app/gamemain.h"
#include "tests/support/filesupport.h"
#include "tests/support/guisupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// A window script over the sample assets.
class SampleScriptTest : public TGuiTest {
protected:
    void SetUp() override
    {
        ResetFileLayer();
        ScanFolder("assets", "");
        TGuiTest::SetUp();
        mScript = new TWindowScript();
        mManager->SetScript(mScript); // the task list owns it
    }
    void TearDown() override
    {
        TGuiTest::TearDown();
        ResetFileLayer();
    }
    void Exec(const std::string& text)
    {
        lua_State* L = mScript->GetOwnLuaState();
        ASSERT_EQ(luaL_dostring(L, text.c_str()), 0) << lua_tostring(L, -1);
    }

    TCurrentFolder mHere{WISP_SOURCE_DIR};
    TWindowScript* mScript = nullptr;
};

TEST_F(SampleScriptTest, TheCrossSellPageShowsTwoGamesAndOpensOnlyTheirWebPages)
{
    Exec("PushModal('scripts/xsell/xsellpage.lua') ReadFile('scripts/xsell/xsellpage.lua')");
    auto* page = dynamic_cast<TXSellWindow*>(mScreen->FindByName("xsell"));
    ASSERT_NE(page, nullptr);
    for (int n = 0; n <= 2; ++n)
        EXPECT_EQ(std::string(page->GetLink(n).CStr()).rfind("https://", 0), 0u) << n;
    EXPECT_TRUE(page->GetLink(3).IsEmpty());
    for (const char* name : {"descrip1", "descrip2"}) {
        auto* text = dynamic_cast<TText*>(page->FindByName(name));
        ASSERT_NE(text, nullptr) << name;
        EXPECT_NE(std::string(text->GetText().CStr()).find("<a id='xsellbutton"), std::string::npos) << name;
    }
    EXPECT_TRUE(page->FindByName("gamesite")->HasFlags(TWindow::kFlagVisible));

    EXPECT_FALSE(page->FindByName("xsell_failed")->HasFlags(TWindow::kFlagVisible));
    Exec("LaunchGameLink(2) LaunchGameLink(0)");
    EXPECT_EQ(mShellOpens, (std::vector<std::string>{page->GetLink(2).CStr(), page->GetLink(0).CStr()}));
    // Nothing on the desktop opens the page: the page says so in its line.
    mShellOpenSucceeds = false;
    Exec("LaunchGameLink(1)");
    EXPECT_TRUE(page->FindByName("xsell_failed")->HasFlags(TWindow::kFlagVisible));
}

TEST_F(SampleScriptTest, WithMetricsOnTheStartScriptLeavesItsRowsInTheUserFolder)
{
    TTempTree user;
    SetFileFolders(user.Root().string().c_str(), "", "", "", "");
    TGameState::SetPlatformExists(true);
    TGameState::Get()->AddHandler(std::make_unique<TGlimmerlogHandler>());
    SetConfigValue("version", "sample");
    StartMetricsSession(); // as the start-up does before the loading screen runs the script
    SetConfigValue("version", "");
    Exec("ReadFile('scripts/base/playmetrics.lua')");
    // The status row is written at once; the session row when the game state goes at shutdown.
    TGameState::Teardown();

    std::ifstream file(user.Root() / "metrics.txt", std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    const std::string text = bytes.str();
    std::vector<std::string> rows;
    const std::regex row("([^\r,]*),\\d\\d\\.\\d\\d\\.\\d{4},\\d\\d:\\d\\d:\\d\\d,\\d+([^\r]*)\r\n");
    for (std::sregex_iterator it(text.begin(), text.end(), row), end; it != end; ++it)
        rows.push_back((*it)[1].str() + (*it)[2].str());
    ASSERT_GE(rows.size(), 2u) << text;
    EXPECT_EQ(rows[0], "SampleStarted,\"first menu\"");
    EXPECT_EQ(rows[1], "SessionData,\"sample\",0,0,\"\"") << "the value, the timer and the two states";
    EXPECT_TRUE(std::filesystem::exists(user.Root() / "time.dat"));
}

} // namespace
