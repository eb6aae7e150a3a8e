// The platform state's display: the display mode, the visible design size and the letterbox
// offset, and the forwards to the view.
#include "core/app/tplatformimpl.h"

#include "core/app/tapplication.h"
#include "core/foundation/tdesignsize.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/render/tdx9displayhandler.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"

namespace LF50 {

// Carries the requested size through to what the view shows. SetDeviceMode stores the device size
// before it hands the window size to the application, so code set off by that call already reads
// the new values; then it updates the script's globals. It does not compute the offset itself:
// UpdateLetterbox derives the design size and offset from the device size, the letterbox flag and
// the view's size, and has to run again when one of them changes. The size getters return stored
// values, while the full-screen and letterbox flags are asked of the application at each call.
void TPlatformImpl::SetDeviceMode(int32_t width, int32_t height, bool fullScreen, bool letterbox, int32_t windowWidth,
                                  int32_t windowHeight)
{
    mDeviceWidth = width;
    mDeviceHeight = height;
    if (TApplication* application = TApplication::Instance())
        application->SetWindowMode(TDisplayMode{windowWidth, windowHeight, fullScreen, letterbox});
    if (mWindowManager != nullptr) {
        if (TWindowScript* script = mWindowManager->GetScript())
            script->DoLuaString(TString::Format("kDeviceWidth = %d; kDeviceHeight = %d", mDeviceWidth, mDeviceHeight));
    }
}

void TPlatformImpl::UpdateLetterbox()
{
    const TApplication* application = TApplication::Instance();
    const bool letterbox = application != nullptr && application->GetDisplayMode().mLetterbox;
    mOffsetX = 0;
    mOffsetY = 0;
    // The device size is the design area whatever the window's size: the view scales it.
    if (!letterbox) {
        mDesignWidth = mDeviceWidth;
        mDesignHeight = mDeviceHeight;
    } else {
        int32_t viewWidth = 0, viewHeight = 0;
        GetViewSize(viewWidth, viewHeight);
        mDesignWidth = mDeviceWidth;
        mDesignHeight = mDeviceHeight;
        // A view without a size has no aspect: the design area is shown as it is.
        const bool sameSize = viewWidth == mDeviceWidth && viewHeight == mDeviceHeight;
        if (!sameSize && viewWidth > 0 && viewHeight > 0) {
            const float viewAspect = static_cast<float>(viewWidth) / static_cast<float>(viewHeight);
            const float deviceAspect = static_cast<float>(mDeviceWidth) / static_cast<float>(mDeviceHeight);
            // The design area grows along the axis where the view has room to spare, and the cast
            // drops the fraction. Device 1024 x 768 in a 1920 x 1080 view: 1.33 < 1.78, so the
            // width becomes 1.7778 * 768 = 1365. In a 1280 x 1024 view: 1.33 >= 1.25, so the
            // height becomes 1024 / 1.25 = 819.
            if (deviceAspect >= viewAspect)
                mDesignHeight = static_cast<int32_t>(static_cast<float>(mDeviceWidth) / viewAspect);
            else
                mDesignWidth = static_cast<int32_t>(viewAspect * static_cast<float>(mDeviceHeight));
            // Half the surplus goes before the device area, which centres it: (1365 - 1024) / 2 =
            // 170 across in the first example, (819 - 768) / 2 = 25 down in the second.
            mOffsetX = (mDesignWidth - mDeviceWidth) / 2;
            mOffsetY = (mDesignHeight - mDeviceHeight) / 2;
        }
    }
    // Comes after the new size and offset are stored, with or without letterboxing, so the handler
    // resets against current values.
    if (TRenderer::Existing() != nullptr) {
        if (TDx9DisplayHandler* handler = GetDisplayHandler())
            handler->ResetDeviceState();
    }
}

void TPlatformImpl::GetDesignSize(int32_t& width, int32_t& height) const
{
    width = mDesignWidth;
    height = mDesignHeight;
}

void TPlatformImpl::GetDeviceSize(int32_t& width, int32_t& height) const
{
    width = mDeviceWidth;
    height = mDeviceHeight;
}

void TPlatformImpl::GetDisplaySize(int32_t& width, int32_t& height, bool* fullScreen) const
{
    width = mDeviceWidth;
    height = mDeviceHeight;
    if (fullScreen != nullptr)
        *fullScreen = IsFullScreen();
}

void TPlatformImpl::GetLetterboxOffset(int32_t& x, int32_t& y) const
{
    x = mOffsetX;
    y = mOffsetY;
}

bool TPlatformImpl::IsFullScreen() const
{
    const TApplication* application = TApplication::Instance();
    return application != nullptr && application->IsFullScreen();
}

bool TPlatformImpl::IsLetterbox() const
{
    const TApplication* application = TApplication::Instance();
    return application != nullptr && application->IsLetterbox();
}

void TPlatformImpl::GetViewSize(int32_t& width, int32_t& height) const
{
    // Zeroed first so that a missing view reads as 0 x 0, which UpdateLetterbox treats as having
    // no aspect.
    width = 0;
    height = 0;
    if (const TDx9View* view = TDx9View::Existing())
        view->GetSize(width, height);
}

TTextureData* TPlatformImpl::CreateTextureData()
{
    return TDx9View::Instance()->CreateTextureData();
}

void TPlatformImpl::Present()
{
    TDx9View::Instance()->Present();
}

void TPlatformImpl::OnRenderTargetEnded()
{
    if (TDx9View* view = TDx9View::Existing())
        view->OnRenderTargetEnded();
}

bool TPlatformImpl::OnLoaderThreadStart()
{
    // Only an existing view can refuse the loader thread.
    TDx9View* view = TDx9View::Existing();
    return view == nullptr || view->OnLoaderThreadStart();
}

void TPlatformImpl::OnLoaderThreadEnd()
{
    if (TDx9View* view = TDx9View::Existing())
        view->OnLoaderThreadEnd();
}

} // namespace LF50
