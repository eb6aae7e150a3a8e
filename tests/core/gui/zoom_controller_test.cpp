// The zoom controller's limits and transforms, and the windows that draw and hit-test through it.
#include <gtest/gtest.h>

#include "core/gui/tzoomcontroller.h"
#include "tests/support/guisupport.h"

using namespace LF50;
using namespace WispTest;

// One controller carries through all the checks, so each part depends on the zoom and pan left by
// the one before. The order is limits first, then pan clamping at zoom 2, then points, then
// matrices compared with points.
TEST(ZoomControllerTest, PanIsClampedByTheZoomAndTheTransformsAreInverse)
{
    TZoomController zoom(1024, 768);
    EXPECT_FLOAT_EQ(zoom.GetMinZoom(), 1.0f);
    EXPECT_FLOAT_EQ(zoom.GetMaxZoom(), 2.0f);
    zoom.SetPan({100.0f, -50.0f});
    EXPECT_FLOAT_EQ(zoom.GetPan().x, 0.0f); // at zoom 1 nothing can pan
    zoom.SetZoom(5.0f);
    EXPECT_FLOAT_EQ(zoom.GetZoom(), 2.0f);
    struct TCase {
        TVec2 asked;
        TVec2 clamped;
    };
    // At zoom 2 the pan limit on an axis is size * (zoom - 1) / 2, so 1024 gives 512 and 768 gives
    // 384. The axes are clamped separately: -600 becomes -512 while the -10 beside it passes
    // unchanged.
    for (const TCase& c : {TCase{{600, 400}, {512, 384}}, TCase{{-600, -10}, {-512, -10}}, TCase{{3, 4}, {3, 4}}}) {
        const TVec2 got = zoom.ClampPan(c.asked);
        EXPECT_FLOAT_EQ(got.x, c.clamped.x);
        EXPECT_FLOAT_EQ(got.y, c.clamped.y);
    }
    struct TPointCase {
        int32_t zoomed, screen;
    };
    // With no pan the centre stays fixed: (256 - 512) * 2 + 512 = 0 and (768 - 512) * 2 + 512 =
    // 1024. The y of 384 is the vertical centre, so it must not move.
    for (const TPointCase& c : {TPointCase{256, 0}, TPointCase{768, 1024}, TPointCase{512, 512}}) {
        TPoint p(c.zoomed, 384);
        zoom.ZoomedToScreen(p);
        EXPECT_EQ(p.x, c.screen);
        EXPECT_EQ(p.y, 384);
        zoom.ScreenToZoomed(p);
        EXPECT_EQ(p.x, c.zoomed);
    }
    // A pan that is not zero makes the matrices prove their translation as well as their scale.
    zoom.SetPan({100.0f, 20.0f});
    const TMat4 toScreen = zoom.GetZoomedToScreenMatrix();
    const TMat4 toZoomed = zoom.GetScreenToZoomedMatrix();
    const TVec3 s = toScreen.TransformPoint({300.0f, 200.0f, 0.0f});
    TPoint p(300, 200);
    zoom.ZoomedToScreen(p);
    EXPECT_FLOAT_EQ(s.x, static_cast<float>(p.x));
    EXPECT_FLOAT_EQ(s.y, static_cast<float>(p.y));
    const TVec3 back = toZoomed.TransformPoint(s);
    EXPECT_NEAR(back.x, 300.0f, 1e-3f);
    EXPECT_NEAR(back.y, 200.0f, 1e-3f);
    // Lowering the maximum below the current zoom pulls the zoom down at once, from 2 to 1.5.
    zoom.SetMaxZoom(1.5f);
    EXPECT_FLOAT_EQ(zoom.GetZoom(), 1.5f);
    zoom.Reset();
    EXPECT_FLOAT_EQ(zoom.GetZoom(), 1.0f);
}

using ZoomedWindowTest = TGuiTest;

TEST_F(ZoomedWindowTest, ZoomedWindowsConvertPointsThroughTheController)
{
    TZoomController* zoom = TZoomController::GetDefault();
    zoom->SetZoom(2.0f);
    TProbeWindow* layer = Make("layer", {0, 0, 1024, 768});
    TProbeWindow* item = Make("item", {300, 300, 340, 340}, layer);
    layer->SetZoomableChilds(true);
    EXPECT_TRUE(layer->SetZoomable(true, false));
    EXPECT_EQ(item->GetZoomMode(), TWindow::kZoomOn);
    // Layout (300, 300) lies on the screen at ((300 - 512) * 2 + 512, (300 - 384) * 2 + 384).
    EXPECT_EQ(item->GetScreenRect(), TRect(88, 216, 168, 296));
    // The press is converted back before the hit test: (100 - 512) / 2 + 512 = 306 and (230 - 384)
    // / 2 + 384 = 307, which is (6, 7) inside the item at (300, 300).
    Event(kEventButtonDown, 100, 230);
    EXPECT_EQ(mJournal.front(), "item:down@6,7");
    // The default controller is shared, so its zoom of 2 must not be left for later users.
    zoom->Reset();
}
