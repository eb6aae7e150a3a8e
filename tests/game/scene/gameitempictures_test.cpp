// Scene item pictures: how an item takes and sizes its image, image names and paths, the return
// to the initial picture, and its drawing on the software device (transforms, map scrolling,
// HUD blend, swap cross-fade, the morph of frame animations), and its save record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/gui/tfontregistry.h"
#include "core/gui/twindowmanager.h"
#include "core/render/tanimatedsprite.h"
#include "core/render/tanimatedtexture.h"
#include "core/render/ttexture.h"
#include "game/app/gamemain.h"
#include "game/base/gamemath.h"
#include "game/base/tbuffer.h"
#include "game/core/tgame.h"
#include "game/scene/shareditemimage.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tfxsprite.h"
#include "tests/support/fontsupport.h"
#include "tests/support/gamedrawsupport.h"
#include "tests/support/imagesupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;
using WispTest::NearColour;

namespace {

// Pixels are 32-bit words with alpha in the top byte, then red, green and blue, the layout Rgb()
// builds. kBlack is also what the drawing tests expect wherever no item covers a pixel.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// 0xFFrrggbb from channel values.
uint32_t Rgb(int r, int g, int b)
{
    // Each channel has to be within 0 to 255, since nothing is masked: 256 in blue would set the
    // lowest bit of green. For example Rgb(0, 191, 63) gives 0xFF00BF3F.
    return 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

// Gives each test a game window and a small set of pictures with known colours. A test makes items
// through a script with Make(), draws a frame, and compares single pixels or reads the item back.
// Record() turns an item into bytes, so that two saved states can be compared with ==.
class GameItemPicturesTest : public WispTest::TGameDrawTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the lines after it already use the window manager
        // and write assets.
        WispTest::TGameDrawTest::SetUp();
        // Make() names GameItem in a script, so the type has to be registered before the first
        // call.
        WispTest::RegisterProgramWindowTypes(*mManager, {"GameItem"});
        // 40 x 20: the left half red, the right half blue.
        std::vector<uint32_t> halves(40 * 20);
        // Pixels are stored row by row, y * 40 + x. The colour changes at x = 20, so a flip, turn
        // or scroll of the picture shows up in a single probe on either side.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                halves[y * 40 + x] = x < 20 ? kRed : kBlue;
        WriteImage("images/halves.png", 40, 20, halves);
        // red40 and blue40 have the same size as halves, so one can cover the other pixel for
        // pixel in the swap tests.
        WriteImage("images/red40.png", 40, 20, std::vector<uint32_t>(40 * 20, kRed));
        WriteImage("images/blue40.png", 40, 20, std::vector<uint32_t>(40 * 20, kBlue));
        WriteImage("images/hud.png", 16, 16, std::vector<uint32_t>(16 * 16, kGreen));
        WriteImage("images/common/red.png", 4, 4, std::vector<uint32_t>(16, kRed));
        // Four 20 x 20 frames: red, green, blue, white.
        std::vector<uint32_t> sheet(80 * 20);
        const uint32_t colours[4] = {kRed, kGreen, kBlue, kWhite};
        // x / 20 picks the frame the column belongs to: x = 45 gives 2, blue.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 80; ++x)
                sheet[y * 80 + x] = colours[x / 20];
        WriteImage("anims/sheet.png", 80, 20, sheet);
        // Cuts the sheet into four frames without a timeline. The morph tests need no more than
        // the frames, as the item's own clock chooses among them; LoadWheel() adds a timeline for
        // the tests that play one.
        WriteAsset("anims/bucket.xml",
                   "<sequence name=\"bucket\">\n"
                   "  <img w=\"80\" h=\"20\" name=\"sheet.png\"/>\n"
                   "  <framelist>\n"
                   "    <frame name=\"f1\" x=\"0\" y=\"0\" w=\"20\" h=\"20\"/>\n"
                   "    <frame name=\"f2\" x=\"20\" y=\"0\" w=\"20\" h=\"20\"/>\n"
                   "    <frame name=\"f3\" x=\"40\" y=\"0\" w=\"20\" h=\"20\"/>\n"
                   "    <frame name=\"f4\" x=\"60\" y=\"0\" w=\"20\" h=\"20\"/>\n"
                   "  </framelist>\n"
                   "</sequence>\n");
        // What the loader thread would do, here on the main thread.
        mBucket = TAnimatedTexture::Get("anims/bucket", false);
        ASSERT_NE(mBucket, nullptr);
        // Both the sheet and the XML are on disk by now, which Process() needs. The load state is
        // set by hand after it has succeeded.
        ASSERT_TRUE(mBucket->Process());
        mBucket->SetLoadState(kAssetLoaded);
        mGame = MakeGame();
        ASSERT_NE(mGame, nullptr);
        // A fixed seed gives each test the same run of random numbers, whatever ran before it.
        SeedGameRand(1);
    }
    void TearDown() override
    {
        // The fixture's own texture reference goes first, then the base fixture, and the game
        // singletons last.
        mBucket.reset();
        WispTest::TGameDrawTest::TearDown();
        ShutdownGameSingletons();
    }

