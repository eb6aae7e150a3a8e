// Surface textures from names: resolution, options, masks, scaled files, loading on the loader
// thread, drawing, locking, saving, blank kinds and the device reset.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tfile.h"
#include "core/foundation/tsettings.h"
#include "core/render/tdx9view.h"
#include "core/render/timagecodecs.h"
#include "core/render/tsurfacetexture.h"
#include "core/render/ttexturedata.h"
#include "core/render/twindowtransform.h"
#include "platform/d3d9/d3d9_testhooks.h"
#include "tests/support/assetsupport.h"
#include "tests/support/filesupport.h"
#include "tests/support/imagesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Colours read back as 0xAARRGGBB, while FlatPng takes bytes in the order R, G, B, A, so a picture
// made from {255, 0, 0, 255} is expected as 0xFFFF0000.
constexpr uint32_t kSurfaceRed = 0xFFFF0000;
constexpr uint32_t kSurfaceGreen = 0xFF00FF00;

// An RGBA PNG of one colour (R, G, B, A bytes).
std::string FlatPng(int width, int height, std::vector<uint8_t> rgba)
{
    TPngSource source{width, height, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {}, {}, {}};
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t> row;
        // The same bytes are appended once per pixel, so rgba must hold exactly four entries for
        // the row to be width * 4 bytes long, as 8-bit RGBA needs.
        for (int x = 0; x < width; ++x)
            row.insert(row.end(), rgba.begin(), rgba.end());
        source.mRows.push_back(row);
    }
    return EncodePng(source);
}

// The names the calling thread opens for reading while watched.
class TThreadNames {
public:
    // Must be called on the thread whose reads are wanted. The thread id is stored before the hook
    // goes in, because OnRead compares against it and other threads may be reading files at that
    // moment.
    void Watch()
    {
        mThread = std::this_thread::get_id();
        SetFileReadWatch(&TThreadNames::OnRead, this);
    }
    // The hook comes out before the names are taken, so the list returned covers just the watched
    // stretch. The exchange leaves an empty list behind, which lets one object be used for several
    // watches in a row.
    std::vector<std::string> Stop()
    {
        SetFileReadWatch(nullptr, nullptr);
        std::lock_guard<std::mutex> guard(mLock);
        return std::exchange(mNames, {});
    }

private:
    // Static because the hook is a plain function pointer; the object comes back through the
    // context given to SetFileReadWatch. Read-ahead and reads on other threads are dropped, so the
    // loader's own work does not count.
    static void OnRead(const TString& name, bool readAhead, void* context)
    {
        auto& names = *static_cast<TThreadNames*>(context);
        std::lock_guard<std::mutex> guard(names.mLock);
        if (!readAhead && std::this_thread::get_id() == names.mThread)
            names.mNames.emplace_back(name.CStr());
    }

    // Guards mNames. mThread is read in OnRead without being changed there, since Watch sets it
    // before the hook is installed.
    std::mutex mLock;
    std::thread::id mThread;
    std::vector<std::string> mNames;
};

