// The click-flood lock: the click count, the shown-and-fade cycle on its own clock, its picture.
#include "game/ui/tlockscreen.h"

#include <new>

#include "core/gui/twindowscript.h"
#include "core/gui/twindowstyle.h"
#include "core/gui/windowas.h"
#include "core/render/ttexture.h"
#include "game/base/meshgrid.h"
#include "game/base/windowlookup.h"
#include "game/base/draw2d.h"
#include "game/base/gamecontext.h"
#include "game/base/uihooks.h"

using namespace LF50;

namespace {

// Counts the clicks handed in through the hooks and, at the fifth, shows a picture that blocks
// presses until it has faded. Alpha is the shared state: IsShown means alpha above 0, and
// counting, drawing and swallowing all depend on it. RegisterClick leads to Activate, which zeroes
// the clock and starts the animation; Animate then derives alpha from the time shown. The hooks
// look the window up by name at each call, so they keep no pointer to a window that may be gone.
constexpr const char* kLockScreenName = "LockScreen";

} // namespace

TLockScreen::TLockScreen()
{
    SetAlpha(0.0f);
    SetOwnTimer(true);
}

TLockScreen::~TLockScreen() = default;

TWindow* TLockScreen::Create()
{
    return new (std::nothrow) TLockScreen();
}

LF50_DEFINE_WINDOW_CLASS(TLockScreen, TWindowRGBA)

void TLockScreen::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    SetName(kLockScreenName);
    mActiveText = style.GetString("OnActive", TString());
    mImageName = style.GetString("image", TString());
    // At once: the draw places the picture by its size.
    mTexture = LoadMeshImage(mImageName);
    mClickCount = 0;
}

void TLockScreen::PostChildrenInit(TWindowStyle& style)
{
    // Before the window id is cached from the name.
    SetName(kLockScreenName);
    TWindowRGBA::PostChildrenInit(style);
}

void TLockScreen::RegisterClick(const TPoint& point)
{
    if (IsShown())
        return;
    mLastClick = point;
    ++mClickCount;
    if (mClickCount >= kClicksToLock)
        Activate();
    // Cleared once the lock is up, so the next lock needs five fresh clicks.
    if (IsShown())
        mClickCount = 0;
}

void TLockScreen::Activate()
{
    if (IsShown())
        return;
    // Left at its old value, the clock would still stand past the fade, and the next Animate would
    // hide the lock at once.
    mTimeShown = 0.0f;
    SetAlpha(1.0f);
    TWindowRGBA::OnAnimationReset();
    StartAnimation(kPeriodMs);
    if (mActiveText.IsEmpty())
        return;
    if (TWindowScript* script = WindowScript())
        script->DoLuaString(mActiveText);
}

bool TLockScreen::Animate()
{
    TWindowRGBA::Animate();
    if (IsShown()) {
        if (GetOwnTimer() != nullptr) {
            mTimeShown += GetFrameDelta();
        } else if (const TGameContext* context = GetGameContext()) {
            mTimeShown += context->GetFrameDelta();
        }
    }
    // At 1.5 s d is -0.5 and alpha stays 1; at 2.25 s d is 0.25, f is 0.5 and alpha is 0.5.
    const float d = mTimeShown - kShownSeconds;
    if (d < 0.0f) {
        SetAlpha(1.0f);
        return true;
    }
    const float f = d / kFadeSeconds;
    if (f > 1.0f) {
        if (GetFade() == nullptr) {
            DetachAnimation();
            OnAnimationReset();
        }
        SetAlpha(0.0f);
    } else {
        SetAlpha(1.0f - f);
    }
    return true;
}

void TLockScreen::Draw()
{
    const float alpha = GetFinalAlpha();
    if (mTexture == nullptr || alpha == 0.0f)
        return;
    const int32_t width = mTexture->GetWidth();
    const int32_t height = mTexture->GetHeight();
    if (width <= 0 || height <= 0)
        return;
    // At its own size: a picture no larger than its glow keeps little memory and blends few pixels.
    const TRect window = GetGlobalRect();
    // The click is relative to the window, so the window's corner is added: left 100, click x 50
    // and width 40 give 130.
    const int32_t left = window.left + mLastClick.x - width / 2;
    const int32_t top = window.top + mLastClick.y - height / 2;
    TDraw2DState& state = GetDraw2DState();
    const bool savedRelative = state.mViewportRelative;
    // The rectangle is already in screen coordinates. The flag is put back below because the
    // drawing state is shared with other windows.
    state.mViewportRelative = false;
    DrawImageRotated2D(TRect(left, top, left + width, top + height), mTexture, TColor(1.0f, 1.0f, 1.0f, alpha));
    state.mViewportRelative = savedRelative;
}

bool TLockScreen::OnMouseDown(const TPoint& /*point*/)
{
    return IsShown();
}

TLockScreen* FindLockScreen()
{
    TWindow* window = FindOnScreen(kLockScreenName);
    return WindowAs<TLockScreen>(window);
}

void ResetLockScreenClicks()
{
    if (TLockScreen* lock = FindLockScreen())
        lock->ResetClicks();
}

void RegisterLockScreenClick(TWindow* lockScreen, const TPoint& point)
{
    if (TLockScreen* lock = WindowAs<TLockScreen>(lockScreen))
        lock->RegisterClick(point);
}

void InstallClickLockHooks()
{
    SetClickLockHooks(
        [](const TPoint& point) {
            if (TLockScreen* lock = FindLockScreen())
                lock->RegisterClick(point);
        },
        &ResetLockScreenClicks);
}
