// The window animation task.
#include "core/gui/twindowanim.h"

#include "core/gui/twindow.h"

namespace LF50 {

TWindowAnim::TWindowAnim(TWindow* window, std::shared_ptr<TClock> clock) : TAnimTask(std::move(clock)), mWindow(window)
{
}

TWindowAnim::~TWindowAnim()
{
    if (mWindow != nullptr)
        mWindow->mAnimation = nullptr;
}

bool TWindowAnim::Animate()
{
    // Once the window has been unlinked mWindow is null; the step then answers false and never
    // reaches into that window.
    return mWindow != nullptr && mWindow->Animate();
}

} // namespace LF50