// Gives each test a renderer, a temporary folder as current folder and an asset manager of its
// own. Tests write picture files with Write, then ask for them by name, either through Loaded,
// which loads urgently, or through TTexture::Get, which leaves the load to the loader thread.
class SurfaceTextureThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetFileLayer();
        mManager.GetLoader();
    }
    void TearDown() override
    {
        // The oversized picture test turns this setting on; clearing it here, even after a failed
        // assertion, keeps it from changing how later tests load.
        SetConfigValue(SettingKeys::kAutoSlow, "");
        ResetFileLayer();
    }

    // Files go under assets/ in the temporary tree, while the tests ask for them without that
    // folder: "ui/button.png" is written to assets/ui/button.png.
    void Write(const std::string& name, const std::string& bytes) { mTree.Write("assets/" + name, bytes); }

    // Loads the texture urgently and answers it as a surface texture.
    static std::shared_ptr<TSurfaceTexture> Loaded(const std::string& name)
    {
        auto texture = std::dynamic_pointer_cast<TSurfaceTexture>(TSurfaceTexture::Create(name.c_str(), true));
        // Null stands both for a name that gives no texture and for one whose load did not
        // succeed. Tests that must tell these apart look at the log or use TTexture::Get.
        return texture != nullptr && texture->GetLoadState() == kAssetLoaded ? texture : nullptr;
    }

    // Copies the picture row by row without the padding, so the result has width * height entries
    // and pixel (x, y) sits at y * width + x. The pitch counts pixels, not bytes, as it is added
    // to a uint32_t pointer. A refused lock gives an empty vector, so check the size before
    // indexing where that can happen.
    static std::vector<uint32_t> Pixels(TTexture& texture)
    {
        uint32_t* pixels = nullptr;
        int32_t pitch = 0;
        std::vector<uint32_t> result;
        if (!texture.Lock(&pixels, &pitch, TTextureData::kLockReadOnly))
            return result;
        // The size is asked for after the lock, as locking a texture that is not loaded yet brings
        // its load about.
        for (int32_t y = 0; y < texture.GetHeight(); ++y)
            result.insert(result.end(), pixels + y * pitch, pixels + y * pitch + texture.GetWidth());
        texture.Unlock();
        return result;
    }

    // Draws one whole frame with the texture centred on (8, 8). The assertions here leave only
    // this helper when they fail, not the test that called it.
    void DrawFrame(const std::shared_ptr<TTexture>& texture)
    {
        TDx9View::Instance()->BeginFrame();
        ASSERT_TRUE(mHarness.Renderer().BeginDraw());
        ASSERT_TRUE(mHarness.Renderer().Begin2d());
        texture->DrawAt(8, 8, 1.0f, 1.0f, 0.0f, 0);
        mHarness.Renderer().End2d();
        mHarness.Renderer().EndDraw();
    }

    // The order of these members matters: mHere needs the root of mTree when it is built, and
    // destruction runs backwards, so the manager goes first while the folder and the renderer
    // still exist.
    TRenderHarness mHarness{16, 16, true};
    TTempTree mTree;
    TCurrentFolder mHere{mTree.Root()};
    TAssetManager mManager;
};

