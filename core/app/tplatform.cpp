// The engine start-up and shutdown.
#include "core/app/tplatform.h"

#include <malloc.h>

#include <array>
#include <random>
#include <unistd.h>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tcheatmode.h"
#include "core/foundation/tdesignsize.h"
#include "core/app/texitstatistics.h"
#include "core/foundation/tfileindex.h"
#include "core/foundation/tloader.h"
#include "core/foundation/tpath.h"
#include "core/app/tplatformimpl.h"
#include "core/app/tstartuptrace.h"
#include "core/foundation/tsettings.h"
#include "core/gui/tfontregistry.h"
#include "core/gui/tfpsoverlaytext.h"
#include "core/gui/tglyphpages.h"
#include "core/gui/ttextdrawspec.h"
#include "core/gui/twindowmanager.h"
#include "core/media/tgamestate.h"
#include "core/media/tglimmerloghandler.h"
#include "core/media/toggdatasource.h"
#include "core/media/tsoundmanager.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"
#include "core/render/tsilhouette.h"
#include "core/foundation/tlog.h"
#include "core/script/tstringtable.h"
#include "core/gui/twindowscript.h"
#include "core/gui/twindowscriptservices.h"
#include "platform/win32/win32_timer.h"

namespace LF50 {

namespace {

// The design size, or the platform's device size while there is a platform.
void GetScreenSize(int32_t& width, int32_t& height)
{
    width = kDesignWidth;
    height = kDesignHeight;
    if (const TPlatform* platform = TPlatform::Instance())
        platform->GetDeviceSize(width, height);
}

// The window script's Lua functions reach the platform through these.
void InstallWindowScriptServices()
{
    TWindowScriptServices services;
    services.mGetTimer = &GetTimer;
    services.mRandFloat = &RandFloat;
    services.mRandRange = &RandRange;
    services.mGetLocale = [] {
        const TPlatform* platform = TPlatform::Instance();
        return platform != nullptr ? platform->GetLocale() : TString();
    };
    services.mStringToClipboard = &StringToClipboard;
    services.mStringTable = []() -> TStringTable* {
        const TPlatform* platform = TPlatform::Instance();
        return platform != nullptr ? platform->GetStringTables() : nullptr;
    };
    services.mScreenWidth = [] {
        int32_t width = 0;
        int32_t height = 0;
        GetScreenSize(width, height);
        return width;
    };
    services.mScreenHeight = [] {
        int32_t width = 0;
        int32_t height = 0;
        GetScreenSize(width, height);
        return height;
    };
    services.mDeviceType = [] {
        const TPlatform* platform = TPlatform::Instance();
        return platform != nullptr ? platform->GetDeviceType() : 0;
    };
    SetWindowScriptServices(std::move(services));
}

TPlatform* gInstance = nullptr;
bool gNoFlipCenter = false;

constexpr int32_t kMemoryMax = 0x20000000;
constexpr int32_t kVirtualVram = 0x3400000;

// The process's allocation policy, set once here at start-up because it holds for every thread:
// buffers of 256 KiB or more (a decoded picture's pixels, a file read whole) are mapped apart and
// go back to the system when freed. Left to itself the allocator raises that bar to the largest
// buffer freed, and pictures of a few megabytes then stay resident in the loader's arena after
// their decode, scattered between smaller blocks. Trimming every arena once the loader's queue
// ran dry kept that down, but handed back the main thread's free pages too, which the next
// scene's building then faulted in again one by one.
constexpr int kMappedApartBytes = 256 * 1024;

void MapLargeBuffersApart()
{
    mallopt(M_MMAP_THRESHOLD, kMappedApartBytes);
}

// Twelve words of fresh entropy for the platform generator; nothing needs the sequence to be
// the same from run to run.
std::array<uint32_t, 12> FreshSeedKey()
{
    std::array<uint32_t, 12> key{};
    try {
        std::random_device device;
        for (auto& word : key)
            word = device();
    } catch (...) {
        // No entropy source: time, process and address still differ from run to run.
        for (size_t i = 0; i < key.size(); ++i)
            key[i] = timeGetTime() ^ (static_cast<uint32_t>(::getpid()) << 8) ^ static_cast<uint32_t>(i * 0x9E3779B9u) ^
                     static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&key));
    }
    return key;
}

// Loads every string-table file of a root folder ("user:", "common:") through the index.
void LoadStringFilesOf(TStringTable& table, const TString& folder)
{
    TString name;
    while (FileIndexNext(folder, name, false)) {
        const TString file = name.Substr(folder.Length());
        if (file.Find("string", 0) == 0 && file.Find(".xml", 0) >= 0)
            table.LoadFile(name);
    }
}

// The settings store's change hook while the platform exists.
void OnSettingChanged(const TString& key, const TString& value)
{
    if (gInstance != nullptr && gInstance->GetState() != nullptr)
        gInstance->GetState()->OnSettingChanged(key, value);
}

} // namespace

TPlatform::TPlatform(std::unique_ptr<TPlatformImpl> state) : mState(std::move(state))
{
    Startup();
}

TPlatform::~TPlatform()
{
    Shutdown();
}

TPlatform* TPlatform::Instance()
{
    return gInstance;
}

