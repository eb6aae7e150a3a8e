// Drawing of a window's subtree: clipped to the window, in the window's own coordinates,
// children bottom-most first, modal children left to their own pass.
#include "core/gui/twindow.h"

#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/tzoomcontroller.h"
#include "core/render/trenderer.h"

namespace LF50 {

void TWindow::DrawTree()
{
    if ((mFlags & kFlagVisible) == 0)
        return;
    TRenderer* renderer = TRenderer::Existing();
    if (renderer == nullptr)
        return;
    const TRect clip = GetScreenRect().Intersect(renderer->GetClipRect());
    if (clip.left >= clip.right || clip.top >= clip.bottom)
        return;
    const TWindowManager* manager = TWindowManager::Instance();
    const TScreen* screen = manager != nullptr ? manager->GetScreen() : nullptr;
    const TRect global = GetGlobalRect();
    renderer->PushViewport(screen != nullptr ? screen->GetGlobalRect() : global);
    renderer->SetScreenOffset(TVec3(static_cast<float>(global.left), static_cast<float>(global.top), 0.0f));
    renderer->PushClipRect(clip);
    const bool zoomed = mZoomMode == kZoomOn;
    if (zoomed)
        renderer->SetViewTransform(GetZoomController()->GetZoomedToScreenMatrix());
    Draw();
    if (zoomed)
        renderer->ClearViewTransform();
    for (auto it = mChildren.rbegin(); it != mChildren.rend();) {
        TWindow* child = *it++;
        if ((child->mFlags & kFlagModal) == 0)
            child->DrawTree();
    }
    // Each child leaves the screen offset at 0: the window's own comes back for what it
    // draws over its children.
    if (!mChildren.empty())
        renderer->SetScreenOffset(TVec3(static_cast<float>(global.left), static_cast<float>(global.top), 0.0f));
    if (zoomed)
        renderer->SetViewTransform(GetZoomController()->GetZoomedToScreenMatrix());
    DrawAfterChildren();
    if (zoomed)
        renderer->ClearViewTransform();
    renderer->PopViewport();
    renderer->SetScreenOffset(TVec3(0.0f, 0.0f, 0.0f));
    renderer->PopClipRect();
}

} // namespace LF50