TEST_F(SurfaceTextureThreadTest, LoadedOnLoaderThreadDrawnAndBackAfterDeviceLoss)
{
    Write("ui/button.png", FlatPng(4, 4, {255, 0, 0, 255}));
    // Asked for in mixed case and without the extension. The lower-case request below must answer
    // the same object, not a second texture of the same file.
    std::shared_ptr<TTexture> texture = TTexture::Get("UI/Button");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(TTexture::Get("ui/button"), texture);
    // Waits for either outcome, so a failed load shows up in the next assertion at once instead of
    // running into the time limit.
    ASSERT_TRUE(WaitUntil([&] { return texture->GetLoadState() != kAssetNotLoaded; }));
    ASSERT_EQ(texture->GetLoadState(), kAssetLoaded);
    EXPECT_EQ(texture->GetWidth(), 4);

    // A render target lives in the default pool and must make way for the reset.
    std::shared_ptr<TTexture> target = TTexture::CreateBlank(4, 4, true, TTexture::kBlankRenderTarget);
    ASSERT_NE(target, nullptr);

    DrawFrame(texture);
    // The 4x4 picture centred on (8, 8) covers pixels 6 to 9 in both directions, so (7, 7) is
    // inside it and (3, 3) is still the black background.
    EXPECT_EQ(mHarness.Pixel(7, 7), kSurfaceRed);
    EXPECT_EQ(mHarness.Pixel(3, 3), 0xFF000000u);

    // Two frames follow the loss and the checks come after the second, so the test does not depend
    // on which of them brings the device back.
    WispD3D9ForceDeviceLost(mHarness.Recorder()->Inner(), 1);
    DrawFrame(texture);
    DrawFrame(texture);
    EXPECT_EQ(mHarness.Recorder()->Inner()->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(mHarness.Pixel(7, 7), kSurfaceRed);
    EXPECT_NE(target->GetTextureData(), nullptr);
}

// A PNG decodes straight into its texture: every row lands at the texture's pitch, the opaque
// mark follows the last pixel too, and a file that fails is logged once and draws nothing.
TEST_F(SurfaceTextureThreadTest, PngRowsLandInTheTextureWithItsOpaqueMark)
{
    TPngSource pattern{5, 3, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {}, {}, {}};
    for (int y = 0; y < 3; ++y) {
        std::vector<uint8_t> row;
        // Red tells the column and green the row, so a row or column in the wrong place cannot
        // pass. The largest values are 4 * 40 = 160 and 2 * 80 = 160, both within a byte.
        for (int x = 0; x < 5; ++x)
            row.insert(row.end(), {static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 80), 7, 255});
        pattern.mRows.push_back(row);
    }
    Write("pattern.png", EncodePng(pattern));
    // Row 2, byte 4 * 4 + 3 = 19 is the alpha of the fifth pixel. The change comes after
    // pattern.png was encoded, so the two files differ in this byte of the picture alone.
    pattern.mRows[2][4 * 4 + 3] = 0x7F; // the last pixel only is translucent
    Write("lastpixel.png", EncodePng(pattern));
    for (const auto& [name, opaque] : {std::pair{"pattern.png", true}, std::pair{"lastpixel.png", false}}) {
        SCOPED_TRACE(name);
        std::shared_ptr<TSurfaceTexture> texture = Loaded(name);
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(texture->GetWidth(), 5);
        ASSERT_EQ(texture->GetHeight(), 3);
        const std::vector<uint32_t> pixels = Pixels(*texture);
        // Alpha is masked off here and checked on its own below. The pixel at x = 4, y = 2 should
        // be 160 << 16 | 160 << 8 | 7, which is 0xA0A007.
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 0; x < 5; ++x)
                EXPECT_EQ(pixels[y * 5 + x] & 0x00FFFFFFu, (x * 40) << 16 | (y * 80) << 8 | 7) << x << "," << y;
        EXPECT_EQ(pixels.back() >> 24, opaque ? 0xFFu : 0x7Fu);
        // Having an alpha channel and being opaque are separate answers: both files report alpha,
        // but only the one whose every pixel is 255 carries the opaque mark.
        EXPECT_TRUE(texture->HasAlpha());
        EXPECT_EQ(texture->GetTextureData()->HasFlag(TTextureData::kOpaque), opaque);
    }

    // Cut inside its pixel data: the header is read and the texture made before the rows fail.
    TPngSource noisy{64, 64, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {}, {}, {}};
    uint32_t seed = 1;
    for (int y = 0; y < 64; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < 64 * 4; ++x) {
            // A fixed seed makes the same noise on each run. The top byte is taken because the low
            // bits of such a generator repeat after short periods; regular data would compress
            // well and leave little pixel data to cut.
            seed = seed * 1103515245u + 12345u;
            row.push_back(x % 4 == 3 ? 255 : static_cast<uint8_t>(seed >> 24));
        }
        noisy.mRows.push_back(row);
    }
    const std::string whole = EncodePng(noisy);
    Write("cut.png", whole.substr(0, whole.size() * 3 / 4));
    Write("notpng.png", "plain text, not a picture");
    for (const char* name : {"cut.png", "notpng.png"}) {
        SCOPED_TRACE(name);
        // Made anew for each file, so the count of one message below belongs to this file's load.
        TLogCapture log;
        const std::shared_ptr<TTexture> texture = TTexture::Get(name);
        ASSERT_NE(texture, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return texture->GetLoadState() != kAssetNotLoaded; }));
        EXPECT_EQ(texture->GetLoadState(), kAssetFailed);
        EXPECT_EQ(log.Matching("[LoadPngImage]").size(), 1u);
        // A texture may or may not exist after a failure. Where it does, rows decoded before the
        // cut must not stay visible, so each pixel has to be zero.
        if (texture->GetTextureData() != nullptr) {
            const std::vector<uint32_t> pixels = Pixels(*texture);
            EXPECT_EQ(pixels, std::vector<uint32_t>(pixels.size(), 0u));
        }
    }
}

TEST_F(SurfaceTextureThreadTest, NamesResolveByExtensionOrder)
{
    Write("a.png", FlatPng(1, 1, {1, 2, 3, 255}));
    Write("b.jpg", EncodeJpeg(8, 8, std::vector<uint8_t>(8 * 8 * 3, 128), false));
    Write("b.png", FlatPng(1, 1, {1, 2, 3, 255}));
    Write("c.png", FlatPng(1, 1, {1, 2, 3, 255}));
    Write("c.pvr", "compressed");
    // The cases cover a name without extension, options after the question mark being carried
    // over, .jpg winning over .png for b, and .pvr winning even when c.png is named outright. No
    // file at all gives an empty name.
    EXPECT_EQ(std::string(TSurfaceTexture::Resolve("a").CStr()), "a.png");
    EXPECT_EQ(std::string(TSurfaceTexture::Resolve("a.png?alpha").CStr()), "a.png?alpha");
    EXPECT_EQ(std::string(TSurfaceTexture::Resolve("b?slow").CStr()), "b.jpg?slow");
    EXPECT_EQ(std::string(TSurfaceTexture::Resolve("c.png").CStr()), "c.pvr");
    EXPECT_EQ(std::string(TSurfaceTexture::Resolve("missing").CStr()), "");

    TLogCapture log;
    EXPECT_EQ(TTexture::Get("missing"), nullptr);
    // c.png stands for c.pvr here, whose content is plain text, so the load does not succeed
    // although a readable c.png lies beside it.
    EXPECT_EQ(Loaded("c.png"), nullptr);
    EXPECT_TRUE(log.Contains("[TSurfaceTexture::Create] No image file for missing"));
}

