// TLayeredWindow: groups its children into four numbered layers, one shown at a time. New
// children join the current layer, or every layer while the current one is -1 (kAllLayers).
#pragma once

#include <array>
#include <list>

#include "core/gui/twindow.h"

namespace LF50 {

class TLayeredWindow : public TWindow {
public:
    static constexpr int32_t kAllLayers = -1;
    static constexpr int32_t kLayerCount = 4;

    TLayeredWindow();

    static ClassId GetClassId();
    const char* GetClassName() const override { return "TLayeredWindow"; }
    bool IsKindOf(ClassId id) const override;
    bool AddChild(TWindow* child, bool attach) override;
    bool RemoveChild(TWindow* child) override;

    // Numbers outside -1..3 are ignored.
    void SelectLayer(int32_t layer);
    const std::list<TWindow*>& GetLayer(int32_t layer) const { return mLayers[static_cast<size_t>(layer)]; }

private:
    int32_t mCurrentLayer = 0;
    std::array<std::list<TWindow*>, kLayerCount> mLayers;
};

} // namespace LF50