    // An item made from the GameItem fields under the game window.
    TGameItem* Make(const std::string& fields)
    {
        // The count before the script tells whether an item was added at all. This function
        // returns a value, so it cannot use ASSERT; it records the failure and returns null, which
        // callers should check before using the item.
        const size_t before = mGame->GetChildren().size();
        mManager->RunScriptWithParent(mGame, ("MakeDialog { GameItem { " + fields + " } }").c_str());
        EXPECT_EQ(mGame->GetChildren().size(), before + 1) << fields;
        if (mGame->GetChildren().size() == before)
            return nullptr;
        // A new child stands at the front of the list, so the front is the item just made. Tests
        // that compare the order of siblings rely on this too.
        TGameItem* item = AsGameItem(mGame->GetChildren().front());
        // Loads the picture right away, so a test can read size and texture without drawing a
        // frame first.
        if (item != nullptr)
            item->LoadImage();
        return item;
    }
    // The four frames of the sheet with a timeline "main" of 100 ms key frames, loaded.
    std::shared_ptr<TAnimatedTexture> LoadWheel()
    {
        // Key frames number the frames from 1, while GetFrame() counts from 0: key frame 1 shows
        // frame 0. With a frame time of 100 ms the four key frames make a timeline of 400 ms.
        WriteAsset("anims/wheel.xml",
                   "<sequence name=\"wheel\">\n"
                   "  <img w=\"80\" h=\"20\" name=\"sheet.png\"/>\n"
                   "  <framelist>\n"
                   "    <frame x=\"0\" y=\"0\" w=\"20\" h=\"20\"/><frame x=\"20\" y=\"0\" w=\"20\" h=\"20\"/>\n"
                   "    <frame x=\"40\" y=\"0\" w=\"20\" h=\"20\"/><frame x=\"60\" y=\"0\" w=\"20\" h=\"20\"/>\n"
                   "  </framelist>\n"
                   "  <timeline name=\"main\" frametime=\"100\"><keyframe frame=\"1\"/><keyframe frame=\"2\"/>"
                   "<keyframe frame=\"3\"/><keyframe frame=\"4\"/></timeline>\n"
                   "</sequence>\n");
        std::shared_ptr<TAnimatedTexture> wheel = TAnimatedTexture::Get("anims/wheel", false);
        // Null stands for both an animation that was not found and one that did not process;
        // callers assert on it before making items that name it.
        if (wheel == nullptr || !wheel->Process())
            return nullptr;
        wheel->SetLoadState(kAssetLoaded);
        return wheel;
    }
    // Takes the item out of the tree at once.
    void Remove(TGameItem* item)
    {
        // Destruction takes two steps: the window is handed over for destroying, then the pending
        // ones are destroyed. The item pointer must not be used afterwards.
        mManager->SafeDestroyWindow(item);
        mManager->DestroyPendingWindows();
    }
    // The item's record after the window base's.
    static std::vector<uint8_t> Record(TGameItem* item)
    {
        TBuffer buffer;
        item->Serialize(buffer);
        // The bytes are copied out because the buffer ends with this function.
        return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetSize());
    }

    // Not owned here: the window manager destroys the window. A test that destroys it has to set
    // this again from MakeGame(), since Make() uses it as the parent.
    TGame* mGame = nullptr;
    // Held for the whole test, so the processed animation stays alive while items come and go.
    std::shared_ptr<TAnimatedTexture> mBucket;
};

// The expected size follows from the 40 x 20 picture: a scale of 0.5 gives 20 x 10, while a width
// and height in the fields win over the picture. An item with no image at all is one pixel large
// and has no texture, unlike one whose path fails to load.
TEST_F(GameItemPicturesTest, LoadImageSizesTheItemFromItsPicture)
{
    struct Case {
        std::string fields;
        int32_t width;
        int32_t height;
        bool texture;
        bool noPixelMap;
    };
    const Case cases[] = {
        {"name = 'plain', image = 'images/halves.png', x = 10, y = 10", 40, 20, true, false},
        {"name = 'scaled', image = 'images/halves.png', scale = 0.5, x = 10, y = 10", 20, 10, true, false},
        {"name = 'sized', image = 'images/halves.png', x = 10, y = 10, w = 60, h = 50", 60, 50, true, false},
        // A path of no loadable picture shows the red stand-in at one pixel, without pixel tests.
        {"name = 'missing', image = 'images/none', x = 10, y = 10", 1, 1, true, true},
        {"name = 'empty', x = 10, y = 10", 1, 1, false, false},
    };
    for (const Case& c : cases) {
        TGameItem* item = Make(c.fields);
        ASSERT_NE(item, nullptr) << c.fields;
        EXPECT_EQ(item->GetWidth(), c.width) << c.fields;
        EXPECT_EQ(item->GetHeight(), c.height) << c.fields;
        EXPECT_EQ(item->GetImageTexture() != nullptr, c.texture) << c.fields;
        EXPECT_EQ(item->HasState(itNoPixelMap), c.noPixelMap) << c.fields;
    }
    EXPECT_EQ(Make("name = 'missing2', image = 'images/none', x = 1, y = 1")->GetImageTexture()->GetName(),
              TString("images/common/red.png"));
    // "screenshot" shows the game's last picture of the screen, which remembers the item.
    std::shared_ptr<TTexture> shot = TTexture::Get("images/hud.png");
    mGame->SetScreenshotTexture(shot);
    TGameItem* photo = Make("name = 'photo', image = 'screenshot', x = 1, y = 1");
    EXPECT_EQ(photo->GetImageTexture(), shot);
    // The 16 x 16 picture at (1, 1) ends at 17, as right and bottom lie one past the last pixel.
    EXPECT_EQ(photo->GetRect(), TRect(1, 1, 17, 17));
    EXPECT_EQ(mGame->GetScreenshotItemName(), TString("photo"));
    // A HUD factor of 1 means nothing without a HUD picture.
    EXPECT_EQ(Make("name = 'nohud', image = 'images/halves.png', HudImageFactor = 1")->GetHudImageFactor(), 0.0f);
    EXPECT_EQ(Make("name = 'hud', image = 'images/halves.png', hudimage = 'images/hud.png', HudImageFactor = 1")
                  ->GetHudImageFactor(),
              1.0f);
}

// The log serves as the counter: asking for a picture that is not there leaves lines naming its
// path, so a count that stays the same over further frames means no new request.
TEST_F(GameItemPicturesTest, AMissingPictureIsAskedForOnceUntilItsPathChanges)
{
    // Without an inventory nothing settles an item's inventory size: every frame's drawing
    // would load its pictures again.
    ASSERT_EQ(TGameInventory::GetInstance(), nullptr);
    // Has to exist before the items, because Make() already loads their pictures.
    const WispTest::TLogCapture log;
    TGameItem* ghost = Make("name = 'ghost', image = 'images/none', x = 10, y = 10");
    // Covers an item with a size of its own, and the next one a good main picture whose HUD and
    // swap pictures cannot be found. Each of the four paths is followed separately.
    Make("name = 'sized', image = 'images/gone', x = 60, y = 10, w = 20, h = 20");
    Make("name = 'badges', image = 'images/red40.png', hudimage = 'images/nohud', swapimage = 'images/noswap', "
         "x = 100, y = 10");
    ASSERT_NE(ghost, nullptr);
    const std::vector<std::string> paths = {"images/none", "images/gone", "images/nohud", "images/noswap"};
    DrawFrame();
    std::vector<size_t> lines;
    for (const std::string& path : paths) {
        // The baseline is taken after the first drawn frame, so requests made by the drawing
        // itself are included. It must be above zero, or the comparison below would hold even if
        // nothing were ever logged.
        lines.push_back(log.Matching(path).size());
        EXPECT_GT(lines.back(), 0u) << path << " is reported";
    }
    for (int i = 0; i < 5; ++i)
        DrawFrame();
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(log.Matching(paths[i]).size(), lines[i]) << paths[i] << " is not asked for again";
    EXPECT_EQ(ghost->GetImageTexture()->GetName(), TString("images/common/red.png")) << "the stand-in stays";

    // A new path is asked for, and once only when it is missing too.
    ASSERT_EQ(Eval("SetItemImageFullPath('ghost', 'images/lost')"), "");
    DrawFrame();
    // Changing the path allows one new round of requests; the count after the first frame is again
    // the baseline for the next three.
    const size_t lost = log.Matching("images/lost").size();
    EXPECT_GT(lost, 0u);
    for (int i = 0; i < 3; ++i)
        DrawFrame();
    EXPECT_EQ(log.Matching("images/lost").size(), lost);
    ASSERT_EQ(Eval("SetItemImageFullPath('ghost', 'images/blue40.png')"), "");
    DrawFrame();
    ASSERT_NE(ghost->GetImageTexture(), nullptr);
    EXPECT_EQ(ghost->GetImageTexture()->GetName(), TString("images/blue40.png"));
}

