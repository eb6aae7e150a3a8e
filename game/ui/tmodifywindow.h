// TModifyWindow: a game window with one picture and a per-frame Update hook on the window's own
// clock or the game's frame delta. The base of the progress bar, the main menu and the sky; no
// window type names it. Main thread only.
#pragma once

#include <memory>

#include "core/foundation/tstring.h"
#include "game/base/twindowrgba.h"

namespace LF50 {
class TTexture;
} // namespace LF50

class TModifyWindow : public TWindowRGBA {
public:
    // Size of a description without "w" or "h".
    static constexpr int32_t kDefaultSize = 32;

    TModifyWindow();
    ~TModifyWindow() override;

    // Makes a TModifyWindow; its address is the class id. No window type names it.
    static LF50::TWindow* Create();
    static LF50::ClassId GetClassId();
    const char* GetClassName() const override { return "TModifyWindow"; }
    bool IsKindOf(LF50::ClassId id) const override;

    // Reads "image", "sizeFromImage" and the raw "w" and "h" (the picture is not loaded yet).
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // TWindowRGBA's step, then Update with the own clock's delta or the game's frame delta.
    bool Animate() override;
    // Seconds since the last step; nothing here.
    virtual void Update(float /*seconds*/) { }

    // Loads the picture once (at once: a subclass sizes itself by it). A picture that does not
    // load becomes an opaque red stand-in of the window's size (at least 1 x 1); a loaded one
    // sizes the window when size-from-image is set.
    void LoadTexture();

    const LF50::TString& GetImageName() const { return mImageName; }
    const std::shared_ptr<LF50::TTexture>& GetTexture() const { return mTexture; }
    bool IsSizeFromImage() const { return mSizeFromImage; }

protected:
    LF50::TString mImageName;
    std::shared_ptr<LF50::TTexture> mTexture;
    bool mSizeFromImage = true;
};
