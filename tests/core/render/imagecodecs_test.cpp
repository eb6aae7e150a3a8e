// The image codecs decode files made by the libraries themselves, read through the file layer.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "core/foundation/tpackfile.h"
#include "core/render/timagecodecs.h"
#include "tests/support/filesupport.h"
#include "tests/support/imagesupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

struct TBadFile {
    // Serves as asset name, trace label and the text expected in the log line, so it has to be a
    // usable file name.
    const char* mName;
    std::string mBytes;
};

class ImageCodecTest : public ::testing::Test {
protected:
    // The file layer's state outlasts a test: a pack index loaded by one test would otherwise
    // still answer names in the next. Resetting before as well as after guards against state left
    // by other fixtures.
    void SetUp() override { ResetFileLayer(); }
    void TearDown() override { ResetFileLayer(); }

    // Writes the bytes as an asset and answers its logical name.
    std::string Asset(const std::string& name, const std::string& bytes)
    {
        // The file goes under assets/, but the name handed back leaves that folder out, because
        // the decoders take logical names.
        mTree.Write("assets/" + name, bytes);
        return name;
    }
    // Each file fails to decode, leaves no pixels and is named in a log line of the decoder.
    template <class Decoder>
    void ExpectRefused(Decoder decoder, const std::string& decoderName, const std::vector<TBadFile>& cases)
    {
        for (const TBadFile& test : cases) {
            SCOPED_TRACE(test.mName);
            TLogCapture log;
            // A new image for each file, so that the check for empty pixels cannot be met or
            // spoiled by an earlier one.
            TDecodedImage image;
            EXPECT_FALSE(decoder(Asset(test.mName, test.mBytes).c_str(), image));
            EXPECT_TRUE(image.mPixels.empty());
            EXPECT_TRUE(log.Contains("[" + decoderName + "] " + test.mName));
        }
    }
    // The logical name of a file in the temporary folder, for saves.
    std::string Disk(const std::string& name) const { return "::" + mTree.Path(name); }

    // Must stay declared before mHere, which takes its root. Destruction runs the other way, so
    // the current folder is restored before the tree goes.
    TTempTree mTree;
    TCurrentFolder mHere{mTree.Root()};
};

struct TPngCase {
    const char* mName;
    TPngSource mSource;
    // One word per pixel, with alpha in the top byte, then red, green and blue.
    std::vector<uint32_t> mExpected;
};

TEST_F(ImageCodecTest, PngKindsDecodeToBgraWords)
{
    // Samples of 16 bits keep their high byte, so 0x1234 becomes 0x12. Packed samples are read
    // from the top bit: 0xA0 is 1, 0, 1 and gives white, black, white. A transparency list shorter
    // than the palette leaves the remaining entries opaque, which is why entry 1 keeps 0xFF.
    const std::vector<TPngCase> cases = {
        {"rgba",
         {2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {{10, 20, 30, 40, 50, 60, 70, 80}}, {}, {}},
         {0x280A141E, 0x50323C46}},
        {"rgb", {2, 1, PNG_COLOR_TYPE_RGB, 8, false, {{1, 2, 3, 4, 5, 6}}, {}, {}}, {0xFF010203, 0xFF040506}},
        {"grey", {2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {{7, 200}}, {}, {}}, {0xFF070707, 0xFFC8C8C8}},
        {"grey alpha",
         {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {{7, 100, 200, 0}}, {}, {}},
         {0x64070707, 0x00C8C8C8}},
        {"grey with transparent value",
         {2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {{7, 200}}, {}, {7}},
         {0x00070707, 0xFFC8C8C8}},
        {"grey 1 bit", {3, 1, PNG_COLOR_TYPE_GRAY, 1, false, {{0xA0}}, {}, {}}, {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}},
        {"palette with transparency",
         {3, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {{0, 1, 1}}, {255, 0, 0, 0, 0, 255}, {128}},
         {0x80FF0000, 0xFF0000FF, 0xFF0000FF}},
        {"palette 4 bit",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 4, false, {{0x10}}, {255, 0, 0, 0, 0, 255}, {}},
         {0xFF0000FF, 0xFFFF0000}},
        {"rgb 16 bit",
         {1, 1, PNG_COLOR_TYPE_RGB, 16, false, {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}}, {}, {}},
         {0xFF12569A}},
        {"rgba 16 bit",
         {1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, false, {{0x12, 0, 0x56, 0, 0x9A, 0, 0x40, 0xFF}}, {}, {}},
         {0x4012569A}},
    };
    for (const TPngCase& test : cases) {
        SCOPED_TRACE(test.mName);
        // The same file is rewritten for each case, so the decoder has to read it afresh every
        // time.
        const std::string name = Asset("case.png", EncodePng(test.mSource));
        TDecodedImage image;
        ASSERT_TRUE(LoadPngImage(name.c_str(), image));
        EXPECT_EQ(image.mWidth, test.mSource.mWidth);
        EXPECT_EQ(image.mHeight, test.mSource.mHeight);
        // Expected for each kind here, even for RGB and grey files that carry no transparency.
        // JPEG images answer false instead.
        EXPECT_TRUE(image.mHasAlpha);
        EXPECT_EQ(image.mPixels, test.mExpected);
    }
}

