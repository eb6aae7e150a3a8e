// The built-in cursor image: registered by the file index unless the assets hold a real one,
// and a well-formed 32 x 32 interlaced palette PNG with the arrow's tip at (1, 1).
#include <gtest/gtest.h>

#include <png.h>

#include <vector>

#include "core/foundation/tfileindex.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tsystemcursor.h"
#include "tests/support/filesupport.h"

using namespace LF50;

namespace {

class SystemCursorTest : public ::testing::Test {
protected:
    // The file index is shared between tests, so it is reset before the temporary tree it was
    // built from goes away.
    void TearDown() override { WispTest::ResetFileLayer(); }
    WispTest::TTempTree mTree;
};

TEST_F(SystemCursorTest, TheImageIsAnInterlacedPaletteArrowWithItsTipAtOneOne)
{
    // A PNG opens with an 8-byte signature and a 25-byte IHDR chunk, 33 bytes together. The check
    // must come first because the header bytes are read directly below.
    ASSERT_GT(kSystemCursorPngSize, 33u);
    // The offset skips the signature (8), the chunk length (4) and the chunk type (4). Width and
    // height fill the first 8 bytes, so the bit depth is at index 8.
    const unsigned char* header = kSystemCursorPng + 16; // IHDR data
    EXPECT_EQ(header[8], 8) << "bit depth";
    EXPECT_EQ(header[9], 3) << "palette";
    EXPECT_EQ(header[12], 1) << "interlaced";

    png_image image{};
    // libpng's simplified reader requires the version to be set before the first call.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, kSystemCursorPng, kSystemCursorPngSize)) << image.message;
    ASSERT_EQ(image.width, 32u);
    ASSERT_EQ(image.height, 32u);
    // Asking for RGBA makes libpng expand the palette. It must be set before PNG_IMAGE_SIZE, which
    // depends on the format: 32 * 32 * 4 = 4096 bytes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
    // Rows are packed without padding, four bytes a pixel: (3, 6) starts at (6 * 32 + 3) * 4 =
    // 780.
    auto pixel = [&pixels](int x, int y) { return &pixels[static_cast<size_t>((y * 32 + x) * 4)]; };
    EXPECT_EQ(pixel(0, 0)[3], 0) << "transparent around the arrow";
    EXPECT_EQ(pixel(1, 1)[3], 255);
    EXPECT_EQ(pixel(1, 1)[0], 0) << "a black outline at the tip";
    EXPECT_GT(pixel(3, 6)[0], 150) << "a light grey fill inside";
    EXPECT_EQ(pixel(31, 31)[3], 0);
}

TEST_F(SystemCursorTest, TheIndexRegistersItUnlessTheAssetsHoldARealOne)
{
    // BuildFileIndex takes no path, so the assets folder is placed below the current folder.
    WispTest::TCurrentFolder folder(mTree.Root());
    mTree.MakeFolder("assets");
    BuildFileIndex();
    EXPECT_EQ(WispTest::ReadLogical("__systemcursor__.png"),
              std::string(reinterpret_cast<const char*>(kSystemCursorPng), kSystemCursorPngSize));

    // The reset keeps the entry from the first build out of the second, so the result shows which
    // image wins when both are on offer.
    WispTest::ResetFileLayer();
    mTree.Write("assets/__systemcursor__.png", "a real cursor");
    BuildFileIndex();
    EXPECT_EQ(WispTest::ReadLogical("__systemcursor__.png"), "a real cursor");
}

} // namespace