// GetImageName() gives the bare name without folder and extension; MakeImagePath() puts another
// name in its place and keeps both. From images/chapter/well.png the name is well, and bucket
// becomes images/chapter/bucket.png. Either kind of slash ends the folder part.
TEST_F(GameItemPicturesTest, ImageNamesAndPathsKeepFolderAndExtension)
{
    struct Case {
        const char* image;
        const char* name;
        const char* made;
    };
    const Case cases[] = {
        {"images/chapter/well.png", "well", "images/chapter/bucket.png"},
        {"images/chapter/well", "well", "images/chapter/bucket"},
        {"well.png", "well", "bucket.png"},
        {"well", "well", "bucket"},
        {"images\\old\\well.jpg", "well", "images\\old\\bucket.jpg"},
        // A dot in a folder is no extension.
        {"images/v1.2/well", "well", "images/v1.2/bucket"},
        {"", "", "bucket"},
    };
    for (const Case& c : cases) {
        // The item made here is just a carrier; its image is set again below.
        TGameItem* item = Make(std::string("name = 'n', image = '") + c.image + "'");
        ASSERT_NE(item, nullptr);
        // Backslashes arrive through a Lua string as written.
        item->SetImageName(c.image);
        EXPECT_EQ(item->GetImageName(), TString(c.name)) << c.image;
        EXPECT_EQ(item->MakeImagePath("bucket"), TString(c.made)) << c.image;
    }
}

// RestoreImage() brings back the picture, angle, colour, state, position and place among the
// siblings, but not the size: that stays as the last SetImage() left it.
TEST_F(GameItemPicturesTest, SetImageResizesAndRestoreImageGoesBackToTheInitialPicture)
{
    TGameItem* item = Make("name = 'lamp', image = 'images/halves.png', x = 30, y = 40, scale = 2, angle = 10");
    ASSERT_NE(item, nullptr);
    TGameItem* other = Make("name = 'other', image = 'images/red40.png', x = 0, y = 0");
    ASSERT_NE(other, nullptr);
    // 40 x 20 at scale 2 is 80 x 40, so the item reaches from (30, 40) to (110, 80). The 16 x 16
    // picture set next gives 32 x 32 and ends at (62, 72).
    EXPECT_EQ(item->GetRect(), TRect(30, 40, 110, 80));
    item->SetImage("images/hud.png");
    EXPECT_EQ(item->GetRect(), TRect(30, 40, 62, 72)) << "scale x the new picture";
    // From here on each property RestoreImage() should bring back is moved away from its first
    // value, so that none of the checks below can pass by standing still.
    item->SetAngle(1.0f);
    item->SetState(itHidden | itDisabled, 1);
    item->SetColor(TColor(0.5f, 0.5f, 0.5f, 0.25f));
    item->SetPosition(300, 300);
    // `other` was made later and so stands in front of the item. Restoring has to lift the item
    // from the back of the list to just before `other`, a place it did not have earlier in the
    // test.
    item->SetNeighbour(other);
    // The neighbour is the item's previous sibling: the item goes back right in front of it.
    item->SetDepth(TWindow::kDepthBack);

    item->RestoreImage();
    EXPECT_EQ(item->GetImagePath(), TString("images/halves.png"));
    EXPECT_EQ(item->GetImageTexture()->GetName(), TString("images/halves.png"));
    // The angle field is in degrees, GetAngle() in radians: 10 degrees are about 0.1745.
    EXPECT_FLOAT_EQ(item->GetAngle(), 10.0f * 3.1415927f / 180.0f);
    EXPECT_EQ(item->GetState(), 0u);
    EXPECT_EQ(item->GetColor().a, 1.0f);
    // The base size is the one SetImage gave.
    EXPECT_EQ(item->GetRect(), TRect(30, 40, 62, 72));
    EXPECT_TRUE((item->GetFlags() & TWindow::kFlagVisible) != 0);
    const auto& children = mGame->GetChildren();
    auto it = children.begin();
    while (it != children.end() && *it != item)
        ++it;
    // Both iterators are checked before they are dereferenced, as the item could be gone from the
    // list or be its last entry.
    ASSERT_NE(it, children.end());
    ASSERT_NE(std::next(it), children.end());
    EXPECT_EQ(*std::next(it), other);
}

// One slot holds the name and texture of the last image loaded for an item. Items with the same
// path share the texture object, which is why pointers are compared here and not names.
TEST_F(GameItemPicturesTest, ItemsShareTheLastImageUntilANewGameWindow)
{
    TGameItem* first = Make("name = 'a', image = 'images/red40.png'");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetSharedItemImageName(), TString("images/red40.png"));
    const std::shared_ptr<TTexture> red = GetSharedItemImageTexture();
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(first->GetImageTexture(), red);
    TGameItem* second = Make("name = 'b', image = 'images/red40.png'");
    EXPECT_EQ(second->GetImageTexture(), red);
    // A name that loads nothing leaves the slot alone.
    Make("name = 'c', image = 'images/none'");
    EXPECT_EQ(GetSharedItemImageName(), TString("images/red40.png"));
    // Loading another picture replaces the slot, so the name moves on to blue40.
    Make("name = 'd', image = 'images/blue40.png'");
    EXPECT_EQ(GetSharedItemImageName(), TString("images/blue40.png"));

    // A new game window forgets the name; the game window going lets go of the texture.
    TGameItem* third = Make("name = 'e', image = 'images/red40.png'");
    EXPECT_EQ(third->GetImageTexture(), red);
    // Destroying the game window empties both halves of the slot. The direct request below fills
    // it again while no game window exists.
    mManager->SafeDestroyWindow(mGame);
    mManager->DestroyPendingWindows();
    EXPECT_EQ(GetSharedItemImageTexture(), nullptr);
    EXPECT_EQ(GetSharedItemImageName(), TString());
    EXPECT_EQ(GetSharedItemImage("images/red40.png"), red);
    mGame = MakeGame();
    ASSERT_NE(mGame, nullptr);
    // Making a game window clears the name but keeps the texture, so the two are not in step here.
    // A texture in the slot says nothing about its name being set.
    EXPECT_EQ(GetSharedItemImageName(), TString());
    EXPECT_NE(GetSharedItemImageTexture(), nullptr);
}