TEST_F(SurfaceTextureThreadTest, JpegTakesAlphaFromMaskBesideIt)
{
    Write("photo.jpg", EncodeJpeg(8, 8, std::vector<uint8_t>(8 * 8 * 3, 200), false));
    // The mask has red only, so an alpha of 0x40 shows that red is the channel used; an average of
    // the three colours would give 0x15.
    Write("photo.mask.png", FlatPng(8, 8, {0x40, 0, 0, 255}));
    Write("narrow.jpg", EncodeJpeg(8, 8, std::vector<uint8_t>(8 * 8 * 3, 200), false));
    Write("narrow.mask.png", FlatPng(6, 8, {0x40, 0, 0, 255}));

    std::shared_ptr<TSurfaceTexture> photo = Loaded("photo.jpg");
    ASSERT_NE(photo, nullptr);
    EXPECT_TRUE(photo->HasAlpha());
    // Index 9 is column 1 of row 1 in a picture 8 pixels wide, so the mask is seen to reach past
    // the first row.
    EXPECT_EQ(Pixels(*photo)[9] >> 24, 0x40u);

    std::shared_ptr<TSurfaceTexture> noAlpha = Loaded("photo.jpg?noalpha");
    ASSERT_NE(noAlpha, nullptr);
    EXPECT_FALSE(noAlpha->HasAlpha());

    TLogCapture log;
    std::shared_ptr<TSurfaceTexture> narrow = Loaded("narrow.jpg");
    ASSERT_NE(narrow, nullptr);
    // A mask of another size is reported but does not fail the load. Columns 0 to 5 take their
    // alpha from the 6 pixel wide mask, and columns 6 and 7, which it does not reach, stay at
    // 0xFF.
    EXPECT_EQ(log.Matching("don't have identical dimensions").size(), 1u);
    const std::vector<uint32_t> pixels = Pixels(*narrow);
    EXPECT_EQ(pixels[5] >> 24, 0x40u);
    EXPECT_EQ(pixels[7] >> 24, 0xFFu);
}

TEST_F(SurfaceTextureThreadTest, MaskOptionAndMaskedTextures)
{
    Write("a.png", FlatPng(2, 2, {10, 20, 30, 255}));
    Write("b.png", FlatPng(2, 2, {0x80, 0, 0, 255}));
    // Options are separated by commas, and one with a value uses an equals sign; both must take
    // effect together.
    std::shared_ptr<TSurfaceTexture> option = Loaded("a.png?mask=b.png,slow");
    ASSERT_NE(option, nullptr);
    EXPECT_TRUE(option->IsSlowLoad());
    // The colour 10, 20, 30 is 0A, 14, 1E in hexadecimal and the alpha 0x80 is the red of b.png,
    // which gives 0x800A141E.
    EXPECT_EQ(Pixels(*option)[0], 0x800A141Eu);

    std::shared_ptr<TTexture> masked = TTexture::GetMasked("a.png", "b.png");
    ASSERT_NE(masked, nullptr);
    // GetMasked returns before anything is loaded; the lock inside Pixels on the next line then
    // loads the picture and its mask.
    EXPECT_EQ(masked->GetLoadState(), kAssetNotLoaded);
    EXPECT_EQ(Pixels(*masked)[3], 0x800A141Eu);
    EXPECT_EQ(TTexture::GetMasked("a.png", "missing.png"), nullptr);
}

TEST_F(SurfaceTextureThreadTest, ScaledFilesDrawTheirWholeSurfaceAtLogicalSize)
{
    Write("big~x2.png", FlatPng(8, 4, {1, 1, 1, 255}));
    Write("small~x05.png", FlatPng(8, 4, {1, 1, 1, 255}));
    struct TCase {
        const char* mName;
        int32_t mWidth;
        int32_t mHeight;
    };
    // The suffix gives the scale of the file against its logical size: 8x4 at x2 counts as 4x2,
    // and 8x4 at x05 counts as 16x8. The surface itself keeps the 8 pixels of the file.
    for (const TCase& test : {TCase{"big~x2.png", 4, 2}, TCase{"small~x05.png", 16, 8}}) {
        SCOPED_TRACE(test.mName);
        std::shared_ptr<TSurfaceTexture> texture = Loaded(test.mName);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetWidth(), test.mWidth);
        EXPECT_EQ(texture->GetHeight(), test.mHeight);
        int32_t surfaceWidth = 0;
        int32_t surfaceHeight = 0;
        texture->GetSurfaceSize(surfaceWidth, surfaceHeight);
        EXPECT_EQ(surfaceWidth, 8);
        float rect[4] = {};
        // False means that no part of the surface is singled out: the logical size differs from
        // the surface, yet the whole surface is drawn.
        EXPECT_FALSE(texture->GetSubRect(rect, nullptr));
    }
}