// A pattern whose every pixel differs, as RGBA rows.
TPngSource Pattern(int width, int height, bool interlaced)
{
    // The channels stay within a byte only for small sizes: x * 20 passes 255 at x = 13 and y * 30
    // at y = 9. The tests use at most 8 x 8.
    TPngSource source{width, height, PNG_COLOR_TYPE_RGB_ALPHA, 8, interlaced, {}, {}, {}};
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < width; ++x) {
            row.insert(row.end(),
                       {static_cast<uint8_t>(x * 20), static_cast<uint8_t>(y * 30), static_cast<uint8_t>(x + y),
                        static_cast<uint8_t>(255 - x * y)});
        }
        source.mRows.push_back(row);
    }
    return source;
}

uint32_t PatternPixel(int x, int y)
{
    // Has to match Pattern channel by channel, but does not cut the values to a byte, so larger
    // coordinates would spill into the neighbouring channel. Pixel (2, 1) is 0xFD281E03: alpha
    // 253, red 40, green 30, blue 3.
    return (static_cast<uint32_t>(255 - x * y) << 24) | (static_cast<uint32_t>(x * 20) << 16) |
        (static_cast<uint32_t>(y * 30) << 8) | static_cast<uint32_t>(x + y);
}

TEST_F(ImageCodecTest, InterlacedPngDecodesLikePlainOne)
{
    TDecodedImage image;
    ASSERT_TRUE(LoadPngImage(Asset("adam7.png", EncodePng(Pattern(7, 5, true))).c_str(), image));
    // Stops the test when the size is wrong, before the loops index 35 pixels.
    ASSERT_EQ(image.mPixels.size(), 35u);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(image.mPixels[static_cast<size_t>(y * 7 + x)], PatternPixel(x, y)) << x << "," << y;
    }
}

TEST_F(ImageCodecTest, PngInsidePackDecodes)
{
    // packed.png is not written as a file of its own, so a successful load must have come through
    // the pack index.
    mTree.Write("assets/images.cvp", BuildPack({{"packed.png", EncodePng(Pattern(3, 2, false))}}));
    ASSERT_TRUE(LoadPackIndex("::assets/images.cvp"));
    TDecodedImage image;
    ASSERT_TRUE(LoadPngImage("packed.png", image));
    // Index 5 is the last pixel of the 3 x 2 image: row 1 * 3 + column 2.
    EXPECT_EQ(image.mPixels[5], PatternPixel(2, 1));
}