// Without a clip field an item is clipped until it is turned, skewed or drawn at another scale, as
// its pixels then leave its rectangle. A clip field decides by itself: true keeps the clip even at
// an angle.
TEST_F(GameItemPicturesTest, ClippingFollowsTheClipModeAndTheTransform)
{
    struct Case {
        const char* fields;
        bool clip;
    };
    const Case cases[] = {
        {"", true},
        {"angle = 5", false},
        {"skewX = 5", false},
        {"clip = true, angle = 5", true},
        {"clip = false", false},
    };
    for (const Case& c : cases) {
        // With empty fields the table ends in a comma, which Lua accepts.
        TGameItem* item = Make(std::string("name = 'c', x = 0, y = 0, w = 4, h = 4, ") + c.fields);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->ShouldClip(), c.clip) << c.fields;
    }
    TGameItem* zoomed = Make("name = 'z', x = 0, y = 0, w = 4, h = 4");
    zoomed->SetDrawScale(2.0f);
    EXPECT_FALSE(zoomed->ShouldClip());
}

// Each case draws one item alone and probes a few pixels. Probes expecting black matter as much as
// the coloured ones, since they show where the picture must not reach.
TEST_F(GameItemPicturesTest, TransformsMoveThePixels)
{
    struct Probe {
        int x;
        int y;
        uint32_t colour;
    };
    struct Case {
        std::string fields;
        // Passed to SetDrawScale(), which has no field in the table. At 2 the picture grows about
        // its centre to x 80 to 160, so 85 is red, 155 blue and 75 still background.
        float zoom;
        // For the quarter turn, the 40 x 20 picture about (120, 110) covers x 110 to 130 and y 90
        // to 130. That makes (120, 93) red, and (105, 110) black although it lies in the item's
        // rectangle. With zoomX = 2 the picture would begin at x = 80, but the clip at 100 leaves
        // (95, 110) black.
        std::vector<Probe> probes;
    };
    // The picture covers (100, 100) to (140, 120), its centre (120, 110).
    const std::vector<Case> cases = {
        {"", 1.0f, {{105, 110, kRed}, {135, 110, kBlue}, {95, 110, kBlack}}},
        {"hFlip = true", 1.0f, {{105, 110, kBlue}, {135, 110, kRed}}},
        {"vFlip = true", 1.0f, {{105, 102, kRed}, {135, 118, kBlue}}},
        // A quarter turn puts the left half on top, beyond the item's own rectangle.
        {"angle = 90", 1.0f, {{120, 93, kRed}, {120, 127, kBlue}, {105, 110, kBlack}}},
        {"", 2.0f, {{85, 110, kRed}, {155, 110, kBlue}, {75, 110, kBlack}}},
        // 45 degrees of skew shift the top row left and the bottom row right by 10 pixels.
        {"skewX = 45", 1.0f, {{93, 101, kRed}, {93, 118, kBlack}, {147, 118, kBlue}}},
        // Axis zooms do not lift the clip to the item's rectangle.
        {"zoomX = 2", 1.0f, {{101, 110, kRed}, {139, 110, kBlue}, {95, 110, kBlack}}},
    };
    for (const Case& c : cases) {
        TGameItem* item = Make("name = 'shape', image = 'images/halves.png', x = 100, y = 100, " + c.fields);
        ASSERT_NE(item, nullptr) << c.fields;
        item->SetDrawScale(c.zoom);
        const std::vector<uint32_t> frame = DrawFrame();
        // The tolerance of 8 for each probe leaves room for filtering and rounding.
        for (const Probe& p : c.probes)
            EXPECT_TRUE(NearColour(At(frame, p.x, p.y), p.colour, 8)) << c.fields << " at " << p.x << ", " << p.y;
        // The item has to go before the next case, or it would still be drawn under the following
        // probes.
        Remove(item);
        Frame();
    }
}

TEST_F(GameItemPicturesTest, AMapOffsetScrollsThePictureWithWrapping)
{
    TGameItem* item = Make("name = 'sky', image = 'images/halves.png', x = 100, y = 100");
    ASSERT_NE(item, nullptr);
    // The offset is a fraction of the texture. Pixel 105 lies about 0.14 into the picture, and
    // 0.14 + 0.5 = 0.64 falls in the blue half; pixel 135 comes to 1.39, which wraps to 0.39, red.
    item->SetMapOffset(0.5f, 0.0f);
    std::vector<uint32_t> frame = DrawFrame();
    EXPECT_TRUE(NearColour(At(frame, 105, 110), kBlue, 8));
    EXPECT_TRUE(NearColour(At(frame, 135, 110), kRed, 8));
    // Past the texture's end the wrap shows its start again.
    item->SetMapOffset(1.25f, 0.0f);
    // With 1.25, pixel 102 reads at 0.31, red, pixel 120 at 0.76, blue, and pixel 138 at 0.21
    // after the wrap, red again.
    frame = DrawFrame();
    EXPECT_TRUE(NearColour(At(frame, 102, 110), kRed, 8));
    EXPECT_TRUE(NearColour(At(frame, 120, 110), kBlue, 8));
    EXPECT_TRUE(NearColour(At(frame, 138, 110), kRed, 8));
}

