// A content generator run by the game program itself in developer mode: the fixture level merged
// into a copy of the content beside the program, and a main loop that calls the command as a
// designer would from the console. The table lands in the content beside the program.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <signal.h>
#include <string>

#include "tests/support/programsupport.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

class GeneratorsProgramTest : public WispTest::TProgramTest {};

TEST_F(GeneratorsProgramTest, TheHintTableIsWrittenBesideTheProgramOnlyInDeveloperMode)
{
    const fs::path fixture = fs::path(WISP_FIXTURES_DIR) / "generators";
    UseOwnProgramFolder({});
    fs::copy(fixture / "assets", mProgramFolder / "assets",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::ofstream(mProgramFolder / "assets" / "scripts" / "base" / "mainloop.lua", std::ios::trunc)
        << "GenerateHintTable(false)\n";
    const fs::path output = mProgramFolder / "assets" / "scripts" / "hud" / "hint_items_SE.lua";
    for (const bool developer : {false, true}) {
        SCOPED_TRACE(developer ? "--developer" : "a player's start");
        std::error_code ignored;
        fs::remove_all(mHome / "data", ignored);
        const pid_t game = Launch("dummy", {}, "Wispvale", developer ? std::vector<std::string>{"--developer"}
                                                                     : std::vector<std::string>{});
        ASSERT_TRUE(WaitForLog("[GenerateHintTable]", 30s)) << LogText();
        ASSERT_EQ(::kill(game, SIGTERM), 0);
        EXPECT_EQ(WaitForExit(game, 30s), std::optional<int>(0));
        if (developer) {
            EXPECT_EQ(WispTest::ReadFile(output), WispTest::ReadFile(fixture / "goldens" / "hint_items_SE.lua"));
        } else {
            EXPECT_NE(LogText().find("[GenerateHintTable] Developer mode is off."), std::string::npos) << LogText();
            EXPECT_FALSE(fs::exists(output));
        }
    }
}

} // namespace
