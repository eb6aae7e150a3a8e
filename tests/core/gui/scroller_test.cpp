// Scrollers on a hand-moved clock: the content window and its placement, content that fits,
// the drag with its 5-per-second ease (k = 0.05 per 10 ms step), the jump after a long pause,
// and overscroll relaxing back into the range.
#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/gui/tscroller.h"
#include "core/gui/ttextgraphic.h"
#include "core/gui/ttextscroller.h"
#include "tests/support/clocksupport.h"
#include "tests/support/fontsupport.h"
#include "tests/support/guisupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

class ScrollerTest : public TGuiTest {
protected:
    void SetUp() override
    {
        mFonts.Write("fonts/fixed~20.fnt", FixedFontText(20, 6, AsciiCodePoints()));
        mFonts.Index();
        TGuiTest::SetUp();
    }

    // A scroller of 100 x 200 whose two children end at (40, bottom) and (100, 50).
    TScroller* MakeScroller(int32_t bottom, bool horizontal = false)
    {
        auto* scroller = new TScroller();
        const std::string description =
            std::string("{ w = 100, h = 200, horizontal = ") + (horizontal ? "true" : "false") + " }";
        CreateWindowFrom(scroller, mScreen, mLua.Table(description).get(), [&] {
            TGuiTest::Make("low", {0, bottom - 20, 40, bottom}, scroller);
            TGuiTest::Make("wide", {0, 0, 100, 50}, scroller);
        });
        return scroller;
    }
    TTextScroller* MakeTextScroller(const std::string& label)
    {
        auto* scroller = new TTextScroller();
        CreateWindowFrom(
            scroller, mScreen,
            mLua.Table("{ w = 100, h = 40, font = { 'fonts/fixed', 20 }, label = '#" + label + "' }").get());
        return scroller;
    }
    // Runs the window tasks for ms, one 10 ms step at a time.
    void Run(int32_t ms)
    {
        for (int32_t t = 0; t < ms; t += 10) {
            mClock.Advance(10);
            mManager->Update();
        }
    }
    void Pause(int32_t ms)
    {
        mClock.Advance(ms);
        mManager->Update();
    }

    TManualClock mClock;
    TFontTree mFonts;
    TDescriptionState mLua;
};

// Ten lines of 20 pixels.
const char* const kTenLines = "1\\n2\\n3\\n4\\n5\\n6\\n7\\n8\\n9\\n10";

TEST_F(ScrollerTest, ChildrenLiveInAContentWindowThatTheScrollPositionPlaces)
{
    TScroller* scroller = MakeScroller(300);
    TWindow* content = scroller->GetContent();
    ASSERT_EQ(scroller->GetChildren().size(), 1u);
    EXPECT_EQ(scroller->GetChildren().front(), content);
    EXPECT_EQ(content->GetWidth(), 100);
    EXPECT_EQ(content->GetHeight(), 300);
    // The children keep their order: "wide", made last, stays in front.
    ASSERT_EQ(content->GetChildren().size(), 2u);
    EXPECT_STREQ(content->GetChildren().front()->GetName().CStr(), "wide");
    EXPECT_TRUE(scroller->GetMotion().IsScrollable());

    scroller->SetScrollPosition(1.0f, 0.0f);
    EXPECT_EQ(content->GetRect().top, -100);
    scroller->SetScrollPosition(0.5f, 0.0f);
    EXPECT_EQ(content->GetRect().top, -50);

    // Later children go into the content window, clipped; removing finds them there.
    TProbeWindow* late = TGuiTest::Make("late", {0, 0, 10, 10}, scroller);
    EXPECT_EQ(late->GetParent(), content);
    EXPECT_TRUE(late->GetClipping());
    EXPECT_TRUE(scroller->RemoveChild(late));
    EXPECT_EQ(late->GetParent(), nullptr);
    delete late;
}

TEST_F(ScrollerTest, ContentThatFitsDoesNotMove)
{
    for (const bool horizontal : {false, true}) {
        TScroller* scroller = MakeScroller(150, horizontal);
        EXPECT_FALSE(scroller->GetMotion().IsScrollable()) << horizontal;
        EXPECT_FALSE(scroller->OnMouseDown({50, 100})) << horizontal;
        EXPECT_FALSE(scroller->OnMouseMove({10, 10})) << horizontal;
        // Scripts may still set a position: the range is 0, nothing wraps.
        scroller->SetScrollPosition(1.0f, 1.0f);
        EXPECT_EQ(scroller->GetContent()->GetRect().left, 0) << horizontal;
        EXPECT_EQ(scroller->GetContent()->GetRect().top, 0) << horizontal;
    }
    TTextScroller* text = MakeTextScroller("one\\ntwo");
    EXPECT_FALSE(text->GetMotion().IsScrollable());
    EXPECT_FALSE(text->OnMouseDown({50, 10}));
}