TEST_F(GameItemPicturesTest, HudImageAndSwapImageBlendOverThePicture)
{
    TGameItem* hud = Make("name = 'hudded', image = 'images/red40.png', hudimage = 'images/hud.png', HudImageFactor = "
                          "0.5, x = 100, y = 100");
    ASSERT_NE(hud, nullptr);
    std::vector<uint32_t> frame = DrawFrame();
    // The picture at half alpha, the HUD picture centred at half alpha over it.
    EXPECT_TRUE(NearColour(At(frame, 102, 110), Rgb(127, 0, 0), 3));
    // The 16 x 16 HUD picture covers x 112 to 128, so 102 shows the item's picture alone. At the
    // centre half of the remaining red is covered again, 127 / 2 = 63, and green adds 127.
    EXPECT_TRUE(NearColour(At(frame, 120, 110), Rgb(63, 127, 0), 3));
    Remove(hud);
    Frame();

    TGameItem* swap = Make("name = 'swapped', image = 'images/red40.png', swapimage = 'images/blue40.png', swaped = "
                           "true, x = 100, y = 100");
    ASSERT_NE(swap, nullptr);
    frame = DrawFrame();
    // An item made already swapped shows the swap picture alone, with no fade.
    EXPECT_TRUE(NearColour(At(frame, 120, 110), kBlue, 3));
    swap->BeginSwapImage(1.0f);
    swap->StepAnimations(0.25f);
    // The blend is read back rather than worked out, so the test does not depend on the fade's
    // curve. The two asserts make sure it is well between the pictures; near 0 or 1 the blended
    // colour would prove little.
    const float s = swap->GetSwapBlend();
    ASSERT_GT(s, 0.05f);
    ASSERT_LT(s, 0.95f);
    frame = DrawFrame();
    // The picture is drawn at 1 - s over black, then the swap picture at s over it, so red is
    // weakened twice. With s = 0.25 that is 143 red and 63 blue.
    const int red = static_cast<int>(255.0f * (1.0f - s) * (1.0f - s));
    const int blue = static_cast<int>(255.0f * s);
    EXPECT_TRUE(NearColour(At(frame, 120, 110), Rgb(red, 0, blue), 4)) << s;
}

TEST_F(GameItemPicturesTest, HiddenAndTransparentItemsDrawNothing)
{
    for (const char* fields : {"state = 4", "alpha = 0"}) {
        TGameItem* item = Make(std::string("name = 'h', image = 'images/red40.png', x = 100, y = 100, ") + fields);
        ASSERT_NE(item, nullptr);
        // The probe is the centre of the item, where red40 would show red. It is compared exactly,
        // so even a faint trace of the picture fails.
        EXPECT_EQ(At(DrawFrame(), 120, 110), kBlack) << fields;
        Remove(item);
        Frame();
    }
}

// Yellow pixels of the frame inside the rectangle.
int YellowPixels(const std::vector<uint32_t>& frame, const TRect& rect)
{
    // Counts exact matches, so a pixel blended with the background does not count. Right and
    // bottom are excluded, rows are 1024 pixels apart, and the rectangle has to lie within the
    // frame as nothing checks it.
    int count = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            count += frame[static_cast<size_t>(y) * 1024 + x] == 0xFFFFFF00u;
    return count;
}

// The text is shown for a usable item with a maximum above 1 that is neither available nor merged.
// Each case checks the item's own answer as well as the pixels, so the two cannot drift apart.
TEST_F(GameItemPicturesTest, TheCountTextDrawsForAUsableCountableItemStillToCollect)
{
    // A bitmap font whose glyphs are solid white, tinted by the style's colour.
    WriteAsset("fonts/count~20.fnt", WispTest::FixedFontText(20, 10, WispTest::AsciiCodePoints()));
    WriteImage("fonts/page.png", 64, 64, std::vector<uint32_t>(64 * 64, kWhite));
    // The font files have to be written before the folder is scanned, and the registry has to live
    // until the last frame is drawn.
    TFontRegistry fonts;
    fonts.ScanFontFolder();
    WispTest::RegisterProgramWindowTypes(*mManager, {"GameInventory"});

    TGameItem* item = Make("name = 'coins', x = 200, y = 200, maxcount = 3, count = 1");
    ASSERT_NE(item, nullptr);
    item->SetState(itUsable, 1);
    const TRect textArea(200, 200, 260, 230);
    // The style and offset belong to the inventory: without one there is no text.
    ASSERT_EQ(TGameInventory::GetInstance(), nullptr);
    EXPECT_EQ(YellowPixels(DrawFrame(), TRect(0, 0, 1024, 768)), 0);

    // The font's colour {1, 1, 0, 1} is the opaque yellow that YellowPixels() counts.
    Eval("MakeDialog { GameInventory { name = 'bar', x = 100, y = 600, w = 700, h = 100, "
                        "CountTextOffset = {x = 10, y = 5}, CountTextFont = {'fonts/count', 20, {1, 1, 0, 1}} } }");
    ASSERT_NE(TGameInventory::GetInstance(), nullptr);
    struct Case {
        const char* fields;
        uint32_t state;
        bool shown;
    };
    const Case cases[] = {
        {"maxcount = 3", itUsable, true},
        {"maxcount = 3", itUsable | itAvailable, false},
        {"maxcount = 3", itUsable | itMerged, false},
        {"maxcount = 3", 0, false},
        {"maxcount = 1", itUsable, false},
    };
    // The item from the check without an inventory would otherwise draw in the same place as those
    // of the cases.
    Remove(item);
    for (const Case& c : cases) {
        item = Make(std::string("name = 'coins', x = 200, y = 200, count = 1, ") + c.fields);
        ASSERT_NE(item, nullptr);
        item->SetState(0, 1);
        if (c.state != 0)
            item->SetState(c.state, 1);
        EXPECT_EQ(item->ShouldDrawCountText(), c.shown) << c.fields << " state " << c.state;
        const std::vector<uint32_t> frame = DrawFrame();
        // Three glyphs of "1/3" from the item's top left plus the offset, nothing before it.
        EXPECT_EQ(YellowPixels(frame, textArea) > 100, c.shown) << c.fields << " state " << c.state;
        // With the offset (10, 5) the text starts at (210, 205), so the corner before it stays
        // empty. Nothing yellow from x = 240 on leaves 30 pixels for the three characters.
        EXPECT_EQ(YellowPixels(frame, TRect(200, 200, 210, 205)), 0) << c.fields << " state " << c.state;
        EXPECT_EQ(YellowPixels(frame, TRect(240, 200, 300, 240)), 0) << c.fields << " state " << c.state;
        Remove(item);
    }
}

