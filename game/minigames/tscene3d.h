// TScene3D (window type "Scene3D"): a window carrying the orbit camera of a 3D scene (field of
// view, target, distance, elevation and azimuth) and its developer editor. With the editor on it
// draws a floor grid, the axes and the target in 3D with a panel of the camera state, and the
// mouse orbits, pans and zooms the camera or scales the selected object; with the editor off it
// draws nothing and takes no input. The scene's objects are 3D item windows that draw
// themselves. Enum3DScenesSpider collects the scene windows of a subtree (at most 1024) and
// Enum3DObjectsSpider walks a subtree for a scene's objects.
//
// Depends on: the window system, the renderer's 3D block, the game's 2D drawing. Main thread
// only.
#pragma once

#include <array>
#include <cstdint>

#include "core/foundation/tvector.h"
#include "core/gui/twindow.h"
#include "core/gui/twindowspider.h"

class TScene3D : public LF50::TWindow {
public:
    static constexpr int kMaxObjects = 1024;
    // The open limits of the orbit angles (radians) and the values they are held at.
    static constexpr float kAzimuthLimit = 3.1415927f;
    static constexpr float kAzimuthHeld = 3.1414928f;
    static constexpr float kElevationLimit = 1.5707964f;
    static constexpr float kElevationHeld = 1.5706964f;
    static constexpr float kMinScale = 0.001f;
    // The zoom never brings the camera onto its target (the view would have no direction).
    static constexpr float kMinDistance = 0.01f;

    // The creator of the window type "Scene3D"; its address is the class id.
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TScene3D"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // Names the window "Scene3D", covers the design screen from its parent's origin and reads
    // "fov", "camTarget" {x, y, z} (kept as (-x, y, z)) and "camParam" {distance, elevation,
    // azimuth}; arrays of another length leave the values as they were.
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    void Draw() override;
    bool OnMouseDown(const LF50::TPoint& point) override;
    bool OnMouseUp(const LF50::TPoint& point) override;
    bool OnMouseMove(const LF50::TPoint& point) override;
    bool OnKeyDown(int8_t key, int32_t modifiers) override;
    bool OnKeyUp(int8_t key) override;

    // Camera position = target + (0, -distance, 0) turned by the elevation about x, then by the
    // azimuth about z.
    void UpdateCamera();
    // The developer switch of the editor; the editor's "C" turns it off through it, nothing else
    // in the game calls it.
    virtual void ToggleEditor() { mEditorOn = !mEditorOn; }
    // Empties the object list and walks the parent's children for objects; a dialog calls it
    // after building new content.
    virtual void CollectObjects();
    // The object at index, null when it is gone.
    virtual LF50::TWindow* GetObject(int32_t index) const { return mObjects[static_cast<size_t>(index)]; }

    bool IsEditorOn() const { return mEditorOn; }
    const LF50::TVec3& GetCameraPosition() const { return mCameraPosition; }
    const LF50::TVec3& GetCameraTarget() const { return mCameraTarget; }
    float GetDistance() const { return mDistance; }
    float GetElevation() const { return mElevation; }
    float GetAzimuth() const { return mAzimuth; }
    float GetFieldOfView() const { return mFieldOfView; }
    int32_t GetObjectCount() const { return mObjectCount; }
    int32_t GetSelectedObject() const { return mSelected; }
    // The lines of the editor's panel, top to bottom.
    std::array<LF50::TString, 8> PanelLines() const;
    // The panel's lines of the selected object, top to bottom; all empty without one.
    std::array<LF50::TString, 5> SelectedObjectLines() const;

protected:
    // The scale the panel shows for an object: the game's 3D item scale.
    virtual float GetObjectScale(LF50::TWindow* object) const;
    // After Tab has moved the selection (to none past the last object).
    virtual void OnSelectionChanged() { }

    std::array<LF50::TWindow*, kMaxObjects> mObjects{};
    int32_t mObjectCount = 0;
    LF50::TVec3 mCameraPosition;
    LF50::TVec3 mCameraTarget;
    float mDistance = 3.0f;
    float mElevation = 0.0f;
    float mAzimuth = 0.0f;
    float mFieldOfView = 90.0f;
    bool mCameraDrag = false;
    bool mZoomModifier = false;
    bool mPanMode = true;
    LF50::TPoint mLastPointer{0, 0};
    bool mEditorOn = false;
    int32_t mSelected = -1;
    bool mObjectDrag = false;
};

// Collects the scene windows of the walked subtree, depth first, keeping the first 1024.
class Enum3DScenesSpider : public LF50::TWindowSpider {
public:
    bool Visit(LF50::TWindow* window) override;
    int32_t GetCount() const { return mCount; }
    TScene3D* Get(int32_t index) const { return mScenes[static_cast<size_t>(index)]; }

private:
    std::array<TScene3D*, TScene3D::kMaxObjects> mScenes{};
    int32_t mCount = 0;
};

// Walks a subtree for a scene's objects (it records none).
class Enum3DObjectsSpider : public LF50::TWindowSpider {
public:
    explicit Enum3DObjectsSpider(TScene3D* scene) : mScene(scene) { }
    bool Visit(LF50::TWindow* window) override;

private:
    TScene3D* mScene;
};

// Installs the hook through which a dialog collects the 3D objects of its scenes. Called once at
// start-up.
void InstallDialogContentHook();
