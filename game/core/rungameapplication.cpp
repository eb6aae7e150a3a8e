// The game program's entry: loads the settings, installs the game's hooks into the engine and
// runs the application. The exit code is 0, or 1 when the application could not start.
#include "game/core/rungameapplication.h"

#include "core/app/tapplication.h"
#include "core/foundation/tconfigfile.h"
#include "core/app/tgamehooks.h"
#include "core/foundation/tstring.h"
#include "game/core/gamemain.h"

using namespace LF50;

namespace {

// The arguments after the program's name, separated by spaces, as the engine reads them.
TString CommandLineOf(int argc, char** argv)
{
    TString commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += " ";
        commandLine += argv[i];
    }
    return commandLine;
}

} // namespace

int RunGameApplication(int argc, char** argv)
{
    LoadConfigFile();
    SetGameHooks(TGameHooks{GameMain, OnSystemEvent, ShutdownGameSingletons});
    TApplication* application = TApplication::GetOrCreate(nullptr, CommandLineOf(argc, argv).CStr());
    const bool started = application->Init();
    if (started)
        application->Run();
    application->Shutdown();
    TApplication::Destroy();
    SetGameHooks(TGameHooks{});
    return started ? 0 : 1;
}
