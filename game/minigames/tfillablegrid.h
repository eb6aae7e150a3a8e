// TFillableGrid ("FillableGrid"): the paint-to-reveal mini-game. A node grid whose node alpha the
// player lowers by dragging a rectangular brush over it; each node is weighted by how opaque the
// picture is around it, and once enough weighted nodes have sunk to the threshold the window
// calls its "onFillComplete" function, once. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/trect.h"
#include "game/minigames/tnodegrid.h"

namespace LF50 {
class TLuaFunction;
} // namespace LF50

class TFillableGrid : public TNodeGrid {
public:
    TFillableGrid();
    ~TFillableGrid() override;

    // The creator of "FillableGrid"; its address is the class id.
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TFillableGrid"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // The node grid's description, then "alphaThreshold", "alphaStep", "fillPercent" (a
    // fraction), "brushRect" {x, y, w, h} and "onFillComplete"; then the weights.
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // Inside the grid rectangle: paints and tracks the mouse until the button is released.
    bool OnMouseDown(const LF50::TPoint& point) override;
    bool OnMouseUp(const LF50::TPoint& point) override;
    void OnCaptureLost() override;
    bool OnMouseMove(const LF50::TPoint& point) override;
    // The node grid's rebuild, then the weights again.
    void Rebuild() override;

    // After the node grid's record: alpha step, threshold, fillable count, filled count, fill
    // fraction and the completed byte. The weights and the brush come from picture and
    // description.
    void Serialize(TBuffer& buffer) override;
    bool Deserialize(TBuffer& buffer) override;

    // The mean opacity of the picture around each node, read through a read-only lock; a node
    // above 0 adds one to the fillable count. A lock failure is logged; the weights stay.
    void ComputeWeights();
    // The brush at p (relative to the grid origin) over the nodes it covers; true when any
    // node changed.
    bool PaintAt(const LF50::TPoint& p);
    // Takes step from the node's alpha (kept within 0 .. 1) and counts the node when this pass
    // takes its weighted alpha to the threshold (the alpha less the step as it is, where
    // TFlavour::FillCountsUnclampedStep). True when the node changed and has weights.
    bool PaintNode(uint32_t row, uint32_t column, float step);
    // Sets the completed flag and calls the callback once enough nodes are filled.
    void CheckFillComplete();

    const std::vector<float>& GetWeights() const { return mWeights; }
    int32_t GetFilledCount() const { return mFilledCount; }
    int32_t GetFillableCount() const { return mFillableCount; }
    bool IsFillComplete() const { return mFillComplete; }
    bool IsPainting() const { return mPainting; }
    float GetAlphaStep() const { return mAlphaStep; }
    float GetFillFraction() const { return mFillFraction; }

private:
    bool InGrid(const LF50::TPoint& point) const;
    LF50::TPoint FromGridOrigin(const LF50::TPoint& point) const;

    std::vector<float> mWeights;
    std::unique_ptr<LF50::TLuaFunction> mOnFillComplete;
    float mAlphaThreshold = 0.0f;
    float mAlphaStep = 0.1f;
    float mFillFraction = 1.0f;
    LF50::TRect mBrush;
    int32_t mFilledCount = 0;
    int32_t mFillableCount = 0;
    bool mFillComplete = false;
    bool mPainting = false;
};
