// Window descriptions: tag lookup through the default styles, typed getters, and the placement
// of one axis with its relative forms.
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "core/gui/twindowstyle.h"
#include "core/script/tluafunction.h"
#include "core/script/tluatable.h"
#include "tests/support/guisupport.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Run into a Lua state before a description that uses these names. A relative form reaches the
// window as plain arithmetic: kCenter + 10 is just 80010 and kMax - 10 is 159990, so the placement
// has to recover the offset from the number's distance to 80000 or 160000.
constexpr const char* kConstants = "kCenter = 80000; kMax = 160000; kHAlignCenter = 1; kHAlignRight = 2";

// A description and the left edge and width it must give along x.
struct TAxisCase {
    const char* description;
    int32_t left;
    int32_t width;
};

} // namespace

class WindowPlacementTest : public TGuiTest {
protected:
    // Creates a window of each description under an 800 x 600 parent and checks its x axis, and
    // that it was initialised; answers the parent.
    template <size_t N>
    TProbeWindow* ExpectPlaced(const TAxisCase (&cases)[N])
    {
        TDescriptionState lua;
        lua.Run(kConstants);
        TProbeWindow* parent = Make("parent", {0, 0, 800, 600});
        for (const TAxisCase& c : cases) {
            auto description = lua.Table(c.description);
            TWindow* window = new TWindow();
            CreateWindowFrom(window, parent, description.get());
            EXPECT_EQ(window->GetRect().left, c.left) << c.description;
            EXPECT_EQ(window->GetWidth(), c.width) << c.description;
            // Both flags must be gone after the one call above; a window still carrying either
            // would be left partly initialised.
            EXPECT_FALSE(window->HasFlags(TWindow::kFlagNeedsInit)) << c.description;
            EXPECT_FALSE(window->HasFlags(TWindow::kFlagNeedsPostInit)) << c.description;
        }
        return parent;
    }
};

TEST_F(WindowPlacementTest, OneAxisAgainstAParent800Wide)
{
    // Centring puts the window's middle at 400 plus the offset: 400 - 200 / 2 = 300, and 310 with
    // + 10. Right alignment takes x as the right edge: 790 - 100 = 690. A width of kMax runs to
    // the parent's right edge, so from x = 50 it is 750, and - 20 makes it 730.
    const TAxisCase cases[] = {
        {"{ x = kCenter, w = 200 }", 300, 200},
        {"{ x = kCenter + 10, w = 200 }", 310, 200},
        {"{ x = kMax - 10, w = 100, align = kHAlignRight }", 690, 100},
        {"{ x = 50, w = kMax }", 50, 750},
        {"{ x = 50, w = kMax - 20 }", 50, 730},
        {"{ x = kCenter, w = kMax - 10 }", 5, 790},
        {"{ x = kCenter + 20, w = kMax - 10 }", 45, 750},
        {"{ x = kCenter - 20, w = kMax - 10 }", 5, 750},
        {"{ x = kMax - 100, w = kMax - 10 }", 700, 90},
        {"{ x = 300, w = -100 }", 200, 100},
        {"{ x = 100, w = 50, align = kHAlignCenter }", 75, 50},
        {"{ x = 10.9, w = 5 }", 10, 5},
        {"{ x = -10.9, w = 5 }", -10, 5},
        {"{ w = 40 }", 0, 40},
    };
    // When x and w are both relative, the width gives way: kCenter + 20 with kMax - 10 leaves 800
    // - 2 * 20 - 10 = 750, and 420 - 375 = 45. A negative width reaches left from x, so 300 with
    // -100 spans 200 to 300. Fractions are cut toward zero, 10.9 to 10 and -10.9 to -10.
    ExpectPlaced(cases);
}

