// Drawing of the window tree on the software device: stack order, clipping, modal passes,
// the opaque cut-off, top-modal-only, the front window, and image windows scaled, flipped and turned.
#include <gtest/gtest.h>

#include "core/foundation/tcolor.h"
#include "core/gui/timage.h"
#include "core/gui/tlayeredwindow.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"
#include "core/render/tsurfacetexture.h"
#include "core/render/ttexturedata.h"
#include "tests/support/guisupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// The colours are 0xAARRGGBB with full alpha, the form in which the harness returns pixels, so a
// constant can be both the fill and the expected readback.
constexpr uint32_t kDrawRed = 0xFFFF0000;
constexpr uint32_t kDrawGreen = 0xFF00FF00;
constexpr uint32_t kDrawBlue = 0xFF0000FF;
// Grey is the backdrop that SetUp lays over the whole screen. Reading it back at a point normally
// means that nothing else was drawn there.
constexpr uint32_t kGrey = 0xFF808080;

// The alpha byte is ignored and alpha is fixed at 1. Each channel becomes a fraction of 255:
// 0xFF808080 gives 128 / 255, about 0.502, which has to come back from the device as 0x80.
TColor ColorOf(uint32_t argb)
{
    return TColor(static_cast<float>((argb >> 16) & 0xFF) / 255.0f, static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
                  static_cast<float>(argb & 0xFF) / 255.0f, 1.0f);
}

// A drawable texture holding the pixels (rows top to bottom).
std::shared_ptr<TTexture> Picture(int32_t w, int32_t h, const std::vector<uint32_t>& pixels)
{
    // SetPixels gets a bare pointer, so the vector must hold at least w * h values; its own size
    // is not checked here.
    auto texture = TSurfaceTexture::CreateBlank(true, w, h, TTexture::kBlankPlain, true);
    if (texture == nullptr || !texture->GetTextureData()->SetPixels(w, h, pixels.data()))
        return nullptr;
    // A null result stands for a failed creation or a failed upload.
    return texture;
}

// Fills its rectangle and counts its draws; may run something while drawing.
class TFillWindow : public TWindow {
public:
    explicit TFillWindow(uint32_t colour) : mColour(colour) { }
    void Draw() override
    {
        ++mDraws;
        // The rectangle starts at 0,0 because drawing is relative to the window: a child at 0,0 of
        // a dialog at 80,0 shows up at x = 80 on the device.
        TRenderer::Existing()->FillRect(TRect(0, 0, GetWidth(), GetHeight()), ColorOf(mColour));
        if (mDuring) {
            // The callback is moved out and the member cleared before the call, so it runs for one
            // draw only. As a local it also stays alive if it changes the member or the window
            // while running.
            auto during = std::move(mDuring);
            mDuring = nullptr;
            during();
        }
    }
    uint32_t mColour;
    int mDraws = 0;
    std::function<void()> mDuring;
};

class WindowDrawTest : public TGuiTest {
protected:
    // The base SetUp has to come first, since mScreen is used right after it. The screen gets the
    // size of the render target, so window and pixel coordinates agree, and the backdrop goes in
    // before the windows a test adds.
    void SetUp() override
    {
        TGuiTest::SetUp();
        mScreen->SetSize(128, 96);
        mBack = Fill(kGrey, {0, 0, 128, 96}, mScreen);
    }

    // Right and bottom are edges, not sizes: {80, 0, 128, 48} gives a window 48 wide and 48 high.
    // The returned pointer is for inspection; the window stays in the parent's tree.
    TFillWindow* Fill(uint32_t colour, const TRect& rect, TWindow* parent)
    {
        auto* window = new TFillWindow(colour);
        window->SetPosition(rect.left, rect.top);
        parent->AddChild(window, true);
        window->SetSize(rect.GetWidth(), rect.GetHeight());
        return window;
    }

    // Draws one complete frame without presenting it; the tests read the pixels straight from the
    // harness afterwards.
    void Frame()
    {
        TDx9View::Instance()->BeginFrame();
        mManager->Draw();
    }