// 125 ms at 100 ms a frame is 1.25 frames: frame 1 going over to frame 2 with a weight of 0.25.
// Modes 0 and 2 give a true mix, green 255 x 0.75 = 191 and blue 63. Mode 1 lays both frames over
// black by their alpha, so green is weakened twice: 255 x 0.75 x 0.75 = 143.
TEST_F(GameItemPicturesTest, MorphModesBlendTwoFramesWithTheirWeights)
{
    // At 0.125 s with a phase of 0 and 100 ms a frame: frames 1 (green) and 2 (blue), weight 0.25.
    struct Case {
        int mode;
        uint32_t colour;
    };
    const Case cases[] = {
        {0, Rgb(0, 191, 63)},
        {1, Rgb(0, 143, 63)},
        {2, Rgb(0, 191, 63)},
    };
    for (const Case& c : cases) {
        TGameItem* item = Make("name = 'bucket', animation = 'anims/bucket', morphTime = 100, morphPhase = 0, "
                               "x = 100, y = 100, morphMode = " +
                               std::to_string(c.mode));
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->GetSprite(), nullptr);
        // The size comes from one 20 x 20 frame, not from the 80 x 20 sheet.
        EXPECT_EQ(item->GetRect(), TRect(100, 100, 120, 120));
        EXPECT_TRUE(item->HasState(itNoPixelMap));
        // The clock counts in seconds, while morphTime and morphPhase are in milliseconds.
        item->SetMorphClock(0.125f);
        // Starting values no valid answer has, so the checks fail if GetMorphFrames() returns true
        // without writing its results.
        int32_t first = -1;
        int32_t second = -1;
        float weight = -1.0f;
        ASSERT_TRUE(item->GetMorphFrames(first, second, weight));
        EXPECT_EQ(first, 1);
        EXPECT_EQ(second, 2);
        EXPECT_FLOAT_EQ(weight, 0.25f);
        // Mode 2 is rendered by the item's tick, here one of no time.
        mGame->SetFrameDelta(0.0f);
        // The frame delta of zero keeps the clock at 0.125, so the weights checked above still
        // hold for what is drawn.
        item->Animate();
        const std::vector<uint32_t> frame = DrawFrame();
        EXPECT_TRUE(NearColour(At(frame, 110, 110), c.colour, 4)) << "mode " << c.mode;
        // Just right of the item, whose rectangle ends at x = 120: neither frame may spill over.
        EXPECT_EQ(At(frame, 125, 110), kBlack) << "mode " << c.mode;
        Remove(item);
        Frame();
    }
}

// The clock is cut to whole milliseconds and the phase is added. Looped, the cycle is 400 ms:
// 0.4505 s gives 450, which wraps to 50, half way from frame 0 to 1. Not looped, any later time is
// held at 299, so frames 2 and 3 stay at a weight of 0.99.
TEST_F(GameItemPicturesTest, MorphFramesStopBeforeTheLastIntervalUnlessLooped)
{
    struct Case {
        const char* fields;
        float clock;
        bool morphs;
        int32_t first;
        int32_t second;
        float weight;
    };
    const Case cases[] = {
        // Four frames of 100 ms: the last interval would start at 300, the stop is at 299.
        {"looped = false", 10.0f, true, 2, 3, 0.99f},
        {"looped = false", 0.2995f, true, 2, 3, 0.99f},
        {"looped = true", 0.4505f, true, 0, 1, 0.5f},
        {"looped = true, morphPhase = 50", 0.05f, true, 1, 2, 0.0f},
        // No division by a morph time below 1.
        {"morphTime = 0", 1.0f, false, 0, 0, 0.0f},
        {"morphTime = -5", 1.0f, false, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        // The case's fields come last, so its morphTime or morphPhase replaces the one given
        // earlier in the same table.
        TGameItem* item =
            Make(std::string("name = 'b', animation = 'anims/bucket', morphTime = 100, morphPhase = 0, ") + c.fields);
        ASSERT_NE(item, nullptr);
        item->SetMorphClock(c.clock);
        int32_t first = 0;
        int32_t second = 0;
        float weight = 0.0f;
        ASSERT_EQ(item->GetMorphFrames(first, second, weight), c.morphs) << c.fields;
        // Without a morph the frames and weight carry no meaning, so they are not compared.
        if (!c.morphs)
            continue;
        EXPECT_EQ(first, c.first) << c.fields;
        EXPECT_EQ(second, c.second) << c.fields;
        EXPECT_NEAR(weight, c.weight, 1e-5f) << c.fields;
    }
}

// An animation that cannot be found is logged, and the item falls back to its image: it is 40 wide
// like red40 and keeps its pixel tests.
TEST_F(GameItemPicturesTest, AnUnknownAnimationLeavesTheItemWithoutASprite)
{
    WispTest::TLogCapture log;
    TGameItem* item = Make("name = 'ghost', animation = 'anims/none', image = 'images/red40.png'");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetSprite(), nullptr);
    EXPECT_FALSE(item->HasState(itNoPixelMap));
    EXPECT_EQ(item->GetWidth(), 40);
    EXPECT_TRUE(log.Contains("[TGameItem::SetAnimation]"));
}

