// The settings store and its accessors.
#include "core/foundation/tsettings.h"

#include <mutex>

#include "core/foundation/tcheatmode.h"

namespace LF50 {

namespace {

// Null means no watcher. No lock guards this pointer, unlike the map.
TSettingChangedHook gSettingChangedHook = nullptr;

} // namespace

// Initialisation of a function-local static is thread-safe, so two threads making the first call
// still get one store.
TSettingsStore& TSettingsStore::Instance()
{
    // Never destroyed: worker threads may still read settings while the program exits.
    static TSettingsStore* store = new TSettingsStore();
    return *store;
}

TString TSettingsStore::Get(const TString& key, const TString& defaultValue) const
{
    std::shared_lock<std::shared_mutex> guard(mLock);
    auto it = mValues.find(key);
    // The result is copied while the guard is held, so a later Set or Clear cannot invalidate it.
    return it != mValues.end() ? it->second : defaultValue;
}

bool TSettingsStore::Contains(const TString& key) const
{
    std::shared_lock<std::shared_mutex> guard(mLock);
    return mValues.count(key) != 0;
}

void TSettingsStore::Set(const TString& key, const TString& value)
{
    std::unique_lock<std::shared_mutex> guard(mLock);
    mValues[key] = value;
}

void TSettingsStore::Clear()
{
    std::unique_lock<std::shared_mutex> guard(mLock);
    mValues.clear();
}

TString GetConfigValue(const TString& key, const TString& defaultValue)
{
    return TSettingsStore::Instance().Get(key, defaultValue);
}

void SetConfigValue(const TString& key, const TString& value)
{
    // Set releases the lock on return. The mutex is not recursive, so a hook reading settings
    // under it could deadlock.
    TSettingsStore::Instance().Set(key, value);
    // The cheat-mode switch follows its three inputs.
    if (key == SettingKeys::kEncryptionKey || key == SettingKeys::kCheatCode || key == SettingKeys::kComputerId)
        UpdateCheatMode();
    // Runs even when the value is unchanged; a hook calling SetConfigValue re-enters here and must
    // end that recursion itself.
    if (gSettingChangedHook != nullptr)
        gSettingChangedHook(key, value);
}

void SetSettingChangedHook(TSettingChangedHook hook)
{
    gSettingChangedHook = hook;
}

bool GetConfigBool(const TString& key)
{
    // Parsing is decimal, so "0x10" stops at the x and gives false.
    return GetConfigValue(key, TString()).ToInt() != 0;
}

} // namespace LF50