TEST_F(ImageCodecTest, PngSaveRoundTripsAndHonoursPitch)
{
    // Two rows 16 bytes apart: the words between them are not part of the image.
    const std::vector<uint32_t> memory = {0x11223344, 0x55667788, 0xDEADBEEF, 0xDEADBEEF, 0x99AABBCC, 0x00FF00FF};
    const std::string name = Disk("saved.png");
    // The pitch is in bytes: 16 bytes are four words, so the second row starts at memory[4] and
    // the two words before it must not appear in the file.
    ASSERT_TRUE(SavePngImage(name.c_str(), memory.data(), 2, 2, 16));
    TDecodedImage image;
    ASSERT_TRUE(LoadPngImage(name.c_str(), image));
    // The last pixel has alpha 0 and still keeps its colour, so saving must not multiply colours
    // by alpha or clear transparent pixels.
    EXPECT_EQ(image.mPixels, (std::vector<uint32_t>{0x11223344, 0x55667788, 0x99AABBCC, 0x00FF00FF}));
}


TEST_F(ImageCodecTest, MalformedPngFailsWithLineNamingFile)
{
    const std::string good = EncodePng(Pattern(8, 8, false));
    std::string badCrc = good;
    // A PNG ends with a 12 byte IEND chunk, and the 4 bytes before that are the preceding chunk's
    // checksum. Byte 20 from the end is therefore chunk data, and changing it makes the stored
    // checksum wrong while the file's structure stays whole.
    badCrc[good.size() - 20] = static_cast<char>(badCrc[good.size() - 20] ^ 0x5A);
    const std::vector<TBadFile> cases = {
        {"empty.png", ""},
        {"signature.png", "not a png file at all"},
        {"truncated.png", good.substr(0, good.size() / 2)},
        {"badcrc.png", badCrc},
        {"zerowidth.png", PatchPngWidth(good, 0)},
        {"huge.png", PatchPngWidth(good, kMaxImageSide + 1)},
    };
    ExpectRefused(&LoadPngImage, "LoadPngImage", cases);
    TLogCapture log;
    TDecodedImage image;
    // A file that does not exist is reported in the same way as a damaged one: false and a line
    // with its name.
    EXPECT_FALSE(LoadPngImage("missing.png", image));
    EXPECT_TRUE(log.Contains("[LoadPngImage] missing.png"));
}

// Four flat 8 x 8 quadrants, which survive the lossy coding nearly unchanged.
std::vector<uint8_t> Quadrants()
{
    const uint8_t colours[4][3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {128, 128, 128}};
    std::vector<uint8_t> rgb;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Row half times two plus column half picks the colour: x = 3, y = 10 gives 1 * 2 + 0
            // = 2, the blue quadrant.
            const uint8_t* colour = colours[(y / 8) * 2 + x / 8];
            rgb.insert(rgb.end(), colour, colour + 3);
        }
    }
    return rgb;
}

void ExpectNear(const TDecodedImage& image, const std::vector<uint8_t>& rgb, int tolerance)
{
    // Three expected bytes for each pixel. Checking this first keeps the rgb indexes below in
    // range, and the ASSERTs in the loop stop at the first bad pixel instead of reporting
    // hundreds.
    ASSERT_EQ(image.mPixels.size() * 3, rgb.size());
    for (size_t i = 0; i < image.mPixels.size(); ++i) {
        const uint32_t pixel = image.mPixels[i];
        // Alpha gets no tolerance: an image decoded from JPEG has to be fully opaque.
        ASSERT_EQ(pixel >> 24, 0xFFu) << i;
        ASSERT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), rgb[i * 3], tolerance) << i;
        ASSERT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), rgb[i * 3 + 1], tolerance) << i;
        ASSERT_NEAR(static_cast<int>(pixel & 0xFF), rgb[i * 3 + 2], tolerance) << i;
    }
}

TEST_F(ImageCodecTest, JpegBaselineAndProgressiveDecode)
{
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        TDecodedImage image;
        ASSERT_TRUE(LoadJpegImage(Asset("photo.jpg", EncodeJpeg(16, 16, Quadrants(), progressive)).c_str(), image));
        EXPECT_EQ(image.mWidth, 16);
        EXPECT_EQ(image.mHeight, 16);
        EXPECT_FALSE(image.mHasAlpha);
        ExpectNear(image, Quadrants(), 3);
    }
}