// A window sized by a picture still on its way reads the size from the file's header, as the load
// step will give it, while the loader is busy elsewhere; kinds whose size only the load tells wait
// for it.
TEST_F(SurfaceTextureThreadTest, TheSizeOfAPictureOnItsWayComesFromItsHeader)
{
    Write("wide.png", FlatPng(6, 3, {1, 2, 3, 255}));
    Write("photo.jpg", EncodeJpeg(10, 7, std::vector<uint8_t>(10 * 7 * 3, 90), false));
    Write("big~x2.png", FlatPng(8, 4, {1, 1, 1, 255}));
    Write("small~x05.png", FlatPng(8, 4, {1, 1, 1, 255}));
    Write("broken.png", "not a picture at all");
    Write("source.png", FlatPng(5, 5, {1, 1, 1, 255}));
    // The fake asset holds the loader thread at this gate. Once WaitArrived returns, textures
    // requested afterwards stay unloaded until Open, so a size answered in between cannot come
    // from their load. The gate is set before QueueLoad, as the loader may start at once.
    TGate gate;
    auto busy = TFakeAsset::Create("busy");
    busy->mGate = &gate;
    busy->QueueLoad(false);
    ASSERT_TRUE(gate.WaitArrived());

    struct TCase {
        const char* mName;
        int32_t mWidth;
        int32_t mHeight;
    };
    const TCase known[] = {{"wide.png", 6, 3}, {"photo.jpg", 10, 7}, {"big~x2.png", 4, 2}, {"small~x05.png", 16, 8}};
    std::vector<std::shared_ptr<TTexture>> waiting;
    for (const TCase& test : known) {
        SCOPED_TRACE(test.mName);
        std::shared_ptr<TTexture> texture = TTexture::Get(test.mName);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetWidth(), test.mWidth);
        EXPECT_EQ(texture->GetHeight(), test.mHeight);
        // Checked after the size was asked for: the answer must not have forced the load.
        EXPECT_EQ(texture->GetLoadState(), kAssetNotLoaded);
        // Keeping the texture alive lets the second loop ask the same object again and compare the
        // header's size with the loaded one.
        waiting.push_back(texture);
    }
    gate.Open();
    for (size_t i = 0; i < waiting.size(); ++i) {
        SCOPED_TRACE(known[i].mName);
        ASSERT_TRUE(WaitUntil([&] { return waiting[i]->GetLoadState() == kAssetLoaded; }));
        EXPECT_EQ(waiting[i]->GetWidth(), known[i].mWidth);
        EXPECT_EQ(waiting[i]->GetHeight(), known[i].mHeight);
    }

    // No size from a header that does not read, nor for a pixel source: the load answers.
    TLogCapture log;
    EXPECT_EQ(TTexture::Get("broken.png")->GetWidth(), 0);
    EXPECT_TRUE(log.Contains("broken.png: not a PNG file"));
    std::shared_ptr<TTexture> source = TTexture::Get("source.png?slow");
    EXPECT_EQ(source->GetWidth(), 5);
    // There is no wait before this check, because GetWidth on a slow texture returns only once the
    // load is done.
    EXPECT_EQ(source->GetLoadState(), kAssetLoaded);
}