void TPlatform::Startup()
{
    TraceStartupStep("cheat mode");
    UpdateCheatMode();
    // The JPEG-2000 decoder (OpenJPEG) keeps no format table, so there is nothing to register.
    gInstance = this;
    TGameState::SetPlatformExists(true);
    SetSettingChangedHook(&OnSettingChanged);

    TraceStartupStep("memory settings");
    MapLargeBuffersApart();
    SetConfigValue(SettingKeys::kMemoryMax, TString::Format("%d", kMemoryMax));
    SetConfigValue(SettingKeys::kVirtualVram, TString::Format("%d", kVirtualVram));
    TraceStartupStep("command line");
    ReadCommandLine();

    TraceStartupStep("random generator");
    const std::array<uint32_t, 12> key = FreshSeedKey();
    mState->GetRandom().SeedByArray(key.data(), key.size());

    TraceStartupStep("window script");
    TWindowManager* windowManager = mState->GetWindowManager();
    InstallWindowScriptServices();
    // The application's task list owns the script; the manager only uses it.
    windowManager->SetScript(new TWindowScript());

    TraceStartupStep("computer id");
    SetConfigValue(SettingKeys::kComputerId, GetComputerId());
    TraceStartupStep("user folders");
    SetFileFolders(mState->GetUserFolder(), mState->GetCommonFolder(), mState->GetDesktopFolder(),
                   mState->GetTempFolder(), mState->GetDocumentsFolder());

    TraceStartupStep("metrics handler");
    if (GetConfigBool(SettingKeys::kGlimmerLog) || CheckPostMetrics(false))
        TGameState::Get()->AddHandler(std::make_unique<TGlimmerlogHandler>());

    TraceStartupStep("file index");
    BuildFileIndex();
    TraceStartupStep("string tables");
    LoadStringTables();
    TraceStartupStep("fonts");
    mState->GetFontRegistry().ScanFontFolder();

    TraceStartupStep("log file");
    OpenLogFile(mState->GetUserFolder());
    LogLine(TString::Format("%s, version %s.", mState->GetProductName(), mState->GetProductVersion()));
    SetConfigValue(SettingKeys::kGameName, mState->GetProductName());
    SetConfigValue(SettingKeys::kVersion, mState->GetProductVersion());

    TraceStartupStep("ogg data source");
    RegisterOggDataSource();
    TraceStartupStep("loader thread");
    if (TAssetManager* assets = mState->GetAssetManager(); assets != nullptr && TLoader::Instance() == nullptr)
        assets->GetLoader();
    if (GetConfigBool(SettingKeys::kNoFlipCenter))
        gNoFlipCenter = true;
    TTexture::SetNoFlipCenter(gNoFlipCenter);
}

void TPlatform::ReadCommandLine()
{
    const TString& commandLine = mState->GetCommandLine();
    const int32_t url = commandLine.Find("-url=", 0, TString::kAfterMatch);
    if (url >= 0) {
        const int32_t space = commandLine.FindChar(' ', url);
        SetConfigValue(SettingKeys::kDownloadUrl, commandLine.Substr(url, space >= 0 ? space - url : -1));
    }
    // The switch counts wherever it stands, also beside "-url=".
    if (commandLine.Find("--stringtest", 0) >= 0)
        SetConfigValue(SettingKeys::kStringTest, "1");
}

void TPlatform::LoadStringTables()
{
    TStringTable* table = mState->GetStringTable();
    if (table == nullptr)
        return;
    if (table->Reload("strings.xml")) {
        if (TWindowScript* script = mState->GetWindowManager()->GetScript())
            script->SetStringTableLoaded(true);
    }
    LoadStringFilesOf(*table, "user:");
    LoadStringFilesOf(*table, "common:");
}

void TPlatform::Shutdown()
{
    TSilhouette::FreeScratchArrays();
    TraceStartupStep("shutdown: window manager");
    mState->ReleaseWindowManager();
    // After the window script, whose Lua calls reach it; before the sound manager, which its
    // mute restores, and the exit statistics, which read what the handlers write.
    TraceStartupStep("shutdown: game state");
    TGameState::Teardown();
    TraceStartupStep("shutdown: tasks");
    mState->GetTaskList().Clear();
    RemoveFpsOverlayText();
    TTextDrawSpec::Destroy();
    ReleaseGlyphPages();

    TraceStartupStep("shutdown: loader thread");
    if (TLoader* loader = TLoader::Instance()) {
        loader->RequestStop();
        loader->Join();
    }
    TraceStartupStep("shutdown: renderer");
    TRenderer::Destroy();
    TraceStartupStep("shutdown: sound manager");
    TSoundManager::Destroy();
    gInstance = nullptr;
    SetSettingChangedHook(nullptr);

    TraceStartupStep("shutdown: string tables");
    mState->ReleaseStringTable();
    TraceStartupStep("shutdown: asset manager");
    mState->ReleaseAssetManager();
    // The platform state closes the log: the last line that can reach the file.
    LogLine("[TPlatform::Shutdown] Engine shut down; closing the log.");
    TraceStartupStep("shutdown: platform state");
    mState.reset();

    TraceStartupStep("shutdown: exit statistics");
    if (CheckPostMetrics(true))
        PostExitStatistics();
    TraceStartupStep("shutdown: settings");
    TSettingsStore::Instance().Clear();
    TraceStartupStep("shutdown: file index");
    ClearFileIndex();
    // The JPEG-2000 decoder keeps no format table to release.
    gNoFlipCenter = false;
    TTexture::SetNoFlipCenter(false);
}

} // namespace LF50
