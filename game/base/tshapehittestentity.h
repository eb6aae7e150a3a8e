// TShapeHitTestEntity: an exact click area made of Box2D shapes, for game windows whose picture
// is not a rectangle. The shapes come from the window description's "shapes" table, in pixels
// relative to the point the window measures from, y growing downwards; only their point test
// is used, with no physics world. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "core/foundation/trect.h"
#include "core/foundation/tstring.h"
#include "core/foundation/tvector.h"

class b2Shape;

namespace LF50 {
class TLuaTable;
class TWindowStyle;
} // namespace LF50

class TShapeHitTestEntity {
public:
    using TShapeList = std::vector<std::unique_ptr<b2Shape>>;

    // No list.
    TShapeHitTestEntity();
    virtual ~TShapeHitTestEntity();
    TShapeHitTestEntity(const TShapeHitTestEntity&) = delete;
    TShapeHitTestEntity& operator=(const TShapeHitTestEntity&) = delete;

    // Replaces the list with the description's "shapes" table; no list without the tag. The
    // owner's name goes into the log line of a shape that cannot be built.
    void ReadShapes(const LF50::TWindowStyle& style, const LF50::TString& owner);
    // Replaces the list with the shapes of an array of shape tables (null: no list). Elements
    // that are not tables, and tables that make no shape, are skipped.
    void SetShapes(const LF50::TLuaTable* shapes, const LF50::TString& owner);
    // Deletes every shape and the list.
    void ClearShapes();

    // True when a shape of the list contains the point (local pixels); false without shapes.
    bool HitTest(float x, float y) const;
    bool HitTest(const LF50::TVec2& point) const { return HitTest(point.x, point.y); }
    bool HitTest(const LF50::TPoint& point) const
    {
        return HitTest(static_cast<float>(point.x), static_cast<float>(point.y));
    }
    // True when the list exists and holds a shape: the windows then answer clicks by it alone.
    bool HasShapes() const { return mShapes != nullptr && !mShapes->empty(); }
    // The list, null when the window has none.
    const TShapeList* GetShapes() const { return mShapes.get(); }

    // Outlines the circles and polygons in opaque green at their stored coordinates (the caller
    // places them); edges and chains are not drawn. Enters 2D mode when not in it.
    void DrawShapes() const;

private:
    std::unique_ptr<TShapeList> mShapes;
};