// A texture made again for a picture the loader has loaded (a scene entered again) knows its size
// without reading the file on the thread that asks, under any name of the file; a picture changed
// since, or written just before its load, is read again.
TEST_F(SurfaceTextureThreadTest, APictureMadeAgainTakesTheSizeLearntFromItsUnchangedFile)
{
    // Moves the file's write time back by the given age after writing, since a file written just
    // before its load has its size read again, as the last case shows.
    const auto writeOld = [&](const std::string& name, const std::string& bytes, std::chrono::hours age) {
        Write(name, bytes);
        std::filesystem::last_write_time(mTree.Root() / "assets" / name,
                                         std::filesystem::file_time_type::clock::now() - age);
    };
    struct TCase {
        const char* mLabel;
        const char* mAgain;           // the name the texture is made again under
        int32_t mChangedWidth;        // the picture written after the load at another old time; 0: none
        bool mFresh;                  // written just before the load
        int32_t mWidth;
        // Whether the asking thread is expected to open the file to learn the size.
        bool mRead;
    };
    // The picture loaded first is 6x3 in each case. The changed one is 4 wide and gets a time two
    // hours back, older than the first one's single hour, so a test for a newer time alone would
    // miss the change.
    const TCase cases[] = {
        {"unchanged", "again0.png", 0, false, 6, false},
        {"unchanged, named without its extension", "again1", 0, false, 6, false},
        {"changed since", "again2.png", 4, false, 4, true},
        {"written just before", "again3.png", 0, true, 6, true},
    };
    TThreadNames reads;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mLabel);
        const std::string file = std::string(c.mAgain).ends_with(".png") ? c.mAgain : c.mAgain + std::string(".png");
        if (c.mFresh)
            Write(file, FlatPng(6, 3, {1, 2, 3, 255}));
        else
            writeOld(file, FlatPng(6, 3, {1, 2, 3, 255}), std::chrono::hours(1));
        // The texture is dropped as soon as this line ends, so the request below makes a new one.
        // The size learnt from the load therefore has to outlive the texture it came from.
        ASSERT_NE(Loaded(file), nullptr);
        if (c.mChangedWidth != 0)
            writeOld(file, FlatPng(c.mChangedWidth, 3, {1, 2, 3, 255}), std::chrono::hours(2));

        // Made again while the loader is busy elsewhere: only the header can tell.
        TGate gate;
        auto busy = TFakeAsset::Create("busy");
        busy->mGate = &gate;
        busy->QueueLoad(false);
        ASSERT_TRUE(gate.WaitArrived());
        // Watching starts once the loader is held and ends right after the width is known, so the
        // list holds what the request and the size question read on this thread.
        reads.Watch();
        std::shared_ptr<TTexture> again = TTexture::Get(c.mAgain);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetLoadState(), kAssetNotLoaded);
        EXPECT_EQ(again->GetWidth(), c.mWidth);
        // The changed and the fresh file must be opened exactly once, under the full file name,
        // and the unchanged ones not at all.
        EXPECT_EQ(reads.Stop(), c.mRead ? std::vector<std::string>{file} : std::vector<std::string>{});
        // The loader has to be let go before the wait, which could otherwise never see the texture
        // loaded.
        gate.Open();
        ASSERT_TRUE(WaitUntil([&] { return again->GetLoadState() == kAssetLoaded; }));
    }
}

TEST_F(SurfaceTextureThreadTest, OversizedImagesNeedSlowOrAutoSlow)
{
    // One pixel wider than the largest texture size and one pixel high, which goes over the limit
    // with as little data as possible.
    Write("wide.png", FlatPng(TTexture::GetMaxSize() + 1, 1, {1, 2, 3, 255}));
    TLogCapture log;
    EXPECT_EQ(Loaded("wide.png"), nullptr);
    EXPECT_TRUE(log.Contains("[TSurfaceTexture::LoadData] wide.png"));
    // A failed name is tried again on the next request.
    SetConfigValue(SettingKeys::kAutoSlow, "1");
    std::shared_ptr<TSurfaceTexture> slow = Loaded("wide.png");
    ASSERT_NE(slow, nullptr);
    // The name carries no slow option, so this comes from the setting alone.
    EXPECT_TRUE(slow->IsSlowLoad());
    // Wider than any device texture: its pixels stay in memory for those who read them.
    const std::vector<uint32_t> pixels = Pixels(*slow);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(TTexture::GetMaxSize() + 1));
    EXPECT_EQ(pixels.back(), 0xFF010203u);
}