TEST_F(ImageCodecTest, TruncatedJpegStillDecodesWithWarning)
{
    // Strongly varying bytes make the coded data long, so cutting off a third removes picture data
    // and leaves the headers whole.
    std::vector<uint8_t> rgb(64 * 64 * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<uint8_t>((i * 7919) % 251);
    const std::string whole = EncodeJpeg(64, 64, rgb, false);
    TLogCapture log;
    TDecodedImage image;
    // Missing picture data is only a warning: the decoder succeeds with an image of full size and
    // logs a line. A file cut within its headers is refused, as headeronly.jpg shows below.
    ASSERT_TRUE(LoadJpegImage(Asset("cut.jpg", whole.substr(0, whole.size() * 2 / 3)).c_str(), image));
    EXPECT_EQ(image.mPixels.size(), 64u * 64u);
    EXPECT_TRUE(log.Contains("[LoadJpegImage] cut.jpg"));
}

TEST_F(ImageCodecTest, MalformedJpegFailsWithLineNamingFile)
{
    const std::vector<TBadFile> cases = {
        {"empty.jpg", ""},
        {"garbage.jpg", "this is not a jpeg"},
        {"headeronly.jpg", EncodeJpeg(16, 16, Quadrants(), false).substr(0, 20)},
    };
    ExpectRefused(&LoadJpegImage, "LoadJpegImage", cases);
}

TEST_F(ImageCodecTest, JpegQualityFractionBecomesPercentage)
{
    // The fraction is multiplied by 100, cut to an integer and limited to 1..100. 0.9f is slightly
    // below 0.9, so the product is about 89.999998 and gives 89; worked out in float it would
    // round to 90 first. 0.01f falls below 1 in the same way and is raised to 1.
    const std::vector<std::pair<float, int32_t>> cases = {{0.0f, 1},   {0.01f, 1},  {0.5f, 50}, {0.9f, 89},
                                                          {1.0f, 100}, {1.5f, 100}, {-2.0f, 1}};
    for (const auto& [quality, percent] : cases)
        EXPECT_EQ(JpegQualityPercent(quality), percent) << quality;
}

TEST_F(ImageCodecTest, JpegSaveRoundTripsWithinTolerance)
{
    // One flat colour (chroma subsampling blurs edges), rows 72 bytes apart with foreign words
    // between them.
    const int32_t pitch = 72;
    // Each row takes 72 / 4 = 18 words, 16 of the image and 2 of white filler. A saver that
    // ignored the pitch would draw the filler into the picture and miss the tolerance.
    std::vector<uint32_t> pixels(16 * pitch / 4, 0x00FFFFFFu);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            pixels[static_cast<size_t>(y * pitch / 4 + x)] = 0x7FC81E5Au;
    }
    const std::string name = Disk("saved.jpg");
    ASSERT_TRUE(SaveJpegImage(name.c_str(), 16, 16, 1.0f, pixels.data(), pitch));
    TDecodedImage image;
    ASSERT_TRUE(LoadJpegImage(name.c_str(), image));
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 16 * 16; ++i)
        rgb.insert(rgb.end(), {0xC8, 0x1E, 0x5A});
    // The source's alpha of 0x7F is lost, since JPEG stores none: ExpectNear demands 0xFF in every
    // pixel read back.
    ExpectNear(image, rgb, 3);

    const std::string low = Disk("low.jpg");
    const std::string lowest = Disk("lowest.jpg");
    ASSERT_TRUE(SaveJpegImage(low.c_str(), 16, 16, 0.0f, pixels.data(), pitch));
    ASSERT_TRUE(SaveJpegImage(lowest.c_str(), 16, 16, 0.01f, pixels.data(), pitch));
    // Qualities 0 and 0.01 both end at one percent, so the files must match byte for byte. The
    // comparison with the full quality file shows that the setting has an effect at all.
    EXPECT_EQ(ReadLogical(low), ReadLogical(lowest));
    EXPECT_NE(ReadLogical(low), ReadLogical(name));
}

