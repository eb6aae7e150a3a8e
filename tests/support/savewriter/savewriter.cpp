// The program the save kill test runs as its own process and kills: on the profiles of the user
// folder named by its argument it saves its scenes and the common blob in a loop, each round
// moving every item of one scene and setting the scripts' round, and writes the round as one line
// on its standard output once a progress save that holds it returned (TSaveWriterProgram).
#include "tests/support/savewriter/savewriter.h"

#include "game/rows/saverows.h"

int main(int argc, char** argv)
{
    return WispTest::SaveWriterMain(argc, argv, [](const std::string& userFolder) {
        WispTest::TSaveWriterProgram writer;
        return writer.Run(
            userFolder, nullptr, [](TGame& game) { RowLoadGameProgress(game); },
            [](TGame& game, TImageWindow* scene) { game.SaveSceneAndCommon(scene); },
            [](TGame& game) { return game.SaveGameProgress(); });
    });
}
