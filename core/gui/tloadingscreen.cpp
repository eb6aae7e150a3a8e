// The loading screen and its looping animation window.
#include "core/gui/tloadingscreen.h"

#include <string>

#include "core/foundation/tcolor.h"
#include "core/foundation/tdesignsize.h"
#include "core/foundation/telapsedtime.h"
#include "core/foundation/tfile.h"
#include "core/foundation/tfiledata.h"
#include "core/foundation/tlog.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/gui/twindowstyle.h"
#include "core/render/tanimatedsprite.h"
#include "core/render/tanimatedtexture.h"
#include "core/render/trenderer.h"
#include "core/render/twindowtransform.h"

namespace LF50 {

// Starts as a hidden window of design size and offers its show and hide calls to the window
// script. Show forces a first frame; later Draw calls are limited by the time since the last one,
// and each painted frame opens and closes the renderer's drawing itself. The animation window is
// registered here as a window type, so a script run by RunScriptFile can create it. Its own Draw
// restarts the timeline whenever it has ended.
TLoadingScreen::TLoadingScreen()
{
    SetPosition(0, 0);
    SetSize(kDesignWidth, kDesignHeight);
    ModifyFlags(kFlagVisible, false);
    SetName("LoadingScreen");
    TWindowManager* manager = TWindowManager::Instance();
    if (manager == nullptr)
        return;
    manager->RegisterWindowType("LoadingScreenAnimation", &TLoadingScreenAnimation::Create);
    if (TWindowScript* script = manager->GetScript()) {
        // The script may outlive the loading screen: a call after its end does nothing.
        const std::weak_ptr<const bool> alive = GetAliveHandle();
        // Wraps a member function as a call without arguments. The handle is tested before this is
        // used, because the captured pointer does not keep the window alive.
        const auto bind = [this, alive](void (TLoadingScreen::*call)(), const char* name) {
            return [this, alive, call, name] {
                if (alive.expired())
                    LogLine(TString::Format("[TLoadingScreen] %s: the loading screen is gone.", name));
                else
                    (this->*call)();
            };
        };
        script->DefineFunction("ShowLoadingScreen", bind(&TLoadingScreen::Show, "ShowLoadingScreen"));
        script->DefineFunction("HideLoadingScreen", bind(&TLoadingScreen::Hide, "HideLoadingScreen"));
    }
}

TWindow* TLoadingScreen::Create()
{
    return new TLoadingScreen();
}

LF50_DEFINE_WINDOW_CLASS(TLoadingScreen, TWindow)

void TLoadingScreen::Show()
{
    ModifyFlags(kFlagVisible, true);
    mLastDrawTime = 0;
    // Resetting the time alone is not enough: with an elapsed time of 10 ms the gap from 0 would
    // still be too short.
    mDrawNow = true;
    Draw();
}

void TLoadingScreen::Hide()
{
    ModifyFlags(kFlagVisible, false);
}

void TLoadingScreen::Draw()
{
    if (!IsShown())
        return;
    const int32_t now = GetElapsedTime();
    // The gap must exceed the limit: after a frame at 100, a call at 115 is skipped and one at 116
    // goes on.
    if (!mDrawNow && now - mLastDrawTime <= kMinFrameGapMs)
        return;
    // Both members are updated before painting, since the nested call from DrawTree must find a
    // fresh time and no forced draw in order to return early.
    mLastDrawTime = now;
    mDrawNow = false;
    TRenderer* renderer = TRenderer::Instance();
    // BeginDraw comes last in the test, so EndDraw below is reached only after a successful begin,
    // and a frame already being drawn is left alone.
    if (renderer == nullptr || renderer->IsDrawing() || !renderer->BeginDraw())
        return;
    const TRect rect = GetGlobalRect();
    renderer->SetViewport(rect);
    renderer->SetClipRect(rect);
    renderer->FillRect(rect, TColor(0.0f, 0.0f, 0.0f, 1.0f));
    // DrawTree comes back here first, inside the 15 ms, and paints nothing then.
    DrawTree();
    renderer->EndDraw();
}

void TLoadingScreen::RunScriptFile(TWindow* parent, const TString& fileName)
{
    std::unique_ptr<TFile> file = OpenFileNew(fileName, kFileRead);
    TWindowManager* manager = TWindowManager::Instance();
    if (file == nullptr || manager == nullptr)
        return;
    const int32_t size = FileDataSize(file.get());
    // A negative size gives an empty buffer.
    std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
    // Cuts the text to the count actually read: 80 bytes out of an expected 100 leave 80
    // characters, without trailing zeros.
    text.resize(static_cast<size_t>(FileDataRead(file.get(), text.data(), size)));
    manager->RunScriptWithParent(parent, TString(text.data(), text.size()));
}

TWindow* TLoadingScreenAnimation::Create()
{
    return new TLoadingScreenAnimation();
}

LF50_DEFINE_WINDOW_CLASS(TLoadingScreenAnimation, TWindow)

void TLoadingScreenAnimation::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    const TString name = style.GetString("animation", "");
    // Without a name or a loadable animation mSprite stays null, and Draw then does nothing.
    if (name.IsEmpty())
        return;
    const std::shared_ptr<TAnimatedTexture> animation = TAnimatedTexture::Get(name, true);
    if (!animation)
        return;
    const TRect bounds = animation->GetBounds();
    // Runs after the base Init, so the animation's bounds replace a size set there.
    SetSize(bounds.GetWidth(), bounds.GetHeight());
    mSprite = TAnimatedSprite::Create();
    mSprite->SetTexture(animation);
    mSprite->GetTransform().mFlags |= TWindowTransform::kUseOrigin;
    mSprite->PlayAnimation("main");
}

void TLoadingScreenAnimation::Draw()
{
    if (!mSprite)
        return;
    TRenderer::Begin2dScope scope;
    mSprite->Draw(TWindowTransform({}, 1.0f, 1.0f, 0));
    // The loop: a finished "main" starts again.
    if (!mSprite->IsAnimating())
        mSprite->PlayAnimation("main");
}

} // namespace LF50
