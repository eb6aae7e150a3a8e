// Image windows made from descriptions over real picture files: sizes, scale, autoscale and
// whether the window counts as opaque.
#include <gtest/gtest.h>

#include "core/foundation/tassetmanager.h"
#include "core/gui/timage.h"
#include "core/render/ttexture.h"
#include "tests/support/filesupport.h"
#include "tests/support/guisupport.h"
#include "tests/support/imagesupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Every sample is the same mid value, 128, at three bytes per pixel, so Jpeg(20, 10) hands 600
// bytes to the encoder. The tests look at the size and opacity of the pictures, not at what they
// show.
std::string Jpeg(int width, int height)
{
    return EncodeJpeg(width, height, std::vector<uint8_t>(static_cast<size_t>(width * height * 3), 128), false);
}

// The order of the members matters: mHere takes mTree.Root() when it is built, so mTree has to be
// declared before it. The pictures go into that tree in SetUp, and the tests name them without
// "assets/" and without an extension.
class ImageInitTest : public TGuiTest {
protected:
    void SetUp() override
    {
        ResetFileLayer();
        mAssets.GetLoader();
        TGuiTest::SetUp();
        mTree.Write("assets/pics/photo.jpg", Jpeg(20, 10));
        mTree.Write("assets/pics/small.jpg", Jpeg(256, 192));
        mTree.Write("assets/pics/mask.jpg", Jpeg(2, 2));
        // Colour type 6 at 8 bits is RGBA, so both rows hold two pixels with alpha 4. That makes
        // this the picture that is not opaque on its own.
        mTree.Write(
            "assets/pics/glass.png",
            EncodePng(TPngSource{2, 2, 6, 8, false, {{1, 2, 3, 4, 1, 2, 3, 4}, {1, 2, 3, 4, 1, 2, 3, 4}}, {}, {}}));
    }
    void TearDown() override
    {
        TGuiTest::TearDown();
        ResetFileLayer();
    }

    TRenderHarness mHarness{16, 16};
    TTempTree mTree;
    TCurrentFolder mHere{mTree.Root()};
    TAssetManager mAssets;
};

} // namespace

TEST_F(ImageInitTest, DescriptionsSizeThePictureAndDecideOpacity)
{
    struct TCase {
        const char* description;
        int32_t width, height;
        bool opaque;
    };
    // Rotation swaps the sides, 20 x 10 to 10 x 20. Autoscale takes 256 x 192 to 1024 x 768, a
    // factor of 4, and a scale of 2 halves that to 512 x 384. An empty or unknown picture name
    // leaves w and h from the description in force, and the window counts as opaque.
    const TCase cases[] = {
        {"{ image = 'pics/photo' }", 20, 10, true},
        {"{ image = 'pics/photo', scale = 0.5 }", 10, 5, true},
        {"{ image = 'pics/photo', alpha = true }", 20, 10, false},
        {"{ image = 'pics/photo', rotate = true }", 10, 20, true},
        {"{ image = 'pics/glass' }", 2, 2, false},
        {"{ image = 'pics/glass', mask = 'pics/mask' }", 2, 2, true},
        {"{ image = 'pics/small', autoscale = true }", 1024, 768, true},
        {"{ image = 'pics/small', autoscale = true, scale = 2 }", 512, 384, true},
        {"{ image = '', w = 30, h = 40 }", 30, 40, true},
        {"{ image = 'pics/missing', w = 30, h = 40 }", 30, 40, true},
    };
    TDescriptionState lua;
    for (const TCase& c : cases) {
        auto description = lua.Table(c.description);
        auto* image = new TImage();
        CreateWindowFrom(image, mScreen, description.get());
        EXPECT_EQ(image->GetWidth(), c.width) << c.description;
        EXPECT_EQ(image->GetHeight(), c.height) << c.description;
        EXPECT_EQ(image->HasFlags(TWindow::kFlagOpaque), c.opaque) << c.description;
    }
}
