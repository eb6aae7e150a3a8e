// Saver::TScene3D ("Scene3D" in the saver): the game's 3D scene window whose objects are the
// saver's model items (at most 1024), held by item links. The editor's "C" shows or hides every
// object's bounds, Tab highlights the selected object, "P" restarts its animation, and a drag
// scales it, pans it along the view and its side, or lifts it. Main thread only.
#pragma once

#include <vector>

#include "game/base/titemlink.h"
#include "game/minigames/tscene3d.h"

namespace Saver {

class TGameItem;

class TScene3D : public ::TScene3D {
public:
    // The creator registered as "Scene3D" in the saver.
    static LF50::TWindow* Create();

    // The model items under the parent, each linked to this scene.
    void CollectObjects() override;
    LF50::TWindow* GetObject(int32_t index) const override;
    // The editor flips; the mouse tracking and every object's bounds follow it.
    void ToggleEditor() override { ToggleEditMode(); }
    void ToggleEditMode();
    // While the editor is on: the game's keys ("C" through ToggleEditor), then "P"; true.
    bool OnKeyDown(int8_t key, int32_t modifiers) override;
    // An object drag moves the selected item; a camera drag is the game's.
    bool OnMouseMove(const LF50::TPoint& point) override;

    // The saver's item at index, null when it is gone.
    TGameItem* GetItem(int32_t index) const;
    void AddItem(TGameItem* item);

protected:
    // Tab highlights the selected object only.
    void OnSelectionChanged() override;
    // The saver's item's own scale, which the editor's drag changes.
    float GetObjectScale(LF50::TWindow* object) const override;

private:
    std::vector<TItemLink> mItems;
};

// Collects the saver's model items of a subtree for a scene, keeping the first 1024.
class Enum3DObjectsSpider : public LF50::TWindowSpider {
public:
    explicit Enum3DObjectsSpider(TScene3D* scene) : mScene(scene) { }
    bool Visit(LF50::TWindow* window) override;

private:
    TScene3D* mScene;
};

} // namespace Saver
