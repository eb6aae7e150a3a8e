// The mesh windows' fixture.
#include "tests/support/meshsupport.h"

#include "core/foundation/tdesignsize.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"

using namespace LF50;

namespace WispTest {

// Caches textures made in memory for the mesh windows and turns one window into pixels. AddImage
// also keeps its own reference to each texture in mImages, while Render takes a whole frame from
// begin to read-back on the harness's renderer.
void TMeshTest::AddImage(const std::string& name, int32_t w, int32_t h, const std::vector<uint32_t>& pixels,
                         bool lockable)
{
    std::shared_ptr<TTexture> image;
    if (lockable)
        image = std::make_shared<TLockableTexture>(w, h, pixels);
    else
        image = std::make_shared<TTestTexture>(w, h, pixels);
    mAssets.AddAsset(name.c_str(), false, image);
    mImages.push_back(image);
}

std::vector<uint32_t> TMeshTest::Render(TWindow& window)
{
    TDx9View::Instance()->BeginFrame();
    // An empty result means that the frame never began.
    if (!mHarness.Renderer().BeginDraw())
        return {};
    mHarness.Renderer().FillRect(TRect(0, 0, kDesignWidth, kDesignHeight), TColor(0, 0, 0, 1));
    window.Draw();
    mHarness.Renderer().EndDraw();
    return mHarness.ReadTarget();
}

} // namespace WispTest