TEST_F(WindowPlacementTest, PlacementWaitsForASizeAndNeverMovesAnEdgeAlreadySet)
{
    TDescriptionState lua;
    lua.Run(kConstants);
    TProbeWindow* parent = Make("parent", {0, 0, 800, 600});
    auto description = lua.Table("{ align = kHAlignCenter }");
    TWindowStyle style(description.get());

    TWindow* centred = new TWindow();
    parent->AddChild(centred, true);
    centred->Init(style);
    EXPECT_EQ(centred->GetRect(), TRect(0, 0, 0, 0)); // nothing to centre yet
    // The size arrives between the two initialisation calls. The second one then centres on x = 0,
    // as the style names no x: 0 - 100 / 2 = -50.
    centred->SetSize(100, 10);
    centred->PostChildrenInit(style);
    EXPECT_EQ(centred->GetRect().left, -50);
    EXPECT_EQ(centred->GetWidth(), 100);

    auto moved = lua.Table("{ x = kCenter, w = 300 }");
    TWindowStyle movedStyle(moved.get());
    TWindow* placed = new TWindow();
    parent->AddChild(placed, true);
    // Left becomes 7 and right 27 before Init. The style's kCenter and 300 must replace neither,
    // whereas an untouched window would land at 250.
    placed->SetPosition(7, 0);
    placed->SetSize(20, 0);
    placed->Init(movedStyle);
    placed->PostChildrenInit(movedStyle);
    EXPECT_EQ(placed->GetRect().left, 7);
    EXPECT_EQ(placed->GetWidth(), 20);
}

TEST_F(WindowPlacementTest, NumbersBeyondTheWindowLimitStopAtIt)
{
    // In the first row centring would give -kLimit - 50, so the result is limited as well as the
    // input. In the second the left edge stops at -kLimit while the width stays kLimit. In the
    // third w counts as kMax plus (kLimit - 160000), so the width is 800 plus that excess, and
    // centring puts half the excess left of 0.
    constexpr int32_t kLimit = TWindow::kCoordinateLimit;
    // Against a parent 800 wide; numbers past the limit act as the limit, relative forms included.
    const TAxisCase cases[] = {
        {"{ x = -2147483648, w = 100, align = kHAlignCenter }", -kLimit, 100},
        {"{ x = -2147483648, w = -2147483648 }", -kLimit, kLimit},
        {"{ x = kCenter, w = 2147483647 }", -(kLimit - 160000) / 2, kLimit - 160000 + 800},
    };
    TProbeWindow* parent = ExpectPlaced(cases);

    // Moves and sizes keep the other edge within the range; so does a deep chain of far windows.
    TProbeWindow* moved = Make("moved", {0, 0, 100, 50});
    // The position is limited and the size kept, so the far edges lie 100 and 50 beyond the near
    // ones, even past the limit.
    moved->SetPosition(INT32_MAX - 10, INT32_MIN);
    EXPECT_EQ(moved->GetRect(), TRect(kLimit, -kLimit, kLimit + 100, -kLimit + 50));
    // The sizes stop at -kLimit and kLimit and are added to the near edges: kLimit - kLimit = 0 on
    // the right, -kLimit + kLimit = 0 at the bottom. The negative width is kept as it is.
    moved->SetSize(INT32_MIN, INT32_MAX);
    EXPECT_EQ(moved->GetRect(), TRect(kLimit, -kLimit, 0, 0));
    TWindow* deepest = parent;
    for (int i = 0; i < 200; ++i)
        deepest = Make("far", {kLimit, -kLimit, kLimit + 10, -kLimit + 10}, deepest);
    const TRect global = deepest->GetGlobalRect();
    EXPECT_EQ(global.left, TWindow::kGlobalCoordinateLimit);
    EXPECT_EQ(global.top, -TWindow::kGlobalCoordinateLimit);
    // Left and right both stop at the same global limit, so nothing remains of the width of 10.
    EXPECT_EQ(global.GetWidth(), 0);
}

