// Drawing of a window's subtree: clipped to the window, in the window's own coordinates,
// children bottom-most first, modal children left to their own pass. Windows wholly under an
// opaque cover drawn later in the pass are left out.
#include "core/gui/twindow.h"

#include "core/foundation/tdesignsize.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowcover.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/tzoomcontroller.h"
#include "core/render/trenderer.h"

namespace LF50 {

namespace {

TOpaqueCoverTest gCoverTest = nullptr;
bool gSkipCovered = true;
// The window whose Draw runs in a pass that looks for covers, and the area a cover must paint.
TWindow* gDrawing = nullptr;
const TRect* gDrawingArea = nullptr;

bool RectHolds(const TRect& outer, const TRect& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
        outer.bottom >= inner.bottom;
}

// The last-drawn cover of the area at or below the window; null when there is none. A window
// paints only inside its own rectangle and its ancestors': one that does not hold the whole area
// has no cover below it. Front children are drawn last: they are asked first.
TWindow* FindCover(TWindow& window, const TRect& area)
{
    if (!window.HasFlags(TWindow::kFlagVisible) || !RectHolds(window.GetScreenRect(), area))
        return nullptr;
    for (TWindow* child : window.GetChildren()) {
        if (child->HasFlags(TWindow::kFlagModal))
            continue;
        if (TWindow* cover = FindCover(*child, area))
            return cover;
    }
    return gCoverTest != nullptr && gCoverTest(window) ? &window : nullptr;
}

// The child of window that is cover or holds it; null when cover is not below window.
TWindow* ChildToward(const TWindow& window, TWindow* cover)
{
    for (TWindow* w = cover; w != nullptr; w = w->GetParent()) {
        if (w->GetParent() == &window)
            return w;
    }
    return nullptr;
}

// DrawTree's walk; with an area, the windows under a cover of it are left out.
void DrawSubtree(TWindow& window, const TRect* coverArea)
{
    if (!window.HasFlags(TWindow::kFlagVisible))
        return;
    TRenderer* renderer = TRenderer::Existing();
    if (renderer == nullptr)
        return;
    const TRect clip = window.GetScreenRect().Intersect(renderer->GetClipRect());
    if (clip.left >= clip.right || clip.top >= clip.bottom)
        return;
    const TWindowManager* manager = TWindowManager::Instance();
    const TScreen* screen = manager != nullptr ? manager->GetScreen() : nullptr;
    const TRect global = window.GetGlobalRect();
    const TVec3 offset(static_cast<float>(global.left), static_cast<float>(global.top), 0.0f);
    renderer->PushViewport(screen != nullptr ? screen->GetGlobalRect() : global);
    renderer->SetScreenOffset(offset);
    renderer->PushClipRect(clip);
    const bool zoomed = window.GetZoomMode() == TWindow::kZoomOn;
    if (zoomed)
        renderer->SetViewTransform(window.GetZoomController()->GetZoomedToScreenMatrix());
    TWindow* const outerDrawing = gDrawing;
    const TRect* const outerArea = gDrawingArea;
    gDrawing = coverArea != nullptr ? &window : nullptr;
    gDrawingArea = coverArea;
    window.Draw();
    gDrawing = outerDrawing;
    gDrawingArea = outerArea;
    if (zoomed)
        renderer->ClearViewTransform();
    // Looked for after Draw, which may run scripts that change the tree. Windows that draw with
    // depth clear it first, so leaving a covered one out changes no later depth test.
    TWindow* cover = coverArea != nullptr ? FindCover(window, *coverArea) : nullptr;
    TWindow* toward = cover != nullptr && cover != &window ? ChildToward(window, cover) : nullptr;
    const TWindow::TChildList& children = window.GetChildren();
    for (auto it = children.rbegin(); it != children.rend();) {
        TWindow* child = *it++;
        if (toward != nullptr) {
            // The children before the one that holds the cover lie wholly under it.
            if (child == toward) {
                toward = nullptr;
                DrawSubtree(*child, coverArea);
            }
            continue;
        }
        // The manager's front and held windows draw after the modals instead.
        if (!child->HasFlags(TWindow::kFlagModal) && (manager == nullptr || !manager->DrawsApart(child)))
            DrawSubtree(*child, nullptr);
    }
    // Each child leaves the screen offset at 0: the window's own comes back for what it
    // draws over its children.
    if (!children.empty())
        renderer->SetScreenOffset(offset);
    if (zoomed)
        renderer->SetViewTransform(window.GetZoomController()->GetZoomedToScreenMatrix());
    window.DrawAfterChildren();
    if (zoomed)
        renderer->ClearViewTransform();
    renderer->PopViewport();
    renderer->SetScreenOffset(TVec3(0.0f, 0.0f, 0.0f));
    renderer->PopClipRect();
}

} // namespace

void SetOpaqueCoverTest(TOpaqueCoverTest test)
{
    gCoverTest = test;
}

void SetCoveredWindowsSkipped(bool on)
{
    gSkipCovered = on;
}

bool IsDrawCovered(TWindow& window)
{
    if (gDrawing != &window || gDrawingArea == nullptr)
        return false;
    const TWindow* cover = FindCover(window, *gDrawingArea);
    return cover != nullptr && cover != &window;
}

void TWindow::DrawTree()
{
    const TRenderer* renderer = TRenderer::Existing();
    if (renderer == nullptr || !gSkipCovered || gCoverTest == nullptr) {
        DrawSubtree(*this, nullptr);
        return;
    }
    // What a cover must hide: the pass's clip, the screen, and the design screen, into which
    // items draw their HUD pictures and texts whatever their clip.
    TRect area = renderer->GetClipRect().Union(TRect(0, 0, kDesignWidth, kDesignHeight));
    const TWindowManager* manager = TWindowManager::Instance();
    if (const TScreen* screen = manager != nullptr ? manager->GetScreen() : nullptr)
        area = area.Union(screen->GetGlobalRect());
    DrawSubtree(*this, &area);
}

} // namespace LF50