TEST_F(ScrollerTest, ADragEasesTheContentAndALongPauseJumps)
{
    TScroller* scroller = MakeScroller(300);
    TWindow* content = scroller->GetContent();
    EXPECT_TRUE(scroller->OnMouseDown({50, 100}));
    EXPECT_TRUE(scroller->OnMouseMove({50, 80}));
    EXPECT_TRUE(scroller->OnMouseMove({50, 50}));
    EXPECT_FLOAT_EQ(scroller->GetMotion().GetTarget(), 0.5f);

    Run(10);
    EXPECT_FLOAT_EQ(scroller->GetMotion().GetPosition(), 0.025f);
    EXPECT_EQ(content->GetRect().top, -2);
    Run(10);
    EXPECT_FLOAT_EQ(scroller->GetMotion().GetPosition(), 0.95f * 0.025f + 0.05f * 0.5f);

    Pause(1500);
    EXPECT_FLOAT_EQ(scroller->GetMotion().GetPosition(), 0.5f);
    EXPECT_EQ(content->GetRect().top, -50);
    EXPECT_TRUE(scroller->OnMouseUp({50, 50}));
    EXPECT_EQ(scroller->GetMotion().GetDragState(), TScrollMotion::kIdle);
}

// The program loses the focus in the middle of a drag: the drag ends, and moves after the focus
// comes back scroll nothing.
TEST_F(ScrollerTest, ADragEndsWhenTheProgramLosesTheFocus)
{
    TScroller* scroller = MakeScroller(300);
    Event(kEventMouseMove, 50, 100);
    Event(kEventButtonDown, 50, 100);
    Event(kEventMouseMove, 50, 80);
    ASSERT_EQ(scroller->GetMotion().GetDragState(), TScrollMotion::kDragging);
    const float target = scroller->GetMotion().GetTarget();
    Event(kEventActiveChanged, 0, 0, 0);
    Event(kEventActiveChanged, 0, 0, 1);
    EXPECT_EQ(scroller->GetMotion().GetDragState(), TScrollMotion::kIdle);
    Event(kEventMouseMove, 50, 20);
    EXPECT_FLOAT_EQ(scroller->GetMotion().GetTarget(), target);
}

TEST_F(ScrollerTest, OverscrollRelaxesBackToTheStart)
{
    TScroller* scroller = MakeScroller(300);
    TWindow* content = scroller->GetContent();
    scroller->OnMouseDown({50, 50});
    scroller->OnMouseMove({50, 60});
    scroller->OnMouseMove({50, 250});
    EXPECT_FLOAT_EQ(scroller->GetMotion().GetTarget(), -0.25f);
    scroller->OnMouseUp({50, 250});

    Run(10);
    EXPECT_FLOAT_EQ(scroller->GetMotion().GetTarget(), -0.25f * 0.95f);
    EXPECT_GT(content->GetRect().top, 0); // pulled down past the start
    float lowest = 0.0f;
    for (int i = 0; i < 300; ++i) {
        Run(10);
        lowest = std::min(lowest, scroller->GetMotion().GetPosition());
    }
    EXPECT_GE(lowest, -0.25f);
    EXPECT_NEAR(scroller->GetMotion().GetPosition(), 0.0f, 1e-3f);
    EXPECT_EQ(content->GetRect().top, 0);
}

TEST_F(ScrollerTest, TextScrollerScrollsLinesAndANewTextGoesBackToTheTop)
{
    TTextScroller* text = MakeTextScroller(kTenLines);
    ASSERT_TRUE(text->GetMotion().IsScrollable());
    // Eight lines scroll away before the last two show: the range is 8 x 20 pixels.
    EXPECT_EQ(text->GetTextGraphic()->GetMaxScrollLine(1.0f), 8);
    EXPECT_TRUE(text->OnMouseDown({50, 100}));
    text->OnMouseMove({50, 90});
    text->OnMouseMove({50, 20});
    EXPECT_FLOAT_EQ(text->GetMotion().GetTarget(), 0.5f);
    Pause(1500);
    EXPECT_FLOAT_EQ(text->GetTextGraphic()->GetScroll(), 8.5f * 0.5f);
    EXPECT_TRUE(text->OnMouseLeave());
    EXPECT_EQ(text->GetMotion().GetDragState(), TScrollMotion::kIdle);

    text->SetText("a\nb\nc\nd");
    EXPECT_TRUE(text->GetMotion().IsScrollable());
    EXPECT_EQ(text->GetMotion().GetPosition(), 0.0f);
    EXPECT_EQ(text->GetTextGraphic()->GetScroll(), 0.0f);
}

} // namespace