TEST_F(ImageCodecTest, JpegSaveErrorAnswersFalseWithLine)
{
    // Noise that codes to more than the stream buffers, so the full device refuses the write.
    std::vector<uint32_t> pixels(128 * 128);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint32_t>(i * 2654435761u);
    TLogCapture log;
    // /dev/full is a Linux device that opens normally and fails each write for lack of space, so
    // the error comes up during writing and not on opening.
    EXPECT_FALSE(SaveJpegImage("::/dev/full", 128, 128, 1.0f, pixels.data(), 128 * 4));
    EXPECT_TRUE(log.Contains("[SaveJpegImage] ::/dev/full"));
    // An image without pixels is refused with false.
    EXPECT_FALSE(SaveJpegImage("nothing.jpg", 0, 0, 1.0f, pixels.data(), 0));
}

struct TJ2kCase {
    const char* mName;
    // Holds one list of samples for each component, not interleaved pixels: the first RGB case has
    // its reds {255, 1} first.
    TJ2kSource mSource;
    std::vector<uint32_t> mExpected;
    bool mHasAlpha;
};

TEST_F(ImageCodecTest, Jpeg2000KindsDecodeExactly)
{
    // Samples are brought to 8 bits by shifting: 12 bit 0xABC loses its low four bits and gives
    // 0xAB, while 4 bit 0xF becomes 0xF0 and not 0xFF. Signed samples are raised by 128, so -128
    // gives 0 and 127 gives 255. A second component after grey, or a fourth after RGB, is alpha.
    const std::vector<TJ2kCase> cases = {
        {"j2k rgb", {2, 1, 8, false, false, {{255, 1}, {0, 2}, {16, 3}}}, {0xFFFF0010, 0xFF010203}, false},
        {"jp2 rgb", {2, 1, 8, false, true, {{255, 1}, {0, 2}, {16, 3}}}, {0xFFFF0010, 0xFF010203}, false},
        {"jp2 rgba", {2, 1, 8, false, true, {{255, 1}, {0, 2}, {16, 3}, {128, 0}}}, {0x80FF0010, 0x00010203}, true},
        {"j2k grey", {2, 1, 8, false, false, {{7, 200}}}, {0xFF070707, 0xFFC8C8C8}, false},
        {"jp2 grey alpha", {2, 1, 8, false, true, {{7, 200}, {64, 255}}}, {0x40070707, 0xFFC8C8C8}, true},
        {"j2k 12 bit grey", {2, 1, 12, false, false, {{0xABC, 0x010}}}, {0xFFABABAB, 0xFF010101}, false},
        {"j2k 4 bit grey", {2, 1, 4, false, false, {{0xF, 0x1}}}, {0xFFF0F0F0, 0xFF101010}, false},
        {"j2k signed grey", {2, 1, 8, true, false, {{-128, 127}}}, {0xFF000000, 0xFFFFFFFF}, false},
    };
    for (const TJ2kCase& test : cases) {
        SCOPED_TRACE(test.mName);
        const std::string bytes = EncodeJ2k(test.mSource);
        ASSERT_FALSE(bytes.empty());
        TDecodedImage image;
        // Bare codestreams and JP2 files are both stored under the .jp2 name, so the decoder has
        // to tell them apart by content and not by extension.
        ASSERT_TRUE(DecodeJpeg2000(Asset("case.jp2", bytes).c_str(), image));
        EXPECT_EQ(image.mWidth, test.mSource.mWidth);
        EXPECT_EQ(image.mHeight, test.mSource.mHeight);
        EXPECT_EQ(image.mPixels, test.mExpected);
        EXPECT_EQ(image.mHasAlpha, test.mHasAlpha);
    }
}

TEST_F(ImageCodecTest, MalformedJpeg2000FailsWithLineNamingFile)
{
    // One component of 64 equal samples for 8 x 8 pixels. Cut in half, it has to be refused,
    // unlike a JPEG that has lost part of its picture data.
    const std::string good = EncodeJ2k({8, 8, 8, false, true, {std::vector<int32_t>(64, 9)}});
    const std::vector<TBadFile> cases = {
        {"empty.jp2", ""},
        {"garbage.jp2", "definitely not jpeg 2000"},
        {"truncated.jp2", good.substr(0, good.size() / 2)},
    };
    ExpectRefused(&DecodeJpeg2000, "DecodeJpeg2000", cases);
}

