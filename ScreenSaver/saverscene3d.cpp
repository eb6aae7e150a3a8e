// The saver's 3D scene window: its model items, their editing keys and drags.
#include "ScreenSaver/saverscene3d.h"

#include <algorithm>
#include <new>

#include "ScreenSaver/savergameitem.h"

using namespace LF50;

namespace Saver {

namespace {

constexpr int8_t kEditKeyP = 'P';

} // namespace

TWindow* TScene3D::Create()
{
    return new (std::nothrow) TScene3D();
}

// The old links go first, so a repeated call lists no item twice. The walk starts at the parent,
// so items beside this window count as well as those inside it; without a parent the list stays
// empty.
void TScene3D::CollectObjects()
{
    mItems.clear();
    mObjectCount = 0;
    if (TWindow* parent = GetParent()) {
        Enum3DObjectsSpider spider(this);
        parent->WalkChildren(spider);
    }
}

void TScene3D::AddItem(TGameItem* item)
{
    // An item past the limit is not linked to this scene either.
    if (mObjectCount >= kMaxObjects)
        return;
    item->SetScene3D(this);
    mItems.emplace_back(item);
    mObjectCount = static_cast<int32_t>(mItems.size());
}

TGameItem* TScene3D::GetItem(int32_t index) const
{
    // Callers pass mSelected unchecked and rely on null for an index outside the list.
    if (index < 0 || index >= static_cast<int32_t>(mItems.size()))
        return nullptr;
    return dynamic_cast<TGameItem*>(mItems[static_cast<size_t>(index)].Get());
}

TWindow* TScene3D::GetObject(int32_t index) const
{
    return GetItem(index);
}

void TScene3D::ToggleEditMode()
{
    mEditorOn = !mEditorOn;
    for (int32_t i = 0; i < mObjectCount; ++i) {
        SetMouseTracking(mEditorOn);
        if (TGameItem* item = GetItem(i))
            item->SetShowBounds(mEditorOn);
    }
}

bool TScene3D::OnKeyDown(int8_t key, int32_t modifiers)
{
    // The game's handler goes first, and when it answers false "P" does nothing.
    if (!::TScene3D::OnKeyDown(key, modifiers))
        return false;
    if (key == kEditKeyP) {
        if (TGameItem* item = GetItem(mSelected))
            item->RestartModelAnimation();
    }
    return true;
}

void TScene3D::OnSelectionChanged()
{
    for (int32_t i = 0; i < mObjectCount; ++i) {
        if (TGameItem* item = GetItem(i))
            item->SetHighlight(i == mSelected);
    }
}

float TScene3D::GetObjectScale(TWindow* object) const
{
    if (const auto* item = dynamic_cast<const TGameItem*>(object))
        return item->GetScale();
    return ::TScene3D::GetObjectScale(object);
}

bool TScene3D::OnMouseMove(const TPoint& point)
{
    if (!mEditorOn || !mObjectDrag)
        return ::TScene3D::OnMouseMove(point);
    const float dx = static_cast<float>(point.x - mLastPointer.x);
    const float dy = static_cast<float>(point.y - mLastPointer.y);
    if (TGameItem* item = GetItem(mSelected)) {
        if (mZoomModifier) {
            // A dy of -100 takes a scale of 1.0 to 1.1; kMinScale is the floor, so a long drag
            // cannot reach zero or turn the model inside out.
            item->SetModelScale(std::max(item->GetScale() - dy / 1000.0f, kMinScale));
        } else {
            TVec3 position;
            item->GetModelPos(position);
            if (mPanMode) {
                // Neither vector is normalised: the farther the camera, the faster the pan.
                const TVec3 view = mCameraTarget - mCameraPosition;
                // With view (0, 1, 0) right is (1, 0, 0), so a dx of 50 moves the item by -0.1
                // along x. A view straight along z makes right zero and leaves no sideways pan.
                const TVec3 right = Cross(view, TVec3(0.0f, 0.0f, 1.0f));
                position = position + view * (-dy / 500.0f) + right * (-dx / 500.0f);
            } else {
                position.z -= dy / 500.0f;
            }
            item->SetModelPos(position);
        }
    }
    // Taken even when the selected item is gone, so the next move measures only its own step.
    mLastPointer = point;
    return true;
}

bool Enum3DObjectsSpider::Visit(TWindow* window)
{
    if (auto* item = dynamic_cast<TGameItem*>(window); item != nullptr && item->HasModel())
        mScene->AddItem(item);
    // Goes below every window, taken or not, so nested items are found; a parent gets its index
    // before its children.
    window->WalkChildren(*this);
    return true;
}

} // namespace Saver
