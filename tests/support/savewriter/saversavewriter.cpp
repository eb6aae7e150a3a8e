// The screen saver's writer for its save kill test, run as its own process and killed: on the
// profiles of the user folder named by its argument it saves a scene and the common blob in a
// loop through the saver's progress storage, each round moving every item of one scene and
// setting the scripts' round, and writes the round as one line on its standard output once a
// progress save that holds it returned (TSaveWriterProgram).
#include "ScreenSaver/saverprogress.h"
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
            [](TGame& game) { Saver::LoadCommon(game); },
            [](TGame& game, TImageWindow* scene) { Saver::SaveSceneAndCommon(game, scene); },
            [](TGame& game) { return Saver::SaveGameProgress(game); });
    });
}
