// The saver's progress saves of a writer killed at random moments: the profile opens, every blob
// loads whole, and the scene copy and the common blob of the last save come from the same round.
#include <gtest/gtest.h>

#include "ScreenSaver/saverprogress.h"
#include "ScreenSaver/saverwindowtypes.h"
#include "core/foundation/tflavour.h"
#include "tests/support/flavoursupport.h"
#include "tests/support/savewriter/savewriter.h"

using namespace LF50;

namespace {

class SaverProgressKillTest : public WispTest::TSaveKillTest {
protected:
    void SetUp() override
    {
        WispTest::TSaveKillTest::SetUp();
        SetUpKillTest([](TWindowManager& manager) { Saver::RegisterSaverWindowTypes(manager); });
    }

    WispTest::TFlavourScope mFlavour{&TFlavour::ScreenSaver()};
};

TEST_F(SaverProgressKillTest, SavesKilledAtRandomMomentsLoadWholeAndFromOneRound)
{
    KillWriterAndLoad(
        WISP_SAVER_SAVE_WRITER, [](TGame& game) { return game.LoadCommon(); },
        [](TGame& game, TImageWindow* scene) { Saver::LoadScene(game, scene); });
}

} // namespace
