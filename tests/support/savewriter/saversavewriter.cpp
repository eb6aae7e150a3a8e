// The screen saver's writer for its save kill test, run as its own process and killed: on the
// profiles of the user folder named by its argument it saves a scene and the common blob in a
// loop through the saver's progress storage, each round moving every item of one scene and
// setting the scripts' round, and writes the round as one line on its standard output once the
// save that holds it returned.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ScreenSaver/saverprogress.h"
#include "ScreenSaver/saverwindowtypes.h"
#include "core/foundation/tflavour.h"
#include "tests/support/savewriter/savewriter.h"

namespace {

bool ReportRound(int round)
{
    const std::string line = std::to_string(round) + "\n";
    return ::write(STDOUT_FILENO, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

class TSaverSaveWriter : public WispTest::TSaveWriterGame {
public:
    void TestBody() override { }

    int Run(const std::string& userFolder)
    {
        SetUp();
        if (!SetUpSaveGame(userFolder, [](LF50::TWindowManager& manager) { Saver::RegisterSaverWindowTypes(manager); }))
            return 3;
        // Go on from the stored round, so the test can tell old blobs from new ones.
        Saver::LoadCommon(*mGame);
        int round = std::atoi(Eval("return round").c_str());
        for (;;) {
            ++round;
            TImageWindow* scene = mScenes[WispTest::SaveWriterSceneOf(round)];
            for (int item = 0; item < WispTest::kSaveWriterItems; ++item)
                scene->FindByName(("item" + std::to_string(item)).c_str())
                    ->SetPosition(WispTest::SaveWriterItemLeft(round, item), WispTest::SaveWriterItemTop(round, item));
            if (Eval("round = " + std::to_string(round)) != "")
                return 4;
            Saver::SaveSceneAndCommon(*mGame, scene);
            if (!ReportRound(round))
                return 1;
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    LF50::SetFlavourForTesting(&LF50::TFlavour::ScreenSaver());
    // The fixture's temporary tree goes under the user folder, which the test removes.
    const std::string temp = std::string(argv[1]) + "/writertemp";
    ::setenv("TMPDIR", temp.c_str(), 1);
    std::filesystem::create_directories(temp);
    TSaverSaveWriter writer;
    return writer.Run(argv[1]);
}
