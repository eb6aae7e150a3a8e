// The screen saver's writer for its save kill test, run as its own process and killed: on the
// profiles of the user folder named by its argument it saves a scene and the common blob in a
// loop through the saver's controller and its progress storage, each round moving every item of
// one scene and setting the scripts' round, and writes the round as one line on its standard
// output once a progress save that holds it returned (TSaveWriterProgram).
#include "ScreenSaver/saverwindowtypes.h"
#include "core/foundation/tflavour.h"
#include "tests/support/savewriter/savewriter.h"

int main(int argc, char** argv)
{
    LF50::SetFlavourForTesting(&LF50::TFlavour::ScreenSaver());
    return WispTest::SaveWriterMain(argc, argv, [](const std::string& userFolder) {
        WispTest::TSaveWriterProgram writer;
        return writer.Run(
            userFolder, [](LF50::TWindowManager& manager) { Saver::RegisterSaverWindowTypes(manager); },
            [](TGame& game) { game.LoadCommon(); },
            [](TGame& game, TImageWindow* scene) { game.SaveSceneAndCommon(scene); },
            [](TGame& game) { return game.SaveGameProgress(); });
    });
}