TEST_F(SurfaceTextureThreadTest, LockSaveAndBlankKinds)
{
    std::shared_ptr<TTexture> dynamic = TTexture::CreateBlank(3, 2, true, TTexture::kBlankKeepDynamic);
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(Pixels(*dynamic), std::vector<uint32_t>(6, 0));
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    ASSERT_TRUE(dynamic->Lock(&pixels, &pitch, TTextureData::kLockWriteOnly));
    // A second lock is refused while the first is held. It is given the same two variables, and
    // the loop below goes on writing through them, so a refusal must leave the values from the
    // first lock alone.
    EXPECT_FALSE(dynamic->Lock(&pixels, &pitch, TTextureData::kLockWriteOnly));
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            pixels[y * pitch + x] = kSurfaceGreen;
    dynamic->Unlock();

    const std::string png = "::" + mTree.Path("shot.png");
    ASSERT_TRUE(dynamic->Save(png.c_str(), 1.0f));
    TDecodedImage image;
    ASSERT_TRUE(LoadPngImage(png.c_str(), image));
    EXPECT_EQ(image.mPixels, std::vector<uint32_t>(6, kSurfaceGreen));
    const std::string jpg = "::" + mTree.Path("shot.jpg");
    ASSERT_TRUE(dynamic->Save(jpg.c_str(), 0.5f));
    ASSERT_TRUE(LoadJpegImage(jpg.c_str(), image));
    // JPEG loses detail, so the pixels are not compared as they are for the PNG.
    EXPECT_EQ(image.mWidth, 3);

    TLogCapture log;
    EXPECT_FALSE(dynamic->Save("shot.bmp", 1.0f));
    EXPECT_TRUE(log.Contains("TSurfaceTexture::Save only supports .jpg and .png files"));

    std::shared_ptr<TTexture> target = TTexture::CreateBlank(2, 2, true, TTexture::kBlankRenderTarget);
    ASSERT_NE(target, nullptr);
    // A render target refuses a lock for writing, yet Pixels on the next line reads it through a
    // read-only lock.
    EXPECT_FALSE(target->Lock(&pixels, &pitch, TTextureData::kLockWriteOnly));
    EXPECT_EQ(Pixels(*target), std::vector<uint32_t>(4, 0));
    // Clearing works for both kinds: a fill for the render target, a lock for the other.
    for (const std::shared_ptr<TTexture>& texture : {target, dynamic}) {
        const std::vector<uint32_t> colour(static_cast<size_t>(texture->GetWidth() * texture->GetHeight()), kSurfaceGreen);
        // The pixels are filled with green first; both textures could otherwise be blank already
        // and Clear would prove nothing.
        ASSERT_TRUE(texture->GetTextureData()->SetPixels(texture->GetWidth(), texture->GetHeight(), colour.data()));
        EXPECT_EQ(Pixels(*texture), colour);
        texture->Clear();
        EXPECT_EQ(Pixels(*texture), std::vector<uint32_t>(colour.size(), 0));
    }

    // Unnamed textures are cached under their address, at the full pointer width.
    auto* surface = dynamic_cast<TSurfaceTexture*>(target.get());
    ASSERT_NE(surface, nullptr);
    const std::string name = surface->MakeName().CStr();
    char expected[64];
    // The address is widened to unsigned long long to match the %llx format whatever the pointer
    // size, so no upper digits are lost.
    std::snprintf(expected, sizeof expected, "%llx:tex:r",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(surface)));
    EXPECT_EQ(name, expected);
    EXPECT_EQ(TTexture::Find(name.c_str()), target);
}

// A lock on the main thread while the loader thread decodes that very picture into its texture
// waits for the picture rather than refusing: a button reading its click mask then lost it.
TEST_F(SurfaceTextureThreadTest, ALockDuringTheLoadersDecodeWaitsForThePicture)
{
    // Noise does not compress: its decode lasts long enough for the lock to come in the middle.
    constexpr int kSize = 512;
    std::vector<uint32_t> noise(static_cast<size_t>(kSize) * kSize);
    uint32_t seed = 1;
    for (uint32_t& pixel : noise) {
        // Alpha is forced to 0xFF and the upper 24 bits of the seed become the colour, which makes
        // an opaque picture of noise that is the same on every run.
        seed = seed * 1664525u + 1013904223u;
        pixel = 0xFF000000u | (seed >> 8);
    }
    const std::string png = EncodeArgbPng(kSize, kSize, noise);
    // The loader's head start before the lock, from none to past a whole decode.
    for (int headStart : {0, 1, 2, 3, 4, 6, 8, 12, 16}) {
        const std::string name = "noise" + std::to_string(headStart);
        Write(name + ".png", png);
        std::shared_ptr<TTexture> texture = TTexture::Get(name.c_str());
        ASSERT_NE(texture, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(headStart));
        const std::vector<uint32_t> pixels = Pixels(*texture);
        EXPECT_EQ(texture->GetLoadState(), kAssetLoaded) << headStart << " ms";
        // Compared inside EXPECT_TRUE so that a failure does not print 512 * 512 = 262144 values.
        // The pixel count in the message tells a refused lock, with 0 pixels, from a picture only
        // partly decoded.
        EXPECT_TRUE(pixels == noise) << headStart << " ms: " << pixels.size() << " pixels read";
    }
}

