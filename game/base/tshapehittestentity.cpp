// The shape list of a game window: reading, point test and developer outlines.
#include "game/base/tshapehittestentity.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_polygon_shape.h>

#include "core/gui/twindowstyle.h"
#include "core/render/trenderer.h"
#include "core/script/tluatable.h"
#include "game/base/box2dreaders.h"
#include "game/base/draw2d.h"

using namespace LF50;

namespace {

// Keeps a window's hit area as a list of Box2D shapes read from a Lua table, used purely as
// geometry with no physics world. Reading replaces the whole list, and the point test and the
// outline drawing then walk that same list. Points and outlines share the shapes' own coordinates,
// since no transform is applied to either.
constexpr TColor32 kShapeOutlineColor = TColor32::FromBytes(255, 0, 255, 0);

} // namespace

TShapeHitTestEntity::TShapeHitTestEntity() = default;

TShapeHitTestEntity::~TShapeHitTestEntity()
{
    ClearShapes();
}

void TShapeHitTestEntity::ReadShapes(const TWindowStyle& style, const TString& owner)
{
    // Needed here as well as in SetShapes, which is not reached when the style has no "shapes"
    // table; the old shapes would stay.
    ClearShapes();
    if (const std::unique_ptr<TLuaTable> shapes = style.GetTable("shapes"))
        SetShapes(shapes.get(), owner);
}

void TShapeHitTestEntity::SetShapes(const TLuaTable* shapes, const TString& owner)
{
    ClearShapes();
    if (shapes == nullptr)
        return;
    auto list = std::make_unique<TShapeList>();
    const size_t length = shapes->GetLength();
    // Lua arrays count from 1; entries that are no table or give no shape are skipped, so list
    // positions may differ from table indices.
    for (size_t i = 1; i <= length; ++i) {
        const std::unique_ptr<TLuaTable> element = shapes->GetTable(static_cast<double>(i));
        if (element == nullptr)
            continue;
        if (std::unique_ptr<b2Shape> shape = ReadB2ShapeDef(*element, 1.0f, owner))
            list->push_back(std::move(shape));
    }
    mShapes = std::move(list);
}

void TShapeHitTestEntity::ClearShapes()
{
    mShapes.reset();
}

bool TShapeHitTestEntity::HitTest(float x, float y) const
{
    if (mShapes == nullptr)
        return false;
    b2Transform identity;
    identity.SetIdentity();
    const b2Vec2 point(x, y);
    for (const std::unique_ptr<b2Shape>& shape : *mShapes) {
        // The first shape containing the point decides, so overlaps cost nothing extra.
        if (shape->TestPoint(identity, point))
            return true;
    }
    return false;
}

void TShapeHitTestEntity::DrawShapes() const
{
    if (!HasShapes())
        return;
    TRenderer* renderer = TRenderer::Instance();
    // True only if this call opened the 2D pass, so a pass the caller already had open is left
    // running.
    const bool entered = !renderer->Is2d() && renderer->Begin2d();
    for (const std::unique_ptr<b2Shape>& shape : *mShapes) {
        if (shape->GetType() == b2Shape::e_circle) {
            const auto& circle = static_cast<const b2CircleShape&>(*shape);
            DrawCircle2D(kShapeOutlineColor, circle.m_p.x, circle.m_p.y, circle.m_radius);
        } else if (shape->GetType() == b2Shape::e_polygon) {
            const auto& polygon = static_cast<const b2PolygonShape&>(*shape);
            // Box2D keeps a polygon's m_count within b2_maxPolygonVertices, so the fixed array
            // suffices.
            TVec2 points[b2_maxPolygonVertices];
            for (int32 i = 0; i < polygon.m_count; ++i)
                points[i] = TVec2(polygon.m_vertices[i].x, polygon.m_vertices[i].y);
            DrawPolyline2D(points, polygon.m_count, kShapeOutlineColor);
        }
    }
    if (entered)
        renderer->End2d();
}
