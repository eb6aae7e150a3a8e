// The game windows' services until their windows are built.
#include "game/ui/gameuiservices.h"

#include <memory>

#include "core/app/tplatform.h"
#include "game/core/notbuilt.h"

namespace {

std::unique_ptr<TSettings> gProfiles;

} // namespace

TSettings* TSettings::Instance()
{
    return gProfiles.get();
}

TSettings* TSettings::Create()
{
    LogNotBuiltOnce("TSettings", "no player profiles; the default display applies");
    gProfiles = std::make_unique<TSettings>();
    return gProfiles.get();
}

void TSettings::Destroy()
{
    gProfiles.reset();
    // The profiles own the achievements' lifetime: the registry goes with them.
    TAchievementsManager::Destroy();
}

void TSettings::ApplyDisplaySettings()
{
    if (LF50::TPlatform* platform = LF50::TPlatform::Instance())
        platform->SetDeviceSize(false, true);
}

void TSettings::OnFullScreenChanged(bool /*fullScreen*/)
{
    LogNotBuiltOnce("TSettings::OnFullScreenChanged", "the full-screen option is not stored");
}

void RegisterEmitterFxLua()
{
    LogNotBuiltOnce("RegisterEmitterFxLua", "no emitter effect functions");
}

void RegisterLockScreenClick(LF50::TWindow* lockScreen, const LF50::TPoint& /*point*/)
{
    if (lockScreen != nullptr)
        LogNotBuiltOnce("TLockScreen", "clicks are not counted");
}

void ResetLockScreenClicks(LF50::TWindow* lockScreen)
{
    if (lockScreen != nullptr)
        LogNotBuiltOnce("TLockScreen", "clicks are not counted");
}
