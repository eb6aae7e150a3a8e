// The program the milestone kill test runs as its own process and kills: the real game's start-up
// on assets/ (the walkthrough's fixture: headless, the engine's time moved by hand) with the user
// folders under the folder named by its argument. It plays the chapter by input from where the
// player's progress stands (a new game for a first start, else Continue) to the next milestone:
// the lantern lit (1), the well's winch turned (2), the search finished (3), the chest opened (4).
// At the end of the frame that reaches it, it writes the milestone's number as one line on its
// standard output and stops there, running nothing more, until it is killed. While it plays it
// writes "0" now and then, so that the test knows it is alive.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "game/core/tgame.h"
#include "game/minigames/tgamejoinpieces.h"
#include "game/minigames/tgamewheels.h"
#include "game/scene/tbasedialog.h"
#include "game/scene/tgameitem.h"
#include "tests/support/walkthroughsupport.h"

namespace {

using namespace LF50;

constexpr int kHeartbeatFrames = 100;

bool WriteLine(int number)
{
    const std::string line = std::to_string(number) + "\n";
    return ::write(STDOUT_FILENO, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

class TChapterPlayer : public WispTest::TWalkthroughTest {
public:
    void TestBody() override { }

    // Exit codes: 2 a start or a step that did not come, 3 every milestone reached already or
    // none to tell.
    int Run(const std::string& folder)
    {
        SetUp();
        const int result = Play(folder);
        TearDown();
        return result;
    }

private:
    int Play(const std::string& folder)
    {
        // The fixture's own temporary home gives way to the test's folders.
        ::setenv("HOME", (folder + "/home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
        WispTest::TGameScript display;
        if (!StartToTheMenu(display))
            return 2;
        if (!(Shown("menu_continue") ? ContinueTheGame() : NewGame()))
            return 2;
        if (!FramesUntil([] { return !gScreenMouseCaptured; }))
            return 2;
        const int next = NextMilestone();
        if (next == 0)
            return 3;
        int frames = 0;
        mAfterEachFrame = [&] {
            if (Reached(next)) {
                WriteLine(next);
                for (;;)
                    ::pause();
            }
            if (++frames % kHeartbeatFrames == 0)
                WriteLine(0);
        };
        // The step's own waits end once it is reached; play that returns has missed it.
        PlayTo(next);
        return 2;
    }

    bool Reached(int milestone)
    {
        switch (milestone) {
        case 1:
            return RunLua("return tostring(ChapterFlags.lantern)") == "true";
        case 2: {
            // The turned winch lets its gear go: what a save keeps of it.
            TGameItem* gear = AsGameItem(Find("it_wheel2"));
            return gear != nullptr && !gear->HasState(itOnlyDrag);
        }
        case 3:
            return RunLua("return tostring(CellarSearchDone())") == "true";
        default:
            return RunLua("return tostring(ChapterEndTime ~= nil)") == "true";
        }
    }

    // The first milestone the progress has not reached (0 when all are). The winch keeps its
    // state only in its close-up, which opens for the look (Continue may have opened it).
    int NextMilestone()
    {
        if (!Reached(1))
            return 1;
        if (Reached(4))
            return 0;
        if (LuaString("ActiveGameScene") == "Cellar")
            return Reached(3) ? 4 : 3;
        if (!Shown("wellcloseup")) {
            Click(Find("it_well"));
            TBaseDialog* closeup = AsBaseDialog(Find("wellcloseup"));
            if (closeup == nullptr || !FramesUntil([&] { return closeup->GetAlpha() >= 1.0f; }, 30))
                return 0;
        }
        if (!Reached(2))
            return 2;
        Click(Find("wellcloseup_back"));
        return FramesUntil([&] { return !Shown("wellcloseup"); }, 30) ? 3 : 0;
    }

    bool PlayTo(int milestone)
    {
        switch (milestone) {
        case 1:
            return LightTheLantern();
        case 2: {
            TGameWheels* winch = AsGameWheels(Find("Winch"));
            if (winch == nullptr)
                return false;
            Drag(CentreOf("it_wheel2"), winch->GetTarget(2));
            return true;
        }
        case 3:
            if (LuaString("ActiveGameScene") != "Cellar" && !DownTheOpenedCellarDoor())
                return false;
            return SearchTheCellar();
        default: {
            TGameJoinPieces* board = AsGameJoinPieces(Find("ChestLock"));
            if (board == nullptr || !FramesUntil([&] { return board->GetAlpha() >= 1.0f; }, 100))
                return false;
            for (const char* name : {"emblem_1", "emblem_2", "emblem_3", "emblem_4"}) {
                if (!PutQuarterHome(name))
                    return false;
            }
            return true;
        }
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 1;
    TChapterPlayer player;
    return player.Run(argv[1]);
}