// Each case changes an item, saves it, removes it and loads the record into a new item made from
// the same fields. The new item has to pass the case's own check and then write exactly the same
// bytes.
TEST_F(GameItemPicturesTest, RecordsRoundTripIntoAFreshItem)
{
    const std::string base =
        "name = 'r', image = 'images/red40.png', swapimage = 'images/blue40.png', x = 10, y = 10, ";
    struct Case {
        std::string name;
        std::string fields;
        // Plain function pointers, which the lambdas in the table can become because they capture
        // nothing.
        void (*change)(TGameItem*);
        void (*check)(TGameItem*);
    };
    const std::vector<Case> cases = {
        {"changed", "maxcount = 4",
         [](TGameItem* item) {
             item->SetState(itUsable | itAvailable, 1);
             item->SetCount(3);
             item->SetUseCount(2);
             item->SetOrigin(4.0f, -2.0f);
             item->SetAngle(0.5f);
             item->SetFlipH(true);
             item->SetImageName("images/blue40.png");
             item->SetColor(TColor(1.0f, 0.5f, 0.25f, 0.75f));
         },
         [](TGameItem* item) {
             EXPECT_EQ(item->GetState(), static_cast<uint32_t>(itUsable | itAvailable));
             EXPECT_EQ(item->GetCount(), 3);
             EXPECT_EQ(item->GetMaxCount(), 4);
             EXPECT_EQ(item->GetUseCount(), 2);
             EXPECT_EQ(item->GetOrigin().x, 4.0f);
             EXPECT_EQ(item->GetAngle(), 0.5f);
             EXPECT_EQ(item->GetImagePath(), TString("images/blue40.png"));
             // The path alone would not do: the texture has to be loaded again to match it.
             EXPECT_EQ(item->GetImageTexture()->GetName(), TString("images/blue40.png"));
             EXPECT_EQ(item->GetColor().g, 0.5f);
         }},
        {"unchanged", "", [](TGameItem*) {},
         [](TGameItem* item) { EXPECT_EQ(item->GetImagePath(), TString("images/red40.png")); }},
        {"swapped", "swaped = true", [](TGameItem*) {}, [](TGameItem* item) { EXPECT_EQ(item->GetSwapBlend(), 1.0f); }},
        {"animated", "animation = 'anims/bucket', morphTime = 100, looped = false",
         [](TGameItem* item) { item->SetMorphClock(0.35f); },
         [](TGameItem* item) {
             ASSERT_NE(item->GetSprite(), nullptr);
             // The frames would stop at 299 ms, but the clock itself is saved as it is, 0.35 s,
             // and not cut to the stop.
             EXPECT_EQ(item->GetMorphClock(), 0.35f);
         }},
        {"stopped", "animation = 'anims/bucket', start = false", [](TGameItem*) {},
         [](TGameItem* item) {
             ASSERT_NE(item->GetSprite(), nullptr);
             EXPECT_FALSE(item->GetSprite()->IsAnimating(0));
         }},
        {"playing", "animation = 'anims/bucket'", [](TGameItem*) {},
         [](TGameItem* item) {
             ASSERT_NE(item->GetSprite(), nullptr);
             EXPECT_TRUE(item->GetSprite()->IsAnimating(0));
         }},
    };
    for (const Case& c : cases) {
        TGameItem* saved = Make(base + c.fields);
        ASSERT_NE(saved, nullptr) << c.name;
        c.change(saved);
        const std::vector<uint8_t> bytes = Record(saved);
        Remove(saved);
        Frame();
        // The same fields are needed, because a record does not repeat an unchanged image path;
        // the new item has to supply it.
        TGameItem* restored = Make(base + c.fields);
        ASSERT_NE(restored, nullptr) << c.name;
        TBuffer buffer;
        buffer.Assign(bytes.data(), static_cast<int32_t>(bytes.size()));
        ASSERT_TRUE(restored->Deserialize(buffer)) << c.name;
        // A byte left over would mean that reading and writing disagree about the layout.
        EXPECT_EQ(buffer.GetBytesLeft(), 0) << c.name;
        // Puts the case's name into failures raised inside the check function, which does not know
        // it.
        SCOPED_TRACE(c.name);
        c.check(restored);
        // Catches what the case's check does not look at: a saved value lost on loading would
        // change the second record.
        EXPECT_EQ(Record(restored), bytes) << c.name << ": written again the same";
        Remove(restored);
        Frame();
    }
}

TEST_F(GameItemPicturesTest, ARecordWrittenMidTimelineRestoresItsKeyFrame)
{
    const std::shared_ptr<TAnimatedTexture> wheel = LoadWheel();
    ASSERT_NE(wheel, nullptr);

    const std::string fields = "name = 'w', animation = 'anims/wheel', x = 10, y = 10";
    TGameItem* saved = Make(fields);
    ASSERT_NE(saved, nullptr);
    ASSERT_NE(saved->GetSprite(), nullptr);
    const std::shared_ptr<T2dAnimationInstance> running = saved->GetSprite()->GetAnimationInstance();
    ASSERT_NE(running, nullptr);
    // The first update comes before the clock moves, so the 130 ms after it are counted from the
    // timeline's start. They go past the first 100 ms key frame and stop part of the way into the
    // next.
    running->Update();
    mClock.Advance(130);
    running->Update();
    const int32_t keyFrame = running->GetKeyFrameIndex();
    const int32_t keyFrameTime = running->GetKeyFrameTime();
    const int32_t frame = saved->GetSprite()->GetFrame();
    // At key frame 0 a new item would match without restoring anything, so the timeline must have
    // moved on.
    ASSERT_GT(keyFrame, 0);
    const std::vector<uint8_t> bytes = Record(saved);

    // Made while the saved item is still alive, so both can run on by the same clock and be
    // compared at the end.
    TGameItem* restored = Make(fields);
    ASSERT_NE(restored, nullptr);
    TBuffer buffer;
    buffer.Assign(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_TRUE(restored->Deserialize(buffer));
    const std::shared_ptr<T2dAnimationInstance> back = restored->GetSprite()->GetAnimationInstance();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetKeyFrameIndex(), keyFrame);
    EXPECT_EQ(back->GetKeyFrameTime(), keyFrameTime);
    EXPECT_EQ(restored->GetSprite()->GetFrame(), frame);
    EXPECT_EQ(Record(restored), bytes);
    // Both go on in step from there.
    mClock.Advance(100);
    running->Update();
    back->Update();
    EXPECT_EQ(back->GetKeyFrameIndex(), running->GetKeyFrameIndex());
    EXPECT_EQ(restored->GetSprite()->GetFrame(), saved->GetSprite()->GetFrame());
}

// Follows one item made without an animation while script calls attach frames, stop them, pick one
// and start the timeline again. The item is read back from C++ after each call.
TEST_F(GameItemPicturesTest, TheGameFunctionsPlayAScenesItemsFrames)
{
    const std::shared_ptr<TAnimatedTexture> wheel = LoadWheel();
    ASSERT_NE(wheel, nullptr);
    TGameItem* item = Make("name = 'wheel', image = 'images/red40.png', x = 10, y = 10");
    ASSERT_NE(item, nullptr);
    // A frame time of 0 plays the timeline; another cross-fades the frames by the clock.
    EXPECT_EQ(Eval("SetItemAnimation('wheel', 'anims/wheel', 100, false)"), "");
    ASSERT_NE(item->GetSprite(), nullptr);
    // With a frame time of 100 the item's morph clock chooses the frames, so the sprite's own
    // timeline stands still.
    EXPECT_FALSE(item->GetSprite()->IsAnimating(0));
    item->SetMorphClock(10.0f);
    int32_t first = 0;
    int32_t second = 0;
    float weight = 0.0f;
    ASSERT_TRUE(item->GetMorphFrames(first, second, weight));
    EXPECT_EQ(second, 3) << "not looped: the morph stops before the last interval";
    EXPECT_EQ(Eval("SetItemAnimation('wheel', 'anims/wheel', 0, true)"), "");
    ASSERT_NE(item->GetSprite(), nullptr);
    EXPECT_EQ(item->GetSprite()->GetAnimatedTexture(), wheel);
    EXPECT_TRUE(item->GetSprite()->IsAnimating(0));
    EXPECT_EQ(Eval("StopItemAnimation('wheel')"), "");
    EXPECT_FALSE(item->GetSprite()->IsAnimating(0));
    EXPECT_EQ(Eval("SetItemCurrentFrame('wheel', 2)"), "");
    // The script counts frames from 0 like GetFrame().
    EXPECT_EQ(item->GetSprite()->GetFrame(), 2);
    EXPECT_EQ(Eval("StartItemAnimationName('wheel', 'main')"), "");
    EXPECT_TRUE(item->GetSprite()->IsAnimating(0));
    // Starting by name goes back from frame 2 to the beginning: the first key frame of main is
    // written as frame 1, which is index 0.
    EXPECT_EQ(item->GetSprite()->GetFrame(), 0);
    // Only a spline item answers its frame.
    EXPECT_EQ(Eval("return GetItemCurrentFrame('wheel'), GetItemCurrentFrame('nobody')"), "-1 -1");
}