TEST_F(WindowPlacementTest, FitGrowsToTheChildrenButNeverShrinks)
{
    TDescriptionState lua;
    auto description = lua.Table("{ fit = true }");
    TWindowStyle style(description.get());
    TProbeWindow* box = Make("box", {0, 0, 100, 20});
    Make("a", {0, 0, 80, 70}, box);
    // The child must exist before this call, since its edges are what the fit measures. Its 80 is
    // below the box's 100 and leaves the width alone; its 70 exceeds 20 and becomes the height.
    box->PostChildrenInit(style);
    EXPECT_EQ(box->GetWidth(), 100);
    EXPECT_EQ(box->GetHeight(), 70);
}

TEST_F(WindowPlacementTest, ZoomableFalseFixesTheWindowAgainstLaterChanges)
{
    TDescriptionState lua;
    auto off = lua.Table("{ zoomable = false }");
    TWindowStyle style(off.get());
    TProbeWindow* parent = Make("parent", {0, 0, 100, 100});
    parent->SetZoomableChilds(true);
    TProbeWindow* fixed = Make("fixed", {0, 0, 10, 10}, parent);
    fixed->PostChildrenInit(style);
    EXPECT_EQ(fixed->GetZoomMode(), TWindow::kZoomFixed);
    // The switch succeeds and changes the parent; kZoomFixed is what keeps it from reaching the
    // child.
    EXPECT_TRUE(parent->SetZoomable(true, false));
    EXPECT_EQ(parent->GetZoomMode(), TWindow::kZoomOn);
    EXPECT_EQ(fixed->GetZoomMode(), TWindow::kZoomFixed);
}

TEST(WindowStyleTest, TagsComeFromTheDescriptionThenTheDefaultStyleChain)
{
    struct TCase {
        const char* setup;
        const char* description;
        const char* tag;
        const char* expected; // GetString with default "none"
    };
    // Presence decides, not truth: a false in the description beats a true in the default style. A
    // parent that is no table ends the chain, as with 7. With a description that is no table and
    // no default style, the lookup finds the global variable of that name.
    const TCase cases[] = {
        {"gCurrentDefaultStyle = { flag = true }", "{ flag = false }", "flag", "false"},
        {"gCurrentDefaultStyle = { flag = true }", "{ }", "flag", "true"},
        {"gCurrentDefaultStyle = { parent = { parent = { tag = 5 } } }", "{ }", "tag", "5"},
        {"gCurrentDefaultStyle = { parent = 7 }", "{ }", "tag", "none"},
        {"gCurrentDefaultStyle = { tag = 'a', parent = { tag = 'b' } }", "{ }", "tag", "a"},
        {"gCurrentDefaultStyle = nil; tag = 'global'", "42", "tag", "global"},
        {"gCurrentDefaultStyle = nil", "{ tag = 12.5 }", "tag", "12.5"},
    };
    for (const TCase& c : cases) {
        TDescriptionState lua;
        lua.Run(c.setup);
        auto description = lua.Table(c.description);
        TWindowStyle style(description.get());
        const int top = lua_gettop(lua.State());
        TString value;
        // Find leaves the value on the Lua stack when it succeeds, so it is popped here. Booleans
        // are spelled out because lua_tostring answers NULL for them, and the text is taken before
        // the pop, after which Lua may free it.
        if (style.Find(c.tag)) {
            lua_State* L = lua.State();
            value = lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false") : lua_tostring(L, -1);
            lua_pop(L, 1);
        } else {
            value = "none";
        }
        EXPECT_EQ(std::string(value.CStr()), c.expected) << c.setup << " / " << c.description;
        // The stack must be level on both paths; a failed lookup may leave nothing behind.
        EXPECT_EQ(lua_gettop(lua.State()), top);
    }
}

