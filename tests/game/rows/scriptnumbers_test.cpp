// Numbers from content scripts beyond the int range, infinite or NaN, given to the calls that make
// window pixels of them: each row runs on its own (a sanitizer build stops the program at the
// first overflow), then frames step what it started, and the windows it touched must be sane.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "core/foundation/tassetmanager.h"
#include "core/gui/twindowmanager.h"
#include "game/app/gamemain.h"
#include "game/core/tgame.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"
#include "game/scene/tflashlight.h"
#include "tests/support/gamesupport.h"
#include "tests/support/rendersupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;

namespace {

// A script chunk, then after some frames a probe chunk and what it answers.
struct TNumberCase {
    const char* mName;
    const char* mChunk;
    const char* mProbe;
    const char* mExpected;
};

// A move of an item (the spot's when null): where it aims (a throw ends in the inventory slot,
// so the aim is read when it starts) and that it ends.
struct TFlightCase {
    const char* mName;
    const char* mItem;
    const char* mChunk;
    LF50::TPoint mTarget;
};

void PrintTo(const TNumberCase& c, std::ostream* os)
{
    *os << c.mChunk;
}

void PrintTo(const TFlightCase& c, std::ostream* os)
{
    *os << c.mChunk;
}

// The row's name in the test's name.
template <typename TCase>
std::string CaseName(const testing::TestParamInfo<TCase>& info)
{
    return info.param.mName;
}

constexpr int32_t kLimit = TWindow::kCoordinateLimit;

template <typename TCase>
class TNumbersTest : public WispTest::TGameTest, public testing::WithParamInterface<TCase> {
protected:
    void SetUp() override
    {
        WispTest::TGameTest::SetUp();
        mAssets.GetLoader();
        WispTest::RegisterProgramWindowTypes(*mManager, {"GameItem", "GameInventory", "ImageWindow", "FlashLight"});
        // A scene whose children are placed against its size when it is shown: centred, at the far
        // edge and as wide as the scene.
        mGame = MakeGame(", GameInventory { name = 'GameInventory', x = 0, y = 700, w = 1024, h = 68 },"
                         "  Window { name = 'a', x = 10, y = 20, w = 101, h = 41 },"
                         "  ImageWindow { name = 'Well', x = 0, y = 0, w = 400, h = 300, childrenItems = \""
                         "    Window { name = 'rim', x = 80000, y = 160000, w = 160000, h = 20 }, "
                         "    Window { name = 'rope', x = 160000, y = 80000, w = 50, h = 160000, align = 10 }, "
                         "    GameItem { name = 'bucket', x = 1, y = 1, w = 4, h = 4 }\" },"
                         "  GameItem { name = 'it_well', x = 100, y = 100, w = 300, h = 200, state = 1 },"
                         "  GameItem { name = 'cobweb', x = 500, y = 300, w = 40, h = 30 },"
                         "  GameItem { name = 'cup', x = 50, y = 50, w = 20, h = 20 },"
                         "  FlashLight { name = 'it_flashlight_spot', x = 0, y = 0, w = 1024, h = 768 }");
        ASSERT_NE(mGame, nullptr);
        mLight = static_cast<TFlashLight*>(mGame->FindByName(TFlashLight::kSpotWindowName));
        ASSERT_TRUE(mLight != nullptr && mLight->IsKindOf(TFlashLight::GetClassId()));
    }
    void TearDown() override
    {
        WispTest::TGameTest::TearDown();
        ShutdownGameSingletons();
    }

    // Four seconds of frames (the spot moves for three), then every window below the game and
    // the spot checked.
    void StepAndCheck()
    {
        for (int i = 0; i < 200; ++i)
            Frame();
        ExpectSane(mGame);
        for (int32_t coordinate : {mLight->GetSpot().x, mLight->GetSpot().y}) {
            EXPECT_GE(coordinate, -kLimit);
            EXPECT_LE(coordinate, kLimit);
        }
    }

