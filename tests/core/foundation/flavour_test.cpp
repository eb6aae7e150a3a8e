// The program flavour: installed once per process, the game's until a main installs one, and
// the lists of game parts a flavour leaves out.
#include <gtest/gtest.h>

#include "core/foundation/tflavour.h"
#include "tests/support/flavoursupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;

namespace {

// Checks that a process takes on a flavour once, and how the saver's lists of left-out parts
// answer by name. Install changes what Current returns for the whole process, so the first test
// works inside a TFlavourScope; the second asks both flavours directly and needs no install.
TEST(FlavourTest, TheFirstInstallHoldsAndALaterOneIsRefusedAndLogged)
{
    // Starts from no installed flavour whatever ran earlier; otherwise the first Install below
    // would be refused.
    WispTest::TFlavourScope none(nullptr);
    EXPECT_EQ(&TFlavour::Current(), &TFlavour::Game()) << "without an install the process is the game";

    ASSERT_TRUE(TFlavour::Install(TFlavour::ScreenSaver()));
    EXPECT_TRUE(TFlavour::Current().IsScreenSaver());

    WispTest::TLogCapture log;
    EXPECT_FALSE(TFlavour::Install(TFlavour::Game()));
    EXPECT_FALSE(TFlavour::Install(TFlavour::ScreenSaver())) << "even the same flavour installs only once";
    EXPECT_TRUE(TFlavour::Current().IsScreenSaver());
    EXPECT_TRUE(log.Contains("[TFlavour::Install] Refused the game flavour: this program runs as the screen saver."));
}

TEST(FlavourTest, TheSaverLeavesOutItsGamePartsByExactName)
{
    struct Case {
        const char* mName;
        bool mWindowTypeLeftOut;
        bool mLuaFunctionLeftOut;
    };
    // Window types and Lua functions have separate lists, so a name found in one is not left out
    // by the other. Case and full length count: "gameitem3d" and "GameItem" both stay in. A null
    // name is a valid question and is left out by neither.
    const Case cases[] = {
        {"GameItem3D", true, false},
        {"gameitem3d", false, false},
        {"GameItem", false, false},
        {"GenerateISpyStrings", false, true},
        {"LoadGuideIntoTable", false, true},
        {"GenerateHintTable", false, false},
        {"", false, false},
        {nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName != nullptr ? c.mName : "(null)");
        EXPECT_EQ(TFlavour::ScreenSaver().LeavesOutWindowType(c.mName), c.mWindowTypeLeftOut);
        EXPECT_EQ(TFlavour::ScreenSaver().LeavesOutLuaFunction(c.mName), c.mLuaFunctionLeftOut);
        EXPECT_FALSE(TFlavour::Game().LeavesOutWindowType(c.mName));
        EXPECT_FALSE(TFlavour::Game().LeavesOutLuaFunction(c.mName));
    }
}

} // namespace
