// The window manager's frame.
#include "core/gui/twindowmanager.h"

#include "core/render/trenderer.h"

namespace LF50 {

void TWindowManager::Draw()
{
    TRenderer* renderer = TRenderer::Existing();
    if (renderer == nullptr || !renderer->BeginDraw())
        return;
    if (mScreen != nullptr)
        mScreen->Draw();
    renderer->EndDraw();
}

} // namespace LF50