// Small files whose headers promise huge images: each is refused from its header, before the
// decoder allocates for the pixels (a 16384 x 16384 image alone would take a gigabyte).
TEST_F(ImageCodecTest, OversizedImagesAreRefusedFromTheirHeader)
{
    using TDecoder = bool (*)(const TString&, TDecodedImage&);
    struct TCase {
        const char* mName;
        std::string mBytes;
        TDecoder mDecoder;
        const char* mDecoderName;
    };
    const std::string png = EncodePng(Pattern(8, 8, false));
    const std::string jpeg = EncodeJpeg(16, 16, Quadrants(), false);
    const std::string j2k = EncodeJ2k({8, 8, 8, false, false, {std::vector<int32_t>(64, 9)}});
    const std::string jp2 = EncodeJ2k({8, 8, 8, false, true, {std::vector<int32_t>(64, 9)}});
    // The "pixels" files keep both sides within 16384 but hold 4097 * 16384 pixels, just above
    // 4096 * 16384. side.jp2 has only 131,080 pixels, so its side of 16385 must be the reason.
    // tiles.j2k would split into 16,777,216 tiles of one pixel each.
    const std::vector<TCase> cases = {
        {"square.png", PatchPngSize(png, 16384, 16384), &LoadPngImage, "LoadPngImage"},
        {"pixels.png", PatchPngSize(png, 4097, 16384), &LoadPngImage, "LoadPngImage"},
        {"pixels.jpg", PatchJpegSize(jpeg, 16384, 4097), &LoadJpegImage, "LoadJpegImage"},
        {"square.j2k", PatchJ2kSize(j2k, 16384, 16384, 16384, 16384), &DecodeJpeg2000, "DecodeJpeg2000"},
        {"pixels.jp2", PatchJ2kSize(jp2, 16384, 4097, 16384, 4097), &DecodeJpeg2000, "DecodeJpeg2000"},
        {"side.jp2", PatchJ2kSize(jp2, 16385, 8, 16385, 8), &DecodeJpeg2000, "DecodeJpeg2000"},
        // Few pixels in very many tiles: the header read alone would allocate for each.
        {"tiles.j2k", PatchJ2kSize(j2k, 4096, 4096, 1, 1), &DecodeJpeg2000, "DecodeJpeg2000"},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.mName);
        // An empty file would be refused too, but for another reason, so a patch that failed has
        // to stop the test here.
        ASSERT_FALSE(test.mBytes.empty());
        TLogCapture log;
        TDecodedImage image;
        EXPECT_FALSE(test.mDecoder(Asset(test.mName, test.mBytes).c_str(), image));
        EXPECT_TRUE(image.mPixels.empty());
        // The wording matters: a general decoding error would also answer false and name the file,
        // while this text shows that the size check refused it.
        EXPECT_TRUE(log.Contains("[" + std::string(test.mDecoderName) + "] " + test.mName + ": the image size"));
        EXPECT_TRUE(log.Contains("is refused"));
    }
}

