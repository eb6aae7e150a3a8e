// TAniAlpha: the fade's step and record.
#include "game/base/tanialpha.h"

#include <algorithm>

#include "core/gui/twindow.h"
#include "core/script/tluatable.h"
#include "game/base/recordreads.h"
#include "game/base/tbuffer.h"
#include "game/base/twindowrgba.h"

using namespace LF50;

// Fades a window's alpha in a straight line from its value at set-up to a target value. Setup,
// called directly or through InitFromTable, fixes both ends and the duration; each Process then
// lets the base advance the progress and derives the alpha from it. The record adds the two ends
// to the base record.
bool TAniAlpha::Setup(TWindow* window, float alpha, float seconds)
{
    if (window == nullptr)
        return false;
    BindTarget(window);
    if (alpha > 0.0f)
        window->ModifyFlags(TWindow::kFlagVisible, true);
    if (const TWindowRGBA* rgba = AsWindowRGBA(window))
        mStartAlpha = rgba->GetAlpha();
    else
        mStartAlpha = window->HasFlags(TWindow::kFlagVisible) ? 1.0f : 0.0f;
    mElapsed = 0.0f;
    mDuration = seconds;
    mTargetAlpha = std::clamp(alpha, 0.0f, 1.0f);
    return true;
}

bool TAniAlpha::InitFromTable(TLuaTable& table)
{
    TAni::InitFromTable(table);
    const auto alpha = static_cast<float>(table.GetNumber("alpha", 0.0));
    const auto time = static_cast<float>(table.GetNumber("time", 0.0));
    // The base has bound the target by now, so a missing one makes Setup answer false.
    return Setup(mTarget, alpha, time);
}

bool TAniAlpha::Process(float dt)
{
    const bool result = TAni::Process(dt);
    // From 0.2 to 1 at progress 0.5 this gives 0.6. The base step has already stopped a fade that
    // ran out, so its last step sets the exact target.
    if (TWindowRGBA* rgba = AsWindowRGBA(GetTarget()))
        rgba->SetAlpha(mStopped ? mTargetAlpha : mStartAlpha + (mTargetAlpha - mStartAlpha) * mProgress);
    if (mTarget != nullptr && mStopped && mTargetAlpha == 0.0f)
        mTarget->ModifyFlags(TWindow::kFlagVisible, false);
    return result;
}

bool TAniAlpha::Serialize(TBuffer& buffer)
{
    TAni::Serialize(buffer);
    buffer.WriteFloat(mStartAlpha);
    buffer.WriteFloat(mTargetAlpha);
    return true;
}

bool TAniAlpha::Deserialize(TBuffer& buffer)
{
    if (!TAni::Deserialize(buffer))
        return false;
    const float start = ReadFiniteFloat(buffer);
    const float target = ReadFiniteFloat(buffer);
    // Both ends are taken over together, and only when both are finite.
    if (buffer.HasError())
        return false;
    mStartAlpha = start;
    mTargetAlpha = target;
    return true;
}
