// Fixtures of the mesh windows: the game fixture with a device, an asset cache holding textures
// made in memory, and windows built from Lua description text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/tassetmanager.h"
#include "core/render/ttexturedata.h"
#include "core/script/tluatable.h"
#include "tests/support/gamesupport.h"
#include "tests/support/guisupport.h"
#include "tests/support/rendersupport.h"

namespace WispTest {

// A test texture whose pixels can be read through a lock, as a loaded picture's can.
class TLockableTexture : public TTestTexture {
public:
    using TTestTexture::TTestTexture;
    bool Lock(uint32_t** pixels, int32_t* pitch, int32_t mode) override
    {
        return GetTextureData()->Lock(pixels, pitch, mode);
    }
    void Unlock() override { GetTextureData()->Unlock(); }
};

class TMeshTest : public TGameTest {
protected:
    // A w x h picture of the pixels (0xAARRGGBB, rows top to bottom), cached under name; with
    // lockable false it refuses every lock.
    void AddImage(const std::string& name, int32_t w, int32_t h, const std::vector<uint32_t>& pixels,
                  bool lockable = true);
    // One colour all over.
    void AddFlatImage(const std::string& name, int32_t w, int32_t h, uint32_t colour)
    {
        AddImage(name, w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, colour));
    }
    // A window of class T made from the Lua description text under parent (the screen when
    // null).
    template <class T>
    T* Make(const std::string& description, LF50::TWindow* parent = nullptr)
    {
        EXPECT_EQ(Eval("MeshDescription_ = " + description), "");
        std::unique_ptr<LF50::TLuaTable> table = mScript->GetGlobalTable("MeshDescription_");
        auto* window = new T();
        CreateWindowFrom(window, parent != nullptr ? parent : mScreen, table.get());
        return window;
    }
    // Draws the window on a black screen and reads the frame back.
    std::vector<uint32_t> Render(LF50::TWindow& window);

    TRenderHarness mHarness{1024, 768};
    LF50::TAssetManager mAssets;
    std::vector<std::shared_ptr<LF50::TTexture>> mImages;
};

} // namespace WispTest