// The header alone tells the decoded size, for every kind the decoders read; what they refuse
// from the header or cannot read gives no size and a line naming the file.
TEST_F(ImageCodecTest, HeaderSizesAreTheDecodedSizes)
{
    using TSizeReader = bool (*)(const TString&, int32_t&, int32_t&);
    struct TCase {
        const char* mName;
        std::string mBytes;
        TSizeReader mReader;
        const char* mReaderName;
        // Also decides the expected answer: with 0 the reader has to return false and log the
        // file's name.
        int32_t mWidth; // 0: no size
        int32_t mHeight;
    };
    const std::string png = EncodePng(Pattern(8, 8, false));
    const std::string jpeg = EncodeJpeg(16, 16, Quadrants(), false);
    const std::vector<TCase> cases = {
        {"plain.png", EncodePng(Pattern(7, 5, false)), &ReadPngImageSize, "ReadPngImageSize", 7, 5},
        {"adam7.png", EncodePng(Pattern(7, 5, true)), &ReadPngImageSize, "ReadPngImageSize", 7, 5},
        {"grey16.png", EncodePng({3, 2, PNG_COLOR_TYPE_GRAY, 16, false, {{0, 1, 2, 3, 4, 5}, {6, 7, 8, 9, 10, 11}}, {}, {}}),
         &ReadPngImageSize, "ReadPngImageSize", 3, 2},
        {"baseline.jpg", jpeg, &ReadJpegImageSize, "ReadJpegImageSize", 16, 16},
        {"progressive.jpg", EncodeJpeg(16, 8, std::vector<uint8_t>(16 * 8 * 3, 50), true), &ReadJpegImageSize,
         "ReadJpegImageSize", 16, 8},
        {"signature.png", "not a png file at all", &ReadPngImageSize, "ReadPngImageSize", 0, 0},
        {"cut.png", png.substr(0, 20), &ReadPngImageSize, "ReadPngImageSize", 0, 0},
        {"huge.png", PatchPngSize(png, 16384, 16384), &ReadPngImageSize, "ReadPngImageSize", 0, 0},
        {"empty.jpg", "", &ReadJpegImageSize, "ReadJpegImageSize", 0, 0},
        {"huge.jpg", PatchJpegSize(jpeg, 16384, 4097), &ReadJpegImageSize, "ReadJpegImageSize", 0, 0},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.mName);
        TLogCapture log;
        // Starting at -1 makes sure that the sizes compared below were written by the reader.
        int32_t width = -1;
        int32_t height = -1;
        const std::string name = Asset(test.mName, test.mBytes);
        EXPECT_EQ(test.mReader(name.c_str(), width, height), test.mWidth != 0);
        if (test.mWidth == 0) {
            EXPECT_TRUE(log.Contains("[" + std::string(test.mReaderName) + "] " + test.mName));
            // These files have no size to compare and would not decode either.
            continue;
        }
        EXPECT_EQ(width, test.mWidth);
        EXPECT_EQ(height, test.mHeight);
        TDecodedImage image;
        // The reader's address tells which decoder belongs to the file, so both are run on the
        // same bytes and their sizes must agree.
        ASSERT_TRUE(test.mReader == &ReadPngImageSize ? LoadPngImage(name.c_str(), image)
                                                      : LoadJpegImage(name.c_str(), image));
        EXPECT_EQ(image.mWidth, width);
        EXPECT_EQ(image.mHeight, height);
    }
}

TEST_F(ImageCodecTest, MaskGivesAlphaFromItsRedByte)
{
    TDecodedImage image{{0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C}, 2, 2, false};
    // Only the red byte counts: 0x00800000 gives alpha 0x80 in spite of its own alpha of 0, and
    // 0xFF000000 gives 0. The colours of the image stay as they are.
    const TDecodedImage mask{{0x00800000, 0xFF000000, 0x00FF1234, 0x00100000}, 2, 2, true};
    EXPECT_TRUE(MergeAlphaMask(image, mask));
    EXPECT_EQ(image.mPixels, (std::vector<uint32_t>{0x80010203, 0x00040506, 0xFF070809, 0x100A0B0C}));
    EXPECT_TRUE(image.mHasAlpha);

    // A narrower mask: only the shared column changes.
    TDecodedImage wide{{0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C}, 2, 2, false};
    const TDecodedImage narrow{{0x00200000, 0x00300000}, 1, 2, true};
    // False reports the difference in size, yet the image has been changed where the two overlap.
    // Each is stepped by its own width: the mask's second word belongs to row 1 and reaches pixel
    // 2, not pixel 1.
    EXPECT_FALSE(MergeAlphaMask(wide, narrow));
    EXPECT_EQ(wide.mPixels, (std::vector<uint32_t>{0x20010203, 0xFF040506, 0x30070809, 0xFF0A0B0C}));
}

} // namespace