TEST(WindowStyleTest, LoopingOrEndlessParentChainsEndTheLookup)
{
    struct TCase {
        const char* setup;
        const char* tag;
        const char* expected; // GetString with default "none"
        bool logged;
    };
    // Chains of n distinct styles, the last one holding the tag.
    const char* const kChain = "function Chain(n) local s = { tag = 'deep' } for i = 2, n do s = { parent = s } end "
                               "return s end";
    // A tag found before the loop closes ends the lookup without a log line. The third row enters
    // a loop of two from outside, so comparing with the starting style alone would not detect it.
    // Chain(n) holds n tables, and 64 against 65 pins the longest chain that is followed.
    const TCase cases[] = {
        {"s = { tag = 'own' }; s.parent = s; gCurrentDefaultStyle = s", "tag", "own", false},
        {"s = {}; s.parent = s; gCurrentDefaultStyle = s", "tag", "none", true},
        {"a = {}; b = { parent = a }; a.parent = b; gCurrentDefaultStyle = { parent = a }", "tag", "none", true},
        {"gCurrentDefaultStyle = Chain(64)", "tag", "deep", false},
        {"gCurrentDefaultStyle = Chain(65)", "tag", "none", true},
    };
    // A lookup that never ends can only show as a child that outlives its alarm.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs the lookups first. SIGALRM would kill it after ten seconds for the whole set,
    // which is not an exit with code 0, and the ASSERT then keeps the same lookups below from
    // hanging the test itself.
    ASSERT_EXIT(
        {
            alarm(10);
            for (const TCase& c : cases) {
                TDescriptionState lua;
                lua.Run(kChain);
                lua.Run(c.setup);
                auto description = lua.Table("{ }");
                (void)TWindowStyle(description.get()).GetString(c.tag, "none");
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    for (const TCase& c : cases) {
        TDescriptionState lua;
        lua.Run(kChain);
        lua.Run(c.setup);
        auto description = lua.Table("{ }");
        // Capturing starts after the setup, so the count belongs to this one lookup: a loop is
        // reported once, not once per style.
        TLogCapture log;
        const TString value = TWindowStyle(description.get()).GetString(c.tag, "none");
        EXPECT_EQ(std::string(value.CStr()), c.expected) << c.setup;
        EXPECT_EQ(log.Matching("[TWindowStyle::Find] The default style's parent chain loops").size(),
                  c.logged ? 1u : 0u)
            << c.setup;
    }
}

TEST(WindowStyleTest, TypedGettersConvertAndLogWhatIsNoBoolean)
{
    TDescriptionState lua;
    auto description = lua.Table("{ s = 'yes', t = {}, n = 0, b = true, num = '12', c = { 1, 0.5 }, x = 'abc' }");
    TWindowStyle style(description.get());
    TLogCapture log;
    // A string gives false, not the default of true, and is logged; the default is for a missing
    // tag.
    EXPECT_FALSE(style.GetBool("s", true));
    EXPECT_TRUE(log.Contains("PopBool used on lua string yes"));
    EXPECT_FALSE(style.GetBool("t", true));
    EXPECT_TRUE(log.Contains("PopBool used on a type that isn't a number, a boolean, or nil. (type: 5)"));
    // Zero counts as false here, although Lua itself treats 0 as true.
    EXPECT_FALSE(style.GetBool("n", true));
    EXPECT_TRUE(style.GetBool("b", false));
    EXPECT_TRUE(style.GetBool("missing", true));
    EXPECT_EQ(style.GetInt("num", 0), 12);
    // A present value that is no number gives 0, not the default of 3.
    EXPECT_EQ(style.GetNumber("x", 3.0), 0.0);
    EXPECT_EQ(style.GetNumber("missing", 3.0), 3.0);
    // The table holds two components. The absent alpha becomes 0 and is not filled from the
    // default's 9.
    const TColor colour = style.GetColor("c", TColor(9, 9, 9, 9));
    EXPECT_FLOAT_EQ(colour.r, 1.0f);
    EXPECT_FLOAT_EQ(colour.g, 0.5f);
    EXPECT_FLOAT_EQ(colour.a, 0.0f);
    EXPECT_NE(style.GetTable("t"), nullptr);
    EXPECT_EQ(style.GetTable("s"), nullptr);
    EXPECT_EQ(style.GetFunction("t"), nullptr);
}
