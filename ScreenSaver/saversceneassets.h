// Where a saver scene window's textures come from: the asset map of the scene that holds it
// (a dialog's, a hidden-object window's) or the game controller's own.
#pragma once

namespace LF50 {
class TAssetMap;
class TWindow;
} // namespace LF50

namespace Saver {

// A window that keeps the assets of the items inside it.
class TAssetMapOwner {
public:
    virtual ~TAssetMapOwner() = default;
    virtual LF50::TAssetMap& GetAssetMap() = 0;
};

// The game window answers the controller's map. Otherwise the nearest ancestor that is a scene
// dialog or keeps its own map answers; the game window or the top of the tree, the
// controller's. Without a saver game controller a process-wide map stands in for its.
LF50::TAssetMap& GetSceneAssetMap(LF50::TWindow* window);

} // namespace Saver
