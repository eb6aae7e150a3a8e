// Progress saves of a writer killed at random moments, or asked to close by SIGTERM first: the
// profile opens, every blob loads whole, the scene blob and the common blob of the last save come
// from the same round, and no save the writer was told is done is lost.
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

// The scripts' main line saves and is told when its save returned; SIGTERM saves once more, and
// the kill comes inside that save, before or after its commit. A close save that let the waiting
// main line go on inside it would hold a round the line was never told of, or tell the line of a
// save still waiting for the close save's commit, which the kill then loses.
TEST_F(GameProgressKillTest, ASaveToldDoneSurvivesAKillAfterSigterm)
{
    KillWriterAndLoad(
        WISP_SIGNAL_SAVE_WRITER, [](TGame& game) { return RowLoadGameProgress(game); },
        [](TGame& game, TImageWindow* scene) { game.LoadScene(scene); },
        TWriterStop::kTerminateThenKillInTheCloseSave);
}

} // namespace