    // As a member, the harness is built before SetUp runs and destroyed after TearDown, so the
    // device exists for as long as the fixture's windows do.
    TRenderHarness mHarness{128, 96};
    TFillWindow* mBack = nullptr;
};

} // namespace

TEST_F(WindowDrawTest, ChildrenDrawOverParentsClippedToThemAndModalsInTheirOwnPass)
{
    TFillWindow* panel = Fill(kDrawRed, {0, 0, 64, 48}, mScreen);
    // A picture that reaches out of the panel (pictures draw through the clip rectangle).
    auto* picture = new TImage();
    // From 32,24 the 68 x 76 picture would reach 100,100, while the panel ends at 64,48. Whatever
    // lies beyond that has to be cut away.
    picture->SetPosition(32, 24);
    panel->AddChild(picture, true);
    picture->SetImage(1.0f, Picture(68, 76, std::vector<uint32_t>(68 * 76, kDrawGreen)));
    TModalWindow* dialog = Push("dialog", {80, 0, 128, 48});
    Fill(kDrawBlue, {0, 0, 48, 48}, dialog);
    Fill(kDrawRed, {0, 0, 10, 10}, mScreen); // added last: topmost of the screen, still under the dialog
    Frame();
    struct TCase {
        int x, y;
        uint32_t colour;
    };
    // 70,30 and 40,60 lie inside the picture's full extent but outside the panel, so grey there
    // proves the clipping. 100,60 lies below the dialog, which ends at y = 48.
    for (const TCase& c : {TCase{5, 30, kDrawRed}, TCase{40, 30, kDrawGreen}, TCase{70, 30, kGrey}, TCase{40, 60, kGrey},
                           TCase{100, 10, kDrawBlue}, TCase{5, 5, kDrawRed}, TCase{100, 60, kGrey}})
        EXPECT_EQ(mHarness.Pixel(c.x, c.y), c.colour) << c.x << "," << c.y;
}

TEST_F(WindowDrawTest, AnOpaqueModalCoveringTheScreenHidesEverythingBelowIt)
{
    struct TCase {
        TRect cover;
        bool opaque;
        int expectedBackDraws;
    };
    // The backdrop is skipped only if both conditions hold. A cover 90 high leaves 6 of the 96
    // rows open, and a full cover without the flag could let something show through, so both still
    // cost one backdrop draw.
    const TCase cases[] = {{{0, 0, 128, 96}, true, 0}, {{0, 0, 128, 90}, true, 1}, {{0, 0, 128, 96}, false, 1}};
    for (const TCase& c : cases) {
        TModalWindow* dialog = Push("dialog", c.cover);
        TFillWindow* cover = Fill(kDrawBlue, {0, 0, c.cover.GetWidth(), c.cover.GetHeight()}, dialog);
        // The flag is set on the dialog's child and not on the dialog, so the cut-off has to take
        // the modal's contents into account.
        cover->ModifyFlags(TWindow::kFlagOpaque, c.opaque);
        // The backdrop outlives the cases, so its count starts again at zero; the cover is new in
        // each case.
        mBack->mDraws = 0;
        Frame();
        EXPECT_EQ(mBack->mDraws, c.expectedBackDraws) << c.cover.bottom << " " << c.opaque;
        EXPECT_EQ(cover->mDraws, 1);
        // Popping and then destroying leaves the bare screen for the next case.
        mManager->PopModal();
        mManager->DestroyPendingWindows();
    }
}

TEST_F(WindowDrawTest, TopModalOnlyDrawsTheTopAndTheOverlays)
{
    TModalWindow* dialog = Push("dialog", {0, 0, 64, 48});
    TFillWindow* inDialog = Fill(kDrawBlue, {0, 0, 64, 48}, dialog);
    auto* overlay = new TFillWindow(kDrawGreen);
    overlay->SetSize(10, 10);
    mManager->AddOverlayWindow(overlay);
    // The dialog covers just a quarter of the screen, so the opaque cut-off cannot be what keeps
    // the backdrop from being drawn below; this switch is.
    mManager->SetTopModalOnly(true);
    Frame();
    EXPECT_EQ(mBack->mDraws, 0);
    EXPECT_EQ(inDialog->mDraws, 1);
    EXPECT_EQ(overlay->mDraws, 1);
    EXPECT_EQ(mHarness.Pixel(5, 5), kDrawGreen);
}

