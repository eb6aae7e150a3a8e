// The settings store: one process-wide map from key text to value text. Filled from
// "::assets/settings.xml", the game's identity step, the start-up and scripts; read everywhere
// with a default. Values are always text; readers parse numbers and flags themselves.
#pragma once

#include <map>
#include <shared_mutex>

#include "core/foundation/tstring.h"

namespace LF50 {

// The store behind GetConfigValue and SetConfigValue. Written on the main thread and read by
// the loader thread too, so reads and writes take a reader/writer lock (held only for the map
// access, never while a change hook runs).
class TSettingsStore {
public:
    static TSettingsStore& Instance();

    // The stored value, or defaultValue when the key is absent.
    TString Get(const TString& key, const TString& defaultValue) const;
    bool Contains(const TString& key) const;
    // Inserts or replaces; no hooks (SetConfigValue runs them).
    void Set(const TString& key, const TString& value);
    // Empties the store (platform shutdown).
    void Clear();

private:
    TSettingsStore() = default;

    mutable std::shared_mutex mLock;
    std::map<TString, TString> mValues;
};

// The value of key, or defaultValue when it is not set.
TString GetConfigValue(const TString& key, const TString& defaultValue);
// Stores the value, then runs the hooks of the keys that other parts watch: "encryptionkey",
// "cheatcode" and "computerid" re-run the cheat-mode switch; then the installed change hook
// hears every change.
void SetConfigValue(const TString& key, const TString& value);
// A watcher of every SetConfigValue, installed by the layer above (the platform state renames
// the main window on "windowtitle"). One at a time; null removes it. Main thread only.
using TSettingChangedHook = void (*)(const TString& key, const TString& value);
void SetSettingChangedHook(TSettingChangedHook hook);
// The value read as a decimal integer (leading digits) and compared with 0: "1", "2", "-1" and
// "12abc" are true; "0", "abc", "yes", "true" and an absent key are false.
bool GetConfigBool(const TString& key);

// The engine's settings keys.
namespace SettingKeys {
constexpr const char* kCheatMode = "cheatmode";
constexpr const char* kDownloadUrl = "downloadurl";
constexpr const char* kComputerId = "computerid";
constexpr const char* kGlimmerLog = "glimmerlog";
constexpr const char* kPostMetrics = "postmetrics";
constexpr const char* kInstallKey = "installkey";
constexpr const char* kVirtualVram = "virtualvram";
constexpr const char* kBuildTag = "buildtag";
constexpr const char* kGameName = "gamename";
constexpr const char* kGameNameCe = "gamenamece";
constexpr const char* kInternalName = "internalname";
constexpr const char* kPublisher = "publisher";
constexpr const char* kVersion = "version";
constexpr const char* kEncryptionKey = "encryptionkey";
constexpr const char* kWindowTitle = "windowtitle";
constexpr const char* kHiscoreLocal = "hiscorelocal";
constexpr const char* kHiscoreAnon = "hiscoreanon";
constexpr const char* k3dDebug = "3ddebug";
constexpr const char* kAtlasDebug = "atlasdebug";
constexpr const char* kAssetLoaderDelay = "assetloaderdelay";
constexpr const char* kAssetDebug = "assetdebug";
constexpr const char* kFlashMajorVersion = "flashmajorversion";
constexpr const char* kMonitorFrequency = "monitorfrequency";
constexpr const char* kNeedShaders = "needshaders";
constexpr const char* kDisableAlphaTest = "disablealphatest";
constexpr const char* kVerboseDebug = "verbosedebug";
constexpr const char* kCvGameHandle = "cvgamehandle";
constexpr const char* kCvGameModeName = "cvgamemodename";
constexpr const char* kCvGameMedalName = "cvgamemedalname";
constexpr const char* kKeepOggUncompressed = "keepogguncompressed";
constexpr const char* kSoftwareTextureCulling = "softwaretextureculling";
constexpr const char* kNoWindow = "nowindow";
constexpr const char* kNoJit = "nojit";
constexpr const char* kLuaMemoryLimitMiB = "luamemorylimitmb";
constexpr const char* kNoOsHotKey = "nooshotkey";
constexpr const char* kNoFlipCenter = "noflipcenter";
constexpr const char* kPortraitOrientation = "portraitorientation";
constexpr const char* kVsync = "vsync";
constexpr const char* kVsyncWinMode = "vsyncwinmode";
// Threads the software device draws large draws with: absent or 0 from the machine's cores, 1
// on the main thread alone.
constexpr const char* kRenderThreads = "renderthreads";
constexpr const char* kFixDrawSprite = "fixdrawsprite";
constexpr const char* kAlwaysAllowWindowed = "alwaysallowwindowed";
constexpr const char* kUseMacStorePaths = "usemacstorepaths";
constexpr const char* kWarnOnDeadSound = "warnondeadsound";
constexpr const char* kLpsOneScript = "lpsonescript";
constexpr const char* kBrokenIndexedVerts = "brokenindexedverts";
constexpr const char* kAnimationMappingPadding = "animationmappingpadding";
constexpr const char* kAnimReadOldScript = "animreadoldscript";
constexpr const char* kFullscreenHotkeyDisabled = "fullscreenhotkeydisabled";
// Keys beyond the fixed set, read by name.
constexpr const char* kAutoSlow = "autoslow";
constexpr const char* kCheatCode = "cheatcode";
constexpr const char* kMemoryMax = "memorymax";
constexpr const char* kStringTest = "stringtest";
constexpr const char* kActiveX = "activex";
constexpr const char* kSite = "site";
constexpr const char* kPortalName = "portalname";
constexpr const char* kPostMetricsId = "postmetricsid";
constexpr const char* kPostSettingsParam = "postsettingsparam";
// Play metrics: the data folder told to the hardware-details collector, and the collected XML.
constexpr const char* kCollectSpecs = "collectspecs";
constexpr const char* kGetSpecs = "getspecs";
constexpr const char* kSpecs = "specs";
} // namespace SettingKeys

// The default Lua package path of the script host.
constexpr const char* kDefaultLuaPackagePath = "?.lua;scripts/?.lua;../?.lua;../../?.lua";

} // namespace LF50
