// The game program's entry and the application's life under the single-instance rule.
#include "game/app/rungameapplication.h"

#include <filesystem>
#include <system_error>

#include "core/app/tapplication.h"
#include "core/app/tgamehooks.h"
#include "core/app/tplatformimpl.h"
#include "core/foundation/tconfigfile.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tpath.h"
#include "core/foundation/trootfolders.h"
#include "game/app/gameidentity.h"
#include "game/app/gamemain.h"
#include "game/app/singleinstance.h"
#include "platform/win32/win32_instance.h"

using namespace LF50;

namespace {

// Without its content the game could show nothing but empty frames: it says where it looked,
// in the log (whose lines also go to standard error) and ends.
bool ContentFolderPresent()
{
    const TString folder = GetCurrentFolder() + "/assets";
    std::error_code error;
    if (std::filesystem::is_directory(folder.CStr(), error))
        return true;
    OpenLogFile(FindRootFolders().mUser);
    LogLine(TString::Format("[RunApplication] No game content: the folder %s is missing.", folder));
    CloseLogFile();
    return false;
}

} // namespace

std::string CommandLineOf(int argc, char** argv)
{
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    return commandLine;
}

int WinMain(HINSTANCE instance, HINSTANCE, const char* commandLine, int)
{
    LoadConfigFile();
    SetGameIdentitySettings();
    return RunGameApplication(commandLine, instance);
}

LF50::TGameHooks GameProgramHooks()
{
    return TGameHooks{GameMain, OnSystemEvent, ShutdownGameSingletons, StartDisplay};
}

int RunGameApplication(const char* commandLine, HINSTANCE instance, const TGameHooks& hooks)
{
    // The lock goes into the program's own folder, apart from any other program's.
    SetInstanceLockFolder(FindRootFolders().mUser.CStr());
    TSingleInstance singleInstance;
    if (!singleInstance.Acquire(SingleInstanceMutexName(ReadProgramVersionValue(u"ProductName"))))
        return 0;
    return RunApplication(commandLine, instance, hooks);
}

int RunApplication(const char* commandLine, HINSTANCE instance, const TGameHooks& hooks)
{
    if (!ContentFolderPresent())
        return 1;
    SetGameHooks(hooks);
    TApplication* application = TApplication::GetOrCreate(instance, commandLine);
    const bool started = application->Init();
    if (started)
        application->Run();
    application->Shutdown();
    TApplication::Destroy();
    SetGameHooks(TGameHooks{});
    return started ? 0 : 1;
}