TEST_F(WindowDrawTest, APopWhileDrawingAbortsTheRestOfTheModalPass)
{
    TModalWindow* dialog = Push("dialog", {0, 0, 64, 48});
    TFillWindow* inDialog = Fill(kDrawBlue, {0, 0, 64, 48}, dialog);
    // The backdrop belongs to the screen, whose pass comes before the dialog's, so the pop happens
    // while the dialog is still waiting to be drawn.
    mBack->mDuring = [&] { mManager->PopModal(); };
    Frame();
    // This has to be read before the pending windows are destroyed, because inDialog goes with its
    // dialog.
    EXPECT_EQ(inDialog->mDraws, 0);
    mManager->DestroyPendingWindows();
    Frame();
    // One draw comes from the interrupted frame and one from the second. The callback was used up
    // by the first, so the second frame runs through.
    EXPECT_EQ(mBack->mDraws, 2);
}

TEST_F(WindowDrawTest, HiddenWindowsAndTheirChildrenAreNotDrawn)
{
    TFillWindow* panel = Fill(kDrawRed, {0, 0, 64, 48}, mScreen);
    TFillWindow* child = Fill(kDrawGreen, {0, 0, 10, 10}, panel);
    // Only the panel loses the flag. The child is still marked visible itself and must stay
    // undrawn because of its parent.
    panel->ModifyFlags(TWindow::kFlagVisible, false);
    Frame();
    EXPECT_EQ(panel->mDraws + child->mDraws, 0);
    EXPECT_EQ(mHarness.Pixel(5, 5), kGrey);
}

TEST_F(WindowDrawTest, ImagesAreScaledFlippedAndTurned)
{
    // 4 x 2: red, green, blue, grey on top; white on the bottom row.
    const std::vector<uint32_t> pixels = {kDrawRed, kDrawGreen, kDrawBlue, kGrey, ~0u, ~0u, ~0u, ~0u};
    // One texture serves every image below, so the images share it and deleting one must leave it
    // usable.
    const auto texture = Picture(4, 2, pixels);
    ASSERT_NE(texture, nullptr);
    struct TCase {
        int32_t flags;
        bool rotated;
        int32_t width, height;
        uint32_t topLeft;
    };
    const TCase cases[] = {
        {0, false, 8, 4, kDrawRed},
        {TImage::kFlipHorizontally, false, 8, 4, kGrey},
        {TImage::kFlipVertically, false, 8, 4, ~0u},
    };
    for (const TCase& c : cases) {
        auto* image = new TImage();
        image->SetPosition(20, 20);
        mScreen->AddChild(image, true);
        image->SetDrawFlags(c.flags);
        image->SetRotate(c.rotated);
        // At scale 2 the 4 x 2 picture makes a window 8 wide and 4 high, covering x 20 to 27. The
        // checks at 19 and 28 therefore look just outside it.
        image->SetImage(2.0f, texture);
        EXPECT_EQ(image->GetWidth(), c.width);
        EXPECT_EQ(image->GetHeight(), c.height);
        Frame();
        EXPECT_EQ(mHarness.Pixel(20, 20), c.topLeft) << c.flags;
        EXPECT_EQ(mHarness.Pixel(19, 20), kGrey);
        EXPECT_EQ(mHarness.Pixel(20 + c.width, 20), kGrey);
        // Once removed, the image belongs to the test again, which deletes it so that the next
        // case finds the place empty.
        mScreen->RemoveChild(image);
        delete image;
    }

    auto* turned = new TImage();
    turned->SetPosition(20, 20);
    mScreen->AddChild(turned, true);
    turned->SetImage(2.0f, texture);
    // Here the picture is already set when the turn is switched on, so SetRotate itself has to
    // swap the 8 x 4 size to 4 x 8.
    turned->SetRotate(true);
    EXPECT_EQ(turned->GetWidth(), 4);
    EXPECT_EQ(turned->GetHeight(), 8);
    Frame();
    // The picture turns a quarter clockwise into the window (edges within a pixel, the inside
    // filtered): its white bottom row becomes the left column, nothing lies beside the window.
    int covered = 0;
    // The scan takes in the window's columns 20 to 23 and two more on either side, and one row
    // above its rows 20 to 27.
    for (int y = 19; y < 28; ++y) {
        for (int x = 18; x < 26; ++x) {
            const bool inside = x >= 20 && x < 24;
            const bool drawn = mHarness.Pixel(x, y) != kGrey;
            covered += inside && drawn;
            // Only the columns are judged, so a drawn pixel in row 19 passes as an edge that is
            // off by one.
            EXPECT_TRUE(inside || !drawn) << x << "," << y;
        }
    }
    // At most 4 columns by 9 rows, 36 pixels, can count. The picture's own grey corner can look
    // like the backdrop, so the limit stays below the window's 32 pixels.
    EXPECT_GE(covered, 30);
    EXPECT_EQ(mHarness.Pixel(20, 23), ~0u);
    EXPECT_EQ(mHarness.Pixel(24, 20), kGrey);
}