TEST_F(GameItemPicturesTest, AnUnchangedImageSavesAnEmptyPath)
{
    TGameItem* item = Make("name = 'u', image = 'images/red40.png'");
    ASSERT_NE(item, nullptr);
    const std::vector<uint8_t> plain = Record(item);
    item->SetImageName("images/blue40.png");
    const std::vector<uint8_t> changed = Record(item);
    // Both records hold the string's length, so they differ by its characters alone, 17 for this
    // path. An unchanged image therefore costs no more than the length.
    EXPECT_EQ(changed.size(), plain.size() + std::string("images/blue40.png").size());
}

// Loading has to be all or nothing. The same target takes each damaged record in turn and must
// write its first record again after each failure.
TEST_F(GameItemPicturesTest, ADamagedRecordLeavesTheItemAsItWas)
{
    TGameItem* item = Make("name = 'd', image = 'images/red40.png', animation = 'anims/bucket', morphTime = 100");
    ASSERT_NE(item, nullptr);
    // State, angle and colour differ from the target's, so values taken over before the damage is
    // noticed would show in its record.
    item->SetState(itUsable, 1);
    item->SetAngle(1.5f);
    item->SetColor(TColor(0.5f, 0.5f, 0.5f, 0.5f));
    const std::vector<uint8_t> good = Record(item);
    TGameItem* target = Make("name = 'd2', image = 'images/red40.png', animation = 'anims/bucket', morphTime = 100");
    ASSERT_NE(target, nullptr);
    const std::vector<uint8_t> before = Record(target);

    std::vector<std::vector<uint8_t>> damaged;
    // Cuts the record at each length from 0 to one byte short, so it ends once at each field and
    // within each longer one.
    for (size_t length = 0; length < good.size(); ++length)
        damaged.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
    // The animation name's length after 4 colour floats, the fade byte, 4 words and an empty
    // string; hFlip before vFlip, an empty image path and two floats.
    const size_t animationName = 17 + 16 + 4;
    // Counted from the end: two flip bytes, 4 bytes for the length of the empty path and 8 for two
    // floats make 14. A field added to the record after hFlip moves this offset.
    const size_t hFlip = good.size() - 14;
    std::vector<uint8_t> badFlag = good;
    // A flag byte may be 0 or 1; 2 has to be refused rather than read as true.
    badFlag.at(hFlip) = 2;
    damaged.push_back(badFlag);
    std::vector<uint8_t> badAngle = good;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The angle is the float right before hFlip. It is copied bytewise because its offset need not
    // be aligned for a float.
    std::memcpy(&badAngle.at(hFlip - 4), &nan, 4);
    damaged.push_back(badAngle);
    std::vector<uint8_t> hugeString = good;
    // The highest byte of the length, which is stored lowest byte first. 0x7F there makes it more
    // than two billion, still positive but far beyond the bytes left.
    hugeString.at(animationName + 3) = 0x7F;
    damaged.push_back(hugeString);

    for (const std::vector<uint8_t>& bytes : damaged) {
        WispTest::TLogCapture log;
        TBuffer buffer;
        buffer.Assign(bytes.data(), static_cast<int32_t>(bytes.size()));
        EXPECT_FALSE(target->Deserialize(buffer)) << bytes.size();
        EXPECT_TRUE(log.Contains("[TGameItem::Deserialize]")) << bytes.size();
        EXPECT_EQ(Record(target), before) << bytes.size();
    }
}

// A fade brought back by a record has to be counted like one started by FadeTo(), so that stopping
// it takes the count back to exactly where it was.
TEST_F(GameItemPicturesTest, ARestoredFadeCountsAsARunningAnimation)
{
    TGameItem* item = Make("name = 'f', image = 'images/red40.png'");
    ASSERT_NE(item, nullptr);
    item->FadeTo(0.0f, 1.0f);
    const std::vector<uint8_t> bytes = Record(item);
    TGameItem* restored = Make("name = 'f2', image = 'images/red40.png'");
    ASSERT_NE(restored, nullptr);
    // Taken from the new item before loading, so the check does not depend on how many animations
    // an item has running by itself.
    const int32_t running = restored->GetRunningCount();
    TBuffer buffer;
    buffer.Assign(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_TRUE(restored->Deserialize(buffer));
    EXPECT_NE(restored->GetFade(), nullptr);
    EXPECT_EQ(restored->GetRunningCount(), running + 1);
    restored->StopFade();
    EXPECT_EQ(restored->GetRunningCount(), running);
}

// Whichever answer the script variable gives, the request has to be gone after one drawn frame, so
// it cannot wait and fire later.
TEST_F(GameItemPicturesTest, ASparkleRequestIsTakenOrDroppedByTheScript)
{
    TGameItem* item = Make("name = 's', image = 'images/red40.png', x = 10, y = 10");
    ASSERT_NE(item, nullptr);
    for (const char* needed : {"areSparklesNeeded = 0", "areSparklesNeeded = 1"}) {
        EXPECT_EQ(Eval(needed), "");
        item->RequestSparkle();
        DrawFrame();
        EXPECT_FALSE(item->HasSparkleRequest()) << needed;
    }
    // The item's own effect is made once.
    TFxSprite* effect = item->CreateSparkles();
    EXPECT_NE(effect, nullptr);
    // The second call hands out the same effect, so asking repeatedly does not pile up sprites.
    EXPECT_EQ(item->CreateSparkles(), effect);
}

} // namespace
