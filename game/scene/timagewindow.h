// TImageWindow (window type "ImageWindow"): the window of one game scene, and the window that holds
// the scenes ("MainGameScene"). A dialog that adds the scene's running animation actions, its
// scene-switch trigger map (filled from the generated Lua table "ScenesHierarchy", changed by the
// game's Lua functions, saved with the item-state log) and an optional design-size off-screen
// picture of its items ("renderScene"), drawn at every animation step.
//
// Depends on: the dialog base, the scene items, the game's animation actions, the renderer's
// render targets. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <utility>

#include "core/foundation/tdesignsize.h"
#include "core/foundation/tstring.h"
#include "core/media/tassetmap.h"
#include "game/anim/tanilist.h"
#include "game/scene/tbasedialog.h"

namespace LF50 {
class TTexture;
}

class TImageWindow : public TBaseDialog {
public:
    // The size of the off-screen picture.
    static constexpr int32_t kSceneTextureWidth = LF50::kDesignWidth;
    static constexpr int32_t kSceneTextureHeight = LF50::kDesignHeight;

    TImageWindow();
    // Deletes the actions before the content goes.
    ~TImageWindow() override;

    // The creator of the window type "ImageWindow"; its address is the class id.
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TImageWindow"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // The dialog's keys, then the trigger map and "renderScene" when "ScenesHierarchy" is a table.
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // Draws the items into the picture when asked, then the dialog's step; always true.
    bool Animate() override;
    // A plain dialog: with "blend" false; else a carried item dropped or sent back, "PosX" and
    // "PosY" set to the point, the locate text and "Common_WindowClick"; true. Otherwise the
    // dialog's.
    bool OnMouseDown(const LF50::TPoint& point) override;
    // Tells the game controller the mouse moved; true.
    bool OnMouseMove(const LF50::TPoint& point) override;
    // Deletes the scene's actions, then destroys the content.
    void UnloadImages() override;

    // The trigger's availability; false for a name not in the map.
    bool GetLayerFlag(const LF50::TString& name) const;
    // Changes an existing entry only.
    void SetLayerFlag(const LF50::TString& name, bool on);
    // Sets the entry, adding it when absent.
    void AddLayerFlag(const LF50::TString& name, bool on);
    // Once: hides the skip windows, holds the skip and runs "OnSkipGame".
    void SkipGame();
    // The assets the scene's items take in the saver; kept while the window lives.
    LF50::TAssetMap& GetDialogAssetMap() { return mDialogAssets; }
    // The names of the window's scene children, front to back, each followed by a space, without
    // "LockLayer" and "WindowLayer" (and, in the saver, "hint_item").
    static LF50::TString CollectSceneNames(LF50::TWindow* window);

    // The dialog's record when serializable, then the scene actions in any case.
    void Serialize(TBuffer& buffer) override;
    bool Deserialize(TBuffer& buffer) override;
    // The scenes' common record: the item-state log, then the trigger map in name order.
    void SerializeCommon(TBuffer& buffer) const;
    // False (log and map empty, one log line) when the record is short or damaged.
    bool DeserializeCommon(TBuffer& buffer);
    // Reads such a record and refuses exactly what DeserializeCommon refuses, applying and
    // logging nothing: the check of a blob that must apply whole or not at all.
    static bool CheckCommon(TBuffer& buffer);

    // Draws the item windows with pictures into the scene texture, bottom-most first, unclipped.
    void RenderScene();
    // The picture the scene draws into ("renderScene" makes one of the design size).
    void SetSceneTexture(std::shared_ptr<LF50::TTexture> texture) { mSceneTexture = std::move(texture); }

    TAniList& GetSceneAnis() { return mSceneAnis; }
    const std::shared_ptr<LF50::TTexture>& GetSceneTexture() const { return mSceneTexture; }
    bool IsRenderScene() const { return mRenderScene; }
    void SetRenderScene(bool on) { mRenderScene = on; }
    size_t GetLayerFlagCount() const { return mLayerFlags.size(); }

private:
    LF50::TAssetMap mDialogAssets;
    // Byte-wise order of the names.
    struct TNameLess {
        bool operator()(const LF50::TString& a, const LF50::TString& b) const { return a.View() < b.View(); }
    };

    TAniList mSceneAnis;
    std::map<LF50::TString, bool, TNameLess> mLayerFlags;
    std::shared_ptr<LF50::TTexture> mSceneTexture;
    bool mRenderScene = false;
};

// The window as a TImageWindow, or null.
TImageWindow* AsImageWindow(LF50::TWindow* window);