    // Edges within what sums of a few of them can hold.
    static void ExpectSane(const TWindow* window)
    {
        const TRect rect = window->GetRect();
        for (int32_t edge : {rect.left, rect.top, rect.right, rect.bottom}) {
            EXPECT_GE(edge, -2 * kLimit) << window->GetName().CStr();
            EXPECT_LE(edge, 2 * kLimit) << window->GetName().CStr();
        }
        for (const TWindow* child : window->GetChildren())
            ExpectSane(child);
    }

    WispTest::TRenderHarness mHarness{64, 48};
    TAssetManager mAssets;
    TGame* mGame = nullptr;
    TFlashLight* mLight = nullptr;
};

class ScriptNumbersTest : public TNumbersTest<TNumberCase> {
protected:
    void RunRow()
    {
        const TNumberCase& c = GetParam();
        ASSERT_EQ(Eval(c.mChunk), "") << c.mChunk;
        StepAndCheck();
        if (c.mProbe != nullptr) {
            EXPECT_EQ(Eval(c.mProbe), c.mExpected) << c.mChunk;
        }
    }
};

// SetWindowRect, and a scene shown after it: its children are placed against the size it was given.
using WindowRectNumbersTest = ScriptNumbersTest;

TEST_P(WindowRectNumbersTest, StopAtTheWindowLimitAndNaNReadsAsZero)
{
    RunRow();
}

const TNumberCase kWindowRectCases[] = {
    {"Huge", "SetWindowRect('a', 1e30, -1e30, 1e30, 1e30)",
     "return GetWindowCenter('a', 0), GetWindowSize('a', 0), GetWindowSize('a', 1)", "25165824 16777216 16777216"},
    {"NaN", "SetWindowRect('a', 0/0, 0/0, 0/0, 0/0)", "return GetWindowSize('a', 0), GetWindowSize('a', 1)", "0 0"},
    {"Infinite", "SetWindowRect('a', 1/0, -1/0, -1/0, 5)", "return GetWindowSize('a', 0), GetWindowSize('a', 1)",
     "-16777216 5"},
    // The rope stands at the far edge of the scene: its centre at 2^25 - 25, as a float.
    {"HugeSceneShown", "SetWindowRect('Well', 1e9, 1e9, 1e9, 1e9) ShowWindow('Well', true)",
     "return GetWindowSize('Well', 0), GetWindowCenter('rope', 0), GetItemPos('Well:bucket', 0)",
     "16777216 33554408 1"},
    {"NegativeSceneShown", "SetWindowRect('Well', -1e9, -1e9, -1e9, -1e9) ShowWindow('Well', true)",
     "return GetWindowSize('Well', 1), ItemExists('Well:rope')", "-16777216 true"},
    {"NaNSceneShown", "SetWindowRect('Well', 0/0, 0/0, 0/0, 0/0) ShowWindow('Well', true)",
     "return GetWindowSize('Well', 0), ItemExists('Well:rim')", "0 true"},
};

INSTANTIATE_TEST_SUITE_P(Rows, WindowRectNumbersTest, testing::ValuesIn(kWindowRectCases), CaseName<TNumberCase>);

// The item geometry functions and the moves and state changes that follow them.
using ItemGeometryNumbersTest = ScriptNumbersTest;

TEST_P(ItemGeometryNumbersTest, StopAtTheWindowLimitAndNaNReadsAsZero)
{
    RunRow();
}

const TNumberCase kItemGeometryCases[] = {
    {"WideItemAtInfinity", "SetItemPos('it_well', 1/0, 0)",
     "return GetItemPos('it_well', 0), GetItemSize('it_well', 0)", "16777216 300"},
    {"WideItemAtMinusInfinity", "SetItemPos('it_well', -1/0, 0/0)",
     "return GetItemPos('it_well', 0), GetItemPos('it_well', 1), GetItemSize('it_well', 0)", "-16777216 0 300"},
    {"ShiftToInfinity", "SetItemShift('it_well', 1/0, -1e30)", "return GetItemPos('it_well', 1)", "-16777216"},
    // The top edge stops at the limit, half the cobweb's height above its aim.
    {"MoveCenterToInfinity", "BeginMoveCenterToEx('cobweb', 1/0, -1/0, 1e308)",
     "return GetItemCenter('cobweb', 0), GetItemCenter('cobweb', 1)", "16777216 -16777201"},
    {"MaxSizeInfinite", "SetItemMaxSize('it_well', 1/0, 1/0, 1/0, -1/0)",
     "return GetItemSize('it_well', 0), GetItemSize('it_well', 1), GetItemPos('it_well', 0)", "300 200 16777066"},
    {"MaxSizeMinusInfinite", "SetItemMaxSize('it_well', -1/0, -1/0, -1/0, 1/0)",
     "return GetItemPos('it_well', 1) <= 16777216", "true"},
    {"ScaleNaN", "SetItemScale('it_well', 0/0)", "return GetItemSize('it_well', 0), GetItemSize('it_well', 1)", "0 0"},
    {"ScaleHuge", "SetItemScale('it_well', 1e30)", "return GetItemSize('it_well', 0), GetItemSize('it_well', 1)",
     "16777216 16777216"},
    {"ScaleXYNaN", "SetItemScaleXY('it_well', 0/0, 2)", "return GetItemSize('it_well', 0), GetItemSize('it_well', 1)",
     "0 400"},
    {"StateAfterInfinity", "SetItemPos('it_well', 1/0, 1/0) SetItemState('it_well', 1e9)", nullptr, nullptr},
    {"StateAfterMinusInfinity", "SetItemPos('cup', -1/0, -1/0) SetItemState('cup', 1e9)", nullptr, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Rows, ItemGeometryNumbersTest, testing::ValuesIn(kItemGeometryCases), CaseName<TNumberCase>);

// Throws and the flashlight's spot: their targets, and the frames of the flight.
using FlightNumbersTest = TNumbersTest<TFlightCase>;

TEST_P(FlightNumbersTest, AimWithinTheWindowLimitAndEnd)
{
    const TFlightCase& c = GetParam();
    ASSERT_EQ(Eval(c.mChunk), "") << c.mChunk;
    if (c.mItem == nullptr) {
        StepAndCheck();
        EXPECT_EQ(mLight->GetSpot(), c.mTarget);
        return;
    }
    const TGameItem* item = AsGameItem(mGame->FindByName(c.mItem));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->GetMove().mActive || item->GetMoveEx().mActive);
    EXPECT_EQ(item->GetMove().mActive ? item->GetMove().mTarget : item->GetMoveEx().mTarget, c.mTarget);
    StepAndCheck();
    EXPECT_FALSE(item->GetMove().mActive || item->GetMoveEx().mActive) << "the flight ends";
    EXPECT_EQ(mGame->GetThrownItem(), nullptr);
}

const TFlightCase kFlightCases[] = {
    {"ThrowToInfinity", "cup", "ThrowItemTo('cup', 1/0, -1/0, 0.5)", {kLimit, -kLimit}},
    {"ThrowToNaN", "cup", "ThrowItemTo('cup', 0/0, 1e30, 0/0)", {0, kLimit}},
    {"ThrowExToInfinity", "cup", "ThrowItemToEx('cup', -1/0, 1/0, 0.5, 90, 0, 0)", {-kLimit, kLimit}},
    {"ThrowExNaN", "cup", "ThrowItemToEx('cup', 0/0, 0/0, 0/0, 0/0, 0, 0)", {0, 0}},
    {"ThrowExHugeSize", "cup", "ThrowItemToEx('cup', 10, 10, 0.5, 0, 1e10, 1e10)", {10, 10}},
    // A flight of infinite time ends at once, as one of no time.
    {"ThrowInfiniteTime", "cup", "ThrowItemTo('cup', 10, 20, 1/0)", {10, 20}},
    {"ThrowExInfiniteTime", "cup", "ThrowItemToEx('cup', 10, 20, -1/0, 1/0, 0, 0)", {10, 20}},
    {"MoveCenterToNaN", "cobweb", "BeginMoveCenterToEx('cobweb', 0/0, 0/0, 0/0)", {0, 0}},
    {"FlashLightToInfinity", nullptr, "MoveFlashLightTo(1/0, -1e30, true)", {kLimit, -kLimit}},
    {"FlashLightToNaN", nullptr, "MoveFlashLightTo(0/0, 0/0, true)", {0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Rows, FlightNumbersTest, testing::ValuesIn(kFlightCases), CaseName<TFlightCase>);

} // namespace
