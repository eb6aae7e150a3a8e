// The layered window.
#include "core/gui/tlayeredwindow.h"

#include <algorithm>

#include "core/gui/twindowmanager.h"
#include "core/gui/twindowspider.h"

namespace LF50 {

// Files each child in the base window's child list and also in its own layer lists, then switches
// layers by clearing the visible flag on the children and setting it again for one list. The
// current layer decides where AddChild files a newcomer. The lists hold plain pointers, so a child
// has to leave through RemoveChild.
TLayeredWindow::TLayeredWindow()
{
    SetZoomableChilds(true);
}

ClassId TLayeredWindow::GetClassId()
{
    return MakeClassId(&TLayeredWindow::GetClassId);
}

bool TLayeredWindow::IsKindOf(ClassId id) const
{
    return id == GetClassId() || TWindow::IsKindOf(id);
}

bool TLayeredWindow::AddChild(TWindow* child, bool attach)
{
    if (!TWindow::AddChild(child, attach))
        return false;
    // Tested first because -1 is no valid array index.
    if (mCurrentLayer == kAllLayers) {
        for (auto& layer : mLayers)
            layer.push_front(child);
    } else {
        mLayers[static_cast<size_t>(mCurrentLayer)].push_front(child);
    }
    return true;
}

// The result tells whether a layer listed the child, not what the base class returned.
bool TLayeredWindow::RemoveChild(TWindow* child)
{
    TWindow::RemoveChild(child);
    bool listed = false;
    for (auto& layer : mLayers) {
        const auto found = std::find(layer.begin(), layer.end(), child);
        if (found != layer.end()) {
            layer.erase(found);
            listed = true;
        }
    }
    return listed;
}

void TLayeredWindow::SelectLayer(int32_t layer)
{
    if (layer == mCurrentLayer || layer < kAllLayers || layer >= kLayerCount)
        return;
    mCurrentLayer = layer;
    // Selecting all layers shows the first list.
    const size_t shown = layer == kAllLayers ? 0 : static_cast<size_t>(layer);
    TWindowClearFlags hide(~kFlagVisible, false);
    WalkChildren(hide);
    // Walks a copy, so list changes during SetFlags cannot invalidate the iterator.
    for (TWindow* window : std::list<TWindow*>(mLayers[shown]))
        window->SetFlags(window->GetFlags() | kFlagVisible);
    TWindowManager::RequestRedraw();
}

} // namespace LF50