// The front window draws after the later siblings and the modals, under the overlays, while it and
// its ancestors are shown; without one (or hidden) the tree's own order holds.
TEST_F(WindowDrawTest, TheFrontWindowDrawsOverLaterWindowsAndModalsButUnderOverlays)
{
    TFillWindow* holder = Fill(kGrey, {0, 0, 128, 96}, mScreen);
    // The front window covers 8 to 56 both ways, the sibling 20 to 80 and the dialog 40 to 80. So
    // 30,30 tests it against the sibling, 45,45 against the dialog and 11,11 against the overlay.
    TFillWindow* front = Fill(kDrawRed, {8, 8, 48, 48}, holder);
    Fill(kDrawGreen, {20, 20, 60, 60}, mScreen); // a later sibling of the front window's parent
    TModalWindow* dialog = Push("dialog", {40, 40, 80, 80});
    Fill(kDrawBlue, {0, 0, 40, 40}, dialog);
    auto* overlay = new TFillWindow(kDrawGreen);
    overlay->SetPosition(10, 10);
    overlay->SetSize(4, 4);
    mManager->AddOverlayWindow(overlay);
    struct TCase {
        bool setFront, holderShown;
        uint32_t overSibling, overModal;
    };
    // In the last case the front window is set and still marked visible itself, but its hidden
    // parent takes it off the screen.
    for (const TCase& c : {TCase{true, true, kDrawRed, kDrawRed}, TCase{false, true, kDrawGreen, kDrawBlue},
                           TCase{true, false, kDrawGreen, kDrawBlue}}) {
        mManager->SetFrontWindow(c.setFront ? front : nullptr);
        holder->ModifyFlags(TWindow::kFlagVisible, c.holderShown);
        front->mDraws = 0;
        Frame();
        EXPECT_EQ(mHarness.Pixel(30, 30), c.overSibling) << c.setFront << c.holderShown;
        EXPECT_EQ(mHarness.Pixel(45, 45), c.overModal) << c.setFront << c.holderShown;
        EXPECT_EQ(mHarness.Pixel(11, 11), kDrawGreen) << c.setFront << c.holderShown; // the overlay
        // A count of exactly 1 also shows that a front window is not drawn a second time at its
        // ordinary place in the tree.
        EXPECT_EQ(front->mDraws, c.holderShown ? 1 : 0) << c.setFront;
    }
}

