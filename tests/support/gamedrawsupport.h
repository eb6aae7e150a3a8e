// Game windows drawn for real: the game fixture with a 1024 x 768 software device and an asset
// manager, so that windows load their images from the temporary assets folder and a frame of
// the window manager can be read back as pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/tassetmanager.h"
#include "core/render/ttexture.h"
#include "tests/support/gamesupport.h"
#include "tests/support/rendersupport.h"

namespace WispTest {

class TGameDrawTest : public TGameTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes assets/name as an RGBA PNG of 0xAARRGGBB pixels, rows top to bottom, and loads it
    // into the texture cache at once (no loader thread runs here).
    void WriteImage(const std::string& name, int width, int height, const std::vector<uint32_t>& argb);
    // A window made by the script from the description under the screen; null when none of
    // that name was made.
    LF50::TWindow* MakeWindow(const std::string& description, const char* name);
    // One drawn frame of the window manager on a black screen; its pixels.
    std::vector<uint32_t> DrawFrame();
    static uint32_t At(const std::vector<uint32_t>& frame, int x, int y)
    {
        return frame.at(static_cast<size_t>(y) * 1024 + x);
    }

    std::unique_ptr<TRenderHarness> mHarness;
    std::unique_ptr<LF50::TAssetManager> mAssets;
    std::vector<std::shared_ptr<LF50::TTexture>> mImages;
};

// True when each colour channel of the two pixels is within tolerance.
::testing::AssertionResult NearColour(uint32_t actual, uint32_t expected, int tolerance);

} // namespace WispTest
