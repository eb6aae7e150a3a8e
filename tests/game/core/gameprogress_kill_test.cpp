// Progress saves of a writer killed at random moments: the profile opens, every blob loads whole,
// and the scene blob and the common blob of the last save come from the same round.
#include <gtest/gtest.h>

#include "game/rows/saverows.h"
#include "tests/support/savewriter/savewriter.h"

namespace {

class GameProgressKillTest : public WispTest::TSaveKillTest {
protected:
    void SetUp() override
    {
        WispTest::TSaveKillTest::SetUp();
        SetUpKillTest();
    }
};

TEST_F(GameProgressKillTest, SavesKilledAtRandomMomentsLoadWholeAndFromOneRound)
{
    KillWriterAndLoad(
        WISP_SAVE_WRITER, [](TGame& game) { return RowLoadGameProgress(game); },
        [](TGame& game, TImageWindow* scene) { game.LoadScene(scene); });
}

} // namespace