TEST(ImageSizingTest, ScaleRoundsHalfUpAndAutoscalePrefersHeightAboveOne)
{
    struct TCase {
        int32_t tw, th;
        float expected;
    };
    // For 800 x 600 both ratios are 1.28. 2048 x 768 has a height ratio of 1 and takes the width's
    // 0.5; 1024 x 384 takes the height's 2 over the width's 1. A zero height leaves the width to
    // decide, and with both zero the scale is 1.
    for (const TCase& c : {TCase{800, 600, 1.28f}, TCase{2048, 768, 0.5f}, TCase{1024, 384, 2.0f}, TCase{0, 0, 1.0f},
                           TCase{2048, 0, 0.5f}})
        EXPECT_FLOAT_EQ(TImage::AutoScale(c.tw, c.th, 1024, 768), c.expected) << c.tw << "x" << c.th;

    struct TName {
        bool alpha, mipmap;
        const char* name;
    };
    // Without options the name stays bare. Otherwise a question mark follows, and every option
    // ends in a comma, the last one too.
    for (const TName& n : {TName{false, false, "img"}, TName{true, false, "img?alpha,"},
                           TName{false, true, "img?mipmap,"}, TName{true, true, "img?alpha,mipmap,"}})
        EXPECT_EQ(std::string(TImage::TextureName("img", n.alpha, n.mipmap).CStr()), n.name);
}

TEST(ImageSizingTest, HalfScaleOfAnOddPictureRoundsUp)
{
    // Declared first, the harness is destroyed last, after the image and the texture that need its
    // device.
    TRenderHarness harness(16, 16);
    const auto texture = Picture(301, 100, std::vector<uint32_t>(301 * 100, kDrawRed));
    ASSERT_NE(texture, nullptr);
    TImage image;
    // 301 * 0.5 is 150.5, which rounds up to 151, while 100 * 0.5 is exactly 50.
    image.SetImage(0.5f, texture);
    EXPECT_EQ(image.GetWidth(), 151);
    EXPECT_EQ(image.GetHeight(), 50);
    EXPECT_TRUE(image.HasFlags(TWindow::kFlagOpaque));
    image.SetImage(1.0f, nullptr); // no picture: the size stays
    EXPECT_EQ(image.GetWidth(), 151);
}

using LayeredWindowTest = TGuiTest;

TEST_F(LayeredWindowTest, OneLayerIsShownAtATime)
{
    auto* layered = new TLayeredWindow();
    mScreen->AddChild(layered, true);
    auto add = [&](int32_t layer) {
        // A new child joins the layer that is selected when it is added, so the selection has to
        // come before AddChild.
        layered->SelectLayer(layer);
        auto* w = new TWindow();
        layered->AddChild(w, true);
        return w;
    };
    TWindow* all = add(TLayeredWindow::kAllLayers);
    TWindow* one = add(1);
    TWindow* two = add(2);
    auto shown = [](TWindow* w) { return w->HasFlags(TWindow::kFlagVisible); };
    struct TCase {
        int32_t layer;
        bool all, one, two;
    };
    // Layers -1, 0 and 7 hold neither numbered window, so just the window added for all layers
    // stays visible there.
    for (const TCase& c : {TCase{1, true, true, false}, TCase{-1, true, false, false}, TCase{2, true, false, true},
                           TCase{0, true, false, false}, TCase{7, true, false, false}}) {
        layered->SelectLayer(c.layer);
        EXPECT_EQ(shown(all), c.all) << c.layer;
        EXPECT_EQ(shown(one), c.one) << c.layer;
        EXPECT_EQ(shown(two), c.two) << c.layer;
    }
    layered->SelectLayer(2);
    // Hiding the window by hand makes a needless reselection detectable: if the layer were applied
    // again, the window would reappear.
    two->ModifyFlags(TWindow::kFlagVisible, false);
    layered->SelectLayer(2); // already current: nothing changes
    EXPECT_FALSE(shown(two));
    EXPECT_TRUE(layered->RemoveChild(one));
    delete one;
    layered->SelectLayer(1);
    // The entry left in layer 1 is the window added for all layers, which is listed there beside
    // the layer's own windows.
    EXPECT_EQ(layered->GetLayer(1).size(), 1u);
    EXPECT_FALSE(layered->RemoveChild(one == nullptr ? all : layered)); // not a child
}
