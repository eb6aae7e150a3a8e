// The program the signal kill test runs as its own process, stops with SIGTERM and then kills:
// on the profiles of the user folder named by its argument the scripts' main line saves, as the
// chapter's does: it pauses, moves every item of one scene, makes that scene the active one, calls
// SaveGameProgress and writes the round as one line on its standard output once the call returned
// (unless it says the save is not committed). A SIGTERM is taken at the next frame as the
// program's close by signal is: the progress is saved, then the program ends. The second
// argument names the gate where the close save holds for the kill, and says "gate" on the standard
// output: "begin" before the store writes its commit, "committed" right after.
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include <lua.hpp>

#include "core/foundation/tinputevent.h"
#include "core/media/tprefswriter.h"
#include "game/app/gamemain.h"
#include "game/rows/saverows.h"
#include "platform/win32/win32_signals.h"
#include "tests/support/savewriter/savewriter.h"

namespace {

// The main line waits a little less than a frame, so that a close request always finds its
// pause run out and the line ready to go on.
constexpr int32_t kFrameMs = 10;
constexpr const char* kMainLine = "function Common_PreSerialize() end "
                                  "function MainLine() "
                                  "    while true do "
                                  "        Pause(5) "
                                  "        round = round + 1 "
                                  "        PlaceRound(round) "
                                  "        if SaveGameProgress() ~= false then ReportRound(round) end "
                                  "    end "
                                  "end";

class TSignalSaveWriter : public WispTest::TSaveWriterGame {
public:
    void TestBody() override { }

    int Run(const std::string& userFolder, LF50::TPrefsWriteStep gate)
    {
        SetUp();
        if (!SetUpSaveGame(userFolder))
            return 3;
        // Go on from the stored round, so the test can tell old blobs from new ones.
        RowLoadGameProgress(*mGame);
        sWriter = this;
        lua_State* L = mScript->GetOwnLuaState();
        lua_register(L, "PlaceRound", &PlaceRound);
        lua_register(L, "ReportRound", &ReportRound);
        if (Eval(kMainLine) != "")
            return 4;
        InstallCloseSignalHandler();
        mScript->DoLuaString("return MainLine");
        for (;;) {
            mClock.Advance(kFrameMs);
            if (PendingCloseSince() != 0) {
                // The main line's saves have all been waited for: the store's next commit is the
                // close save's.
                LF50::TPrefsWriter::SetStepHookForTesting([gate](LF50::TPrefsWriteStep step) {
                    if (step == gate)
                        HoldAtTheGate();
                });
                VerifyQuit(LF50::TInputEvent(LF50::kEventCloseRequest, SIGTERM));
                // What the program does after its close save is no part of this test.
                ::_exit(0);
            }
            mManager->Update();
        }
    }

private:
    // PlaceRound(round): every item of the round's scene where the round puts it, and that scene
    // the active one.
    static int PlaceRound(lua_State* L)
    {
        const int round = static_cast<int>(lua_tointeger(L, 1));
        const int scene = WispTest::SaveWriterSceneOf(round);
        for (int item = 0; item < WispTest::kSaveWriterItems; ++item)
            sWriter->mScenes[scene]
                ->FindByName(("item" + std::to_string(item)).c_str())
                ->SetPosition(WispTest::SaveWriterItemLeft(round, item), WispTest::SaveWriterItemTop(round, item));
        lua_pushstring(L, WispTest::SaveWriterSceneName(scene).c_str());
        lua_setglobal(L, "ActiveGameScene");
        return 0;
    }

    // ReportRound(round): the round as one line on the standard output.
    static int ReportRound(lua_State* L)
    {
        const std::string line = std::to_string(lua_tointeger(L, 1)) + "\n";
        if (::write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            ::_exit(1);
        return 0;
    }

    // Says so, then holds until the kill.
    [[noreturn]] static void HoldAtTheGate()
    {
        if (::write(STDOUT_FILENO, "gate\n", 5) != 5)
            ::_exit(1);
        for (;;)
            ::pause();
    }

    static TSignalSaveWriter* sWriter;
};

TSignalSaveWriter* TSignalSaveWriter::sWriter = nullptr;

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[2], "begin") != 0 && std::strcmp(argv[2], "committed") != 0))
        return 2;
    const LF50::TPrefsWriteStep gate =
        std::strcmp(argv[2], "begin") == 0 ? LF50::TPrefsWriteStep::kBegin : LF50::TPrefsWriteStep::kCommitted;
    return WispTest::SaveWriterMain(argc, argv, [gate](const std::string& userFolder) {
        TSignalSaveWriter writer;
        return writer.Run(userFolder, gate);
    });
}