TEST_F(SurfaceTextureThreadTest, CopyToClipsToBothTextures)
{
    Write("src.png", FlatPng(4, 4, {255, 0, 0, 255}));
    std::shared_ptr<TSurfaceTexture> source = Loaded("src.png");
    ASSERT_NE(source, nullptr);
    std::shared_ptr<TTexture> destination = TTexture::CreateBlank(3, 3, true, TTexture::kBlankPlain);
    ASSERT_NE(destination, nullptr);
    // At x = -2 the source columns 2 and 3 land on columns 0 and 1, and column 2 of the
    // destination stays blank. At y = 1 the source rows 0 and 1 land on rows 1 and 2, and the
    // others fall below the edge.
    source->CopyTo(-2, 1, nullptr, destination);
    const std::vector<uint32_t> expected = {0, 0, 0, kSurfaceRed, kSurfaceRed, 0, kSurfaceRed, kSurfaceRed, 0};
    EXPECT_EQ(Pixels(*destination), expected);
}

// One transform and the quad expected for it. The source rectangle is given as left, top, right,
// bottom; the corners start at the picture's own top left and go round by the top right, and the
// two coordinates belong to its top left and bottom right.
struct TQuadCase {
    const char* mName;
    int32_t mFlags;
    TRect mSource;
    std::vector<TVec2> mCorners;
    TVec2 mUv0;
    TVec2 mUv1;
};

TEST(TextureQuadTest, CornersAndTextureCoordinates)
{
    TRenderHarness harness{8, 8};
    // The quad depends on the size alone, so the pixels are left empty.
    auto texture100 = std::make_shared<TTestTexture>(100, 50, std::vector<uint32_t>());
    auto texture64 = std::make_shared<TTestTexture>(64, 64, std::vector<uint32_t>());
    // Without an origin the quad is centred, so 100x50 spans -50 to 50 and -25 to 25. Rotation
    // maps (x, y) to (-y, x): the 20x40 source starts at (-10, -20), which becomes (20, -10).
    // Flipping about the pivot negates x, giving 0 to -100; in place it is moved back by the
    // width, so the quad runs from 100 to 0. The flips swap the corners and leave the texture
    // coordinates as they are.
    const std::vector<std::pair<std::shared_ptr<TTestTexture>, TQuadCase>> cases = {
        {texture100, {"plain", 0, {}, {{-50, -25}, {50, -25}, {50, 25}, {-50, 25}}, {0, 0}, {1, 1}}},
        {texture64,
         {"rotated source",
          TWindowTransform::kUseSourceRect | TWindowTransform::kRotated,
          {10, 20, 30, 60},
          {{20, -10}, {20, 10}, {-20, 10}, {-20, -10}},
          {10.0f / 64, 20.0f / 64},
          {30.0f / 64, 60.0f / 64}}},
        {texture100,
         {"flip about pivot",
          TWindowTransform::kFlipHorizontal | TWindowTransform::kUseOrigin,
          {},
          {{0, 0}, {-100, 0}, {-100, 50}, {0, 50}},
          {0, 0},
          {1, 1}}},
        {texture100,
         {"flip in place",
          TWindowTransform::kFlipHorizontal | TWindowTransform::kUseOrigin | TWindowTransform::kFlipInPlace,
          {},
          {{100, 0}, {0, 0}, {0, 50}, {100, 50}},
          {0, 0},
          {1, 1}}},
    };
    for (const auto& [texture, test] : cases) {
        SCOPED_TRACE(test.mName);
        TWindowTransform transform;
        transform.mFlags = test.mFlags;
        transform.mSourceRect = test.mSource;
        TVec2 corners[4];
        TVec2 uv[2];
        texture->GetQuad(transform, corners, uv);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(corners[i].x, test.mCorners[static_cast<size_t>(i)].x) << i;
            EXPECT_FLOAT_EQ(corners[i].y, test.mCorners[static_cast<size_t>(i)].y) << i;
        }
        EXPECT_FLOAT_EQ(uv[0].x, test.mUv0.x);
        EXPECT_FLOAT_EQ(uv[0].y, test.mUv0.y);
        EXPECT_FLOAT_EQ(uv[1].x, test.mUv1.x);
        EXPECT_FLOAT_EQ(uv[1].y, test.mUv1.y);
    }
}

} // namespace
