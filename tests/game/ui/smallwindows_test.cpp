// The small game windows: the modify window's size and picture, the progress bar's crops in
// pixels and its record, the click-flood lock's count and cycle on a hand-moved clock, and the
// grouping window that lets input through.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/gui/twindowmanager.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"
#include "game/base/tbuffer.h"
#include "game/core/tgame.h"
#include "game/base/tgametimer.h"
#include "game/base/draw2d.h"
#include "game/ui/tlayerwindow.h"
#include "game/ui/tlockscreen.h"
#include "game/ui/tmodifywindow.h"
#include "game/ui/tprogress.h"
#include "tests/support/gamedrawsupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Pixels whose red is the column and green the row: a drawn pixel tells which texel it shows.
std::vector<uint32_t> CoordinateImage(int width, int height)
{
    // The cast comes before the multiplication, so the pixel count is worked out in size_t. Each
    // coordinate gets one 8-bit channel, so a side must stay within 256 or its bits would spill
    // into the next channel. Column 150 of row 5, for instance, is 0xFF960500.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] =
                0xFF000000u | (static_cast<uint32_t>(x) << 16) | (static_cast<uint32_t>(y) << 8);
    return pixels;
}

// Reads one texel through a read-only lock. The pitch counts pixels, since it indexes a uint32_t
// array directly. If the lock fails the result is 0, which matches no opaque colour, so the
// caller's comparison fails instead of reading through a null pointer.
uint32_t TexelOf(const std::shared_ptr<TTexture>& texture, int x, int y)
{
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    uint32_t pixel = 0;
    if (texture->Lock(&pixels, &pitch, TTextureData::kLockReadOnly)) {
        pixel = pixels[static_cast<size_t>(y) * pitch + x];
        texture->Unlock();
    }
    return pixel;
}

// Counts the seconds its Update hook is handed.
class TCountingModify : public TModifyWindow {
public:
    // Records the value and does not call the base class, so the vector's length is the number of
    // Update calls and each entry is what Animate passed in.
    void Update(float seconds) override { mSeconds.push_back(seconds); }
    std::vector<float> mSeconds;
};

class SmallWindowsTest : public TGameDrawTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the registrations below already use mManager.
        TGameDrawTest::SetUp();
        mManager->RegisterWindowType("ModifyWindow", &TModifyWindow::Create);
        WispTest::RegisterProgramWindowTypes(*mManager, {"Progress", "LockScreen", "LayerWindow"});
    }
    void TearDown() override
    {
        // The pause applies to all game timers, not to one window. TearDown also runs after a
        // failed ASSERT, so a test that stops while paused cannot leave the timers held for the
        // next one.
        PauseAllGameTimers(false);
        TGameDrawTest::TearDown();
    }
    // Builds a window from its description and returns it as T. The result is null if creation
    // failed or if the window is of another kind; only the first case is reported here, so callers
    // assert on the pointer before using it. The IsKindOf check is what makes the static_cast
    // valid.
    template <class T>
    T* MakeAs(const std::string& description, const char* name)
    {
        TWindow* window = MakeWindow(description, name);
        EXPECT_NE(window, nullptr) << description;
        return window != nullptr && window->IsKindOf(T::GetClassId()) ? static_cast<T*>(window) : nullptr;
    }
    void Close(TWindow* window)
    {
        // Destruction is requested and then carried out at once, so a loop can build its next
        // window under the same name without meeting the previous one.
        mManager->SafeDestroyWindow(window);
        mManager->DestroyPendingWindows();
    }
    // A lock of 256 x 192 at the origin over a picture (of its size unless told): transparent but
    // for a red 16 x 16 square about its centre.
    TLockScreen* MakeLock(const std::string& keys = "alpha = 0, ", int width = 256, int height = 192)
    {
        // The square runs from 8 before the middle to 7 after it: columns 120 to 135 and rows 88
        // to 103 for the default size. Each call writes the same file name, so a later call
        // replaces the picture.
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0u);
        for (int y = height / 2 - 8; y < height / 2 + 8; ++y)
            for (int x = width / 2 - 8; x < width / 2 + 8; ++x)
                pixels[static_cast<size_t>(y) * width + x] = 0xFFFF0000u;
        WriteImage("lock.png", width, height, pixels);
        // The keys are spliced in ahead of OnActive, so they must be empty or end with a comma.
        // The window stays 256 x 192 whatever the picture's size. The handler treats an unset
        // LockShown as 0, so the global counts activations and stays nil until the first.
        return MakeAs<TLockScreen>("LockScreen { name = 'flood', x = 0, y = 0, w = 256, h = 192, image = 'lock.png', " +
                                       keys + "OnActive = 'LockShown = (LockShown or 0) + 1' }",
                                   "LockScreen");
    }
    // Moves the engine's time and runs one animation step by hand.
    void Step(TWindow* window, int32_t ms)
    {
        // The clock has to move before Animate, or the step would see no time pass. Animate is
        // expected to return true even on the step that ends the fade.
        mClock.Advance(ms);
        EXPECT_TRUE(window->Animate());
    }
};

TEST_F(SmallWindowsTest, AModifyWindowTakesRawSizesThenItsPictureOrARedStandIn)
{
    // 64 x 16 differs from every size in the descriptions and from the 32 x 32 default, so the
    // loaded size shows whether it came from the picture or from the window.
    WriteImage("bar.png", 64, 16, std::vector<uint32_t>(64 * 16, 0xFF00FF00u));
    struct Case {
        const char* keys;
        int32_t width, height;
        // After LoadTexture.
        int32_t loadedWidth, loadedHeight;
        bool red;
    };
    // The sizes before loading ignore the picture entirely: w and h count as given, zero included,
    // and 32 x 32 stands when they are absent. Loading then replaces even an explicit 10 x 10 with
    // 64 x 16, unless sizeFromImage is false or the picture is missing.
    const Case cases[] = {
        {"", 32, 32, 32, 32, false},
        {"w = 100, h = 20", 100, 20, 100, 20, false},
        {"image = 'bar.png'", 32, 32, 64, 16, false},
        {"image = 'bar.png', w = 10, h = 10", 10, 10, 64, 16, false},
        {"image = 'bar.png', sizeFromImage = false", 32, 32, 32, 32, false},
        {"image = 'missing.png', w = 40, h = 10", 40, 10, 40, 10, true},
        {"image = 'missing.png', w = 0, h = 0", 0, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        auto* window = MakeAs<TModifyWindow>(std::string("ModifyWindow { name = 'm', ") + c.keys + " }", "m");
        ASSERT_NE(window, nullptr) << c.keys;
        EXPECT_EQ(window->GetRect().GetWidth(), c.width) << c.keys;
        EXPECT_EQ(window->GetRect().GetHeight(), c.height) << c.keys;
        // Creating the window does not load its picture; the texture stays null until LoadTexture
        // is called.
        EXPECT_EQ(window->GetTexture(), nullptr) << c.keys;
        window->LoadTexture();
        EXPECT_EQ(window->GetRect().GetWidth(), c.loadedWidth) << c.keys;
        EXPECT_EQ(window->GetRect().GetHeight(), c.loadedHeight) << c.keys;
        const std::shared_ptr<TTexture>& texture = window->GetTexture();
        // The search is case-sensitive, so it finds the image key and not the "Image" inside
        // sizeFromImage.
        if (std::string(c.keys).find("image") != std::string::npos) {
            ASSERT_NE(texture, nullptr) << c.keys;
            if (c.red) {
                // At least 1 x 1: a blank texture of size 0 cannot be made.
                EXPECT_EQ(texture->GetWidth(), std::max(c.width, 1)) << c.keys;
                EXPECT_EQ(texture->GetHeight(), std::max(c.height, 1)) << c.keys;
                // Opposite corners are checked to show that the fill reaches the whole texture.
                // For the 0 x 0 window the texture is 1 x 1 and both checks read the same texel.
                EXPECT_EQ(TexelOf(texture, 0, 0), 0xFFFF0000u) << c.keys;
                EXPECT_EQ(TexelOf(texture, texture->GetWidth() - 1, texture->GetHeight() - 1), 0xFFFF0000u) << c.keys;
            }
        } else {
            EXPECT_EQ(texture, nullptr) << c.keys;
        }
        Close(window);
    }
}

TEST_F(SmallWindowsTest, UpdateGetsTheOwnClockOrElseTheGameFrameDelta)
{
    TGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    for (bool own : {true, false}) {
        // This class is not a registered window type, so the object is made by hand and given its
        // description through a Lua table. Close ends its life; it must not be deleted here as
        // well.
        auto* window = new TCountingModify();
        EXPECT_EQ(
            Eval(std::string("ModifyDescription_ = { name = 'm', own_timer = ") + (own ? "true" : "false") + " }"), "");
        std::unique_ptr<TLuaTable> table = mScript->GetGlobalTable("ModifyDescription_");
        CreateWindowFrom(window, game, table.get());
        // The two sources are given different values, 0.04 s for the frame delta and 250 ms for
        // the clock, so the number Update receives tells which one was used.
        game->SetFrameDelta(0.04f);
        mClock.Advance(250);
        EXPECT_TRUE(window->Animate());
        // One Animate must lead to exactly one Update. The assertion also guards the index on the
        // next line.
        ASSERT_EQ(window->mSeconds.size(), 1u) << own;
        EXPECT_NEAR(window->mSeconds[0], own ? 0.25f : 0.04f, 1e-6) << own;
        Close(window);
    }
}

TEST_F(SmallWindowsTest, TheBarIsCroppedToTheProgressNeverStretched)
{
    // Across: the bar's red is its column; down: its green is its row. The back is blue.
    WriteImage("across.png", 200, 20, CoordinateImage(200, 20));
    // The long side is 200, so the row still fits the green channel.
    WriteImage("down.png", 20, 200, CoordinateImage(20, 200));
    WriteImage("backacross.png", 200, 20, std::vector<uint32_t>(200 * 20, 0xFF0000FFu));
    WriteImage("backdown.png", 20, 200, std::vector<uint32_t>(20 * 200, 0xFF0000FFu));
    struct Case {
        const char* keys;
        float progress;
        // The first and last drawn bar pixel along the bar, and the texel each shows.
        int32_t first, last, firstTexel;
    };
    // A quarter of 200 pixels is 50. The plain bar fills 100 to 149 from texel 0; the reversed one
    // fills 250 to 299 from texel 150, so each texel keeps its place and only the visible part
    // changes. For progress 0 the range 0 to -1 is empty and the whole length must show the back.
    const Case cases[] = {
        {"image = 'across.png', backImage = 'backacross.png'", 0.25f, 100, 149, 0},
        {"image = 'across.png', backImage = 'backacross.png', reversed = true", 0.25f, 250, 299, 150},
        {"image = 'down.png', backImage = 'backdown.png', vertical = true", 0.25f, 100, 149, 0},
        {"image = 'down.png', backImage = 'backdown.png', vertical = true, reversed = true", 0.25f, 250, 299, 150},
        {"image = 'across.png', backImage = 'backacross.png'", 1.0f, 100, 299, 0},
        {"image = 'across.png', backImage = 'backacross.png'", 0.0f, 0, -1, 0},
    };
    for (const Case& c : cases) {
        const bool vertical = std::string(c.keys).find("vertical") != std::string::npos;
        auto* bar =
            MakeAs<TProgress>(std::string("Progress { name = 'bar', x = 100, y = 100, ") + c.keys + " }", "bar");
        ASSERT_NE(bar, nullptr) << c.keys;
        bar->SetPosition(100, 100);
        bar->SetProgress(c.progress);
        const std::vector<uint32_t> frame = DrawFrame();
        // The loop covers the window's full length, so it checks the back beyond the bar as well
        // as the bar itself.
        for (int32_t along = 100; along < 300; ++along) {
            const bool inBar = along >= c.first && along <= c.last;
            // The probe line lies at 105, five pixels into the window across the bar, which is why
            // the other channel is expected to be 5.
            const uint32_t pixel = vertical ? At(frame, 105, along) : At(frame, along, 105);
            // Without stretching, the texel advances by one per pixel. For the reversed bar, pixel
            // 260 must show texel 150 + 260 - 250 = 160. Outside the bar the value is not used.
            const uint32_t texel = static_cast<uint32_t>(c.firstTexel + along - c.first);
            const uint32_t expected = !inBar ? 0xFF0000FFu
                : vertical                   ? 0xFF000000u | (5u << 16) | (texel << 8)
                                             : 0xFF000000u | (texel << 16) | (5u << 8);
            EXPECT_TRUE(NearColour(pixel, expected, 1)) << c.keys << " p " << c.progress << " at " << along;
        }
        // Outside the window nothing is drawn.
        EXPECT_EQ(At(frame, 99, 99), 0xFF000000u) << c.keys;
        // The drawing state is back at its defaults.
        const TDraw2DState& state = GetDraw2DState();
        // This state outlives the window's own drawing, so a crop left in it would shift or scale
        // whatever is drawn next.
        EXPECT_EQ(state.mAddressMode, 0) << c.keys;
        EXPECT_TRUE(state.mViewportRelative) << c.keys;
        EXPECT_FALSE(state.mTextureScaling) << c.keys;
        EXPECT_EQ(state.mTextureOffset.x, 0.0f) << c.keys;
        EXPECT_EQ(state.mTextureOffset.y, 0.0f) << c.keys;
        EXPECT_EQ(state.mTextureScale.x, 1.0f) << c.keys;
        EXPECT_EQ(state.mTextureScale.y, 1.0f) << c.keys;
        Close(bar);
    }
}

TEST_F(SmallWindowsTest, TheBackgroundSizesTheBarAndAMissingBarIsRed)
{
    WriteImage("small.png", 50, 10, std::vector<uint32_t>(50 * 10, 0xFF00FF00u));
    WriteImage("back.png", 120, 30, std::vector<uint32_t>(120 * 30, 0xFF0000FFu));
    struct Case {
        const char* keys;
        int32_t width, height;
    };
    // When both pictures are present the back decides the size, unless backNeed is false. With
    // sizeFromImage false, or with the bar's picture missing, w and h hold.
    const Case cases[] = {
        {"image = 'small.png'", 50, 10},
        {"image = 'small.png', backImage = 'back.png'", 120, 30},
        {"image = 'small.png', backImage = 'back.png', backNeed = false", 50, 10},
        {"image = 'small.png', backImage = 'back.png', sizeFromImage = false, w = 70, h = 7", 70, 7},
        {"image = 'nothing.png', w = 60, h = 8", 60, 8},
    };
    for (const Case& c : cases) {
        auto* bar = MakeAs<TProgress>(std::string("Progress { name = 'bar', progress = 1, ") + c.keys + " }", "bar");
        ASSERT_NE(bar, nullptr) << c.keys;
        EXPECT_EQ(bar->GetRect().GetWidth(), c.width) << c.keys;
        EXPECT_EQ(bar->GetRect().GetHeight(), c.height) << c.keys;
        Close(bar);
    }
    // The missing bar shows as red over the window's whole size.
    auto* red = MakeAs<TProgress>("Progress { name = 'bar', x = 0, y = 0, w = 60, h = 8, image = 'nothing.png', "
                                  "progress = 1 }",
                                  "bar");
    ASSERT_NE(red, nullptr);
    red->SetPosition(10, 10);
    const std::vector<uint32_t> frame = DrawFrame();
    EXPECT_EQ(At(frame, 10, 10), 0xFFFF0000u);
    // The last pixel inside is 10 + 60 - 1 = 69 across and 10 + 8 - 1 = 17 down; column 70 is the
    // first one outside.
    EXPECT_EQ(At(frame, 69, 17), 0xFFFF0000u);
    EXPECT_EQ(At(frame, 70, 17), 0xFF000000u);
}

TEST_F(SmallWindowsTest, SetProgressClampsTheTagDoesNotAndTheRecordKeepsIt)
{
    auto* bar = MakeAs<TProgress>("Progress { name = 'bar', progress = 1.5, color = { 1, 0.5, 0, 0.8 } }", "bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->GetProgress(), 1.5f);
    // NaN is listed because it compares false with everything, so a clamp made of plain
    // comparisons could let it through; it must become 0. The first entry spells out std::pair so
    // that the bare braces after it can take the same type.
    for (auto [value, expected] : {std::pair{-0.5f, 0.0f}, {0.4f, 0.4f}, {2.0f, 1.0f}, {NAN, 0.0f}}) {
        bar->SetProgress(value);
        EXPECT_FLOAT_EQ(bar->GetProgress(), expected) << value;
    }
    bar->SetProgress(0.625f);
    TBuffer record;
    bar->Serialize(record);
    // The record is 21 bytes long, and the progress is its last four.
    EXPECT_EQ(record.GetSize(), 4 * 4 + 1 + 4);

    auto* loaded = MakeAs<TProgress>("Progress { name = 'loaded' }", "loaded");
    ASSERT_NE(loaded, nullptr);
    // Reading continues from the buffer's current position, so the record is rewound first.
    record.SetPosition(0);
    ASSERT_TRUE(loaded->Deserialize(record));
    EXPECT_FLOAT_EQ(loaded->GetProgress(), 0.625f);
    EXPECT_FLOAT_EQ(loaded->GetColor().g, 0.5f);
    EXPECT_FLOAT_EQ(loaded->GetAlpha(), 0.8f);

    // Without its progress the record fails and the window stays as it was, colour included.
    auto* kept = MakeAs<TProgress>("Progress { name = 'kept', progress = 0.25, color = { 0, 0, 1, 1 } }", "kept");
    ASSERT_NE(kept, nullptr);
    TBuffer shortRecord;
    // Dropping 2 of the 21 bytes cuts the progress in half while the colour before it stays
    // readable. A loader that stored the colour before it had read everything would therefore show
    // up in the colour checks below.
    shortRecord.WriteBytes(record.GetData(), record.GetSize() - 2);
    shortRecord.SetPosition(0);
    TLogCapture log;
    EXPECT_FALSE(kept->Deserialize(shortRecord));
    EXPECT_EQ(log.Matching("[TProgress::Deserialize]").size(), 1u);
    EXPECT_FLOAT_EQ(kept->GetProgress(), 0.25f);
    EXPECT_FLOAT_EQ(kept->GetColor().b, 1.0f);
    EXPECT_FLOAT_EQ(kept->GetColor().r, 0.0f);
}

TEST_F(SmallWindowsTest, TheFifthCountedClickShowsTheLockOnceAndASixthIsIgnored)
{
    TLockScreen* lock = MakeLock();
    ASSERT_NE(lock, nullptr);
    // The name in the description, 'flood', does not stick: the window is called LockScreen, which
    // is also the name MakeLock looks it up by.
    EXPECT_EQ(lock->GetName(), TString("LockScreen"));
    EXPECT_FALSE(lock->IsShown());
    // A hidden lock does not take the press, so it can reach the windows below.
    EXPECT_FALSE(lock->OnMouseDown(TPoint(1, 1)));
    for (int i = 1; i <= 4; ++i)
        lock->RegisterClick(TPoint(10 * i, 20));
    EXPECT_EQ(lock->GetClickCount(), 4);
    EXPECT_FALSE(lock->IsShown());
    EXPECT_EQ(Eval("return LockShown"), "nil");

    // A click something used sets the count back.
    ResetLockScreenClicks();
    EXPECT_EQ(lock->GetClickCount(), 0);
    for (int i = 1; i <= 4; ++i)
        lock->RegisterClick(TPoint(10 * i, 20));
    EXPECT_FALSE(lock->IsShown());
    // The fifth click goes through the free function, which must feed the same count as the four
    // direct calls. Its point differs from theirs, so the last-click check can tell it apart.
    RegisterLockScreenClick(lock, TPoint(60, 50));
    EXPECT_TRUE(lock->IsShown());
    EXPECT_FLOAT_EQ(lock->GetAlpha(), 1.0f);
    EXPECT_EQ(lock->GetClickCount(), 0);
    EXPECT_EQ(Eval("return LockShown"), "1");
    // While shown, the lock takes presses only; releases and moves are still passed on.
    EXPECT_TRUE(lock->OnMouseDown(TPoint(1, 1)));
    EXPECT_FALSE(lock->OnMouseUp(TPoint(1, 1)));
    EXPECT_FALSE(lock->OnMouseMove(TPoint(1, 1)));

    // Neither a further click nor a direct Activate may restart a shown lock. Otherwise the count
    // or the last click would change, or LockShown would reach 2.
    lock->RegisterClick(TPoint(200, 150));
    lock->Activate();
    EXPECT_EQ(lock->GetClickCount(), 0);
    EXPECT_EQ(lock->GetLastClick(), TPoint(60, 50));
    EXPECT_EQ(Eval("return LockShown"), "1");

    // The picture's centre lies on the last click.
    const std::vector<uint32_t> frame = DrawFrame();
    // Around the click at (60, 50) the square covers 52 to 67 across and 42 to 57 down, so (54,
    // 44) is red too. The window's centre, (128, 96), would be red if the picture had not been
    // moved, and (40, 50) lies left of the square.
    EXPECT_TRUE(NearColour(At(frame, 60, 50), 0xFFFF0000u, 2));
    EXPECT_TRUE(NearColour(At(frame, 54, 44), 0xFFFF0000u, 2));
    EXPECT_EQ(At(frame, 128, 96), 0xFF000000u);
    EXPECT_EQ(At(frame, 40, 50), 0xFF000000u);
    EXPECT_FALSE(GetDraw2DState().mTextureScaling);
    EXPECT_EQ(GetDraw2DState().mTextureOffset.x, 0.0f);
}

// A picture smaller than the window shows at its own size, centred on the click, and nowhere else.
TEST_F(SmallWindowsTest, ASmallLockPictureShowsAtItsOwnSizeOnTheClick)
{
    TLockScreen* lock = MakeLock("alpha = 0, ", 32, 32);
    ASSERT_NE(lock, nullptr);
    for (int i = 0; i < TLockScreen::kClicksToLock; ++i)
        lock->RegisterClick(TPoint(150, 100));
    ASSERT_TRUE(lock->IsShown());
    // The square spans 142 to 157 across and 92 to 107 down. Stretched to the window it would be
    // 128 x 96, and the three points expected to be black would all turn red.
    const std::vector<uint32_t> frame = DrawFrame();
    EXPECT_TRUE(NearColour(At(frame, 150, 100), 0xFFFF0000u, 2));
    EXPECT_TRUE(NearColour(At(frame, 144, 94), 0xFFFF0000u, 2));
    EXPECT_EQ(At(frame, 140, 100), 0xFF000000u);
    EXPECT_EQ(At(frame, 150, 110), 0xFF000000u);
    EXPECT_EQ(At(frame, 128, 96), 0xFF000000u);
}

TEST_F(SmallWindowsTest, TheLockShowsTwoSecondsFadesHalfASecondAndHoldsWhilePaused)
{
    TLockScreen* lock = MakeLock();
    ASSERT_NE(lock, nullptr);
    // Activate shows the lock directly, without five clicks, and runs OnActive as they would; that
    // is why LockShown reads 2 after the later round.
    lock->Activate();
    struct StepCase {
        int32_t ms;
        float alpha;
    };
    // The steps add up to 1000, 1900, 2000, 2250, 2375 and 2575 ms. Alpha is still full at exactly
    // 2000, then falls over 500 ms: at 2250 it is 1 - 250 / 500 = 0.5. The last step overshoots
    // the end by 75 ms and must stop at 0, not go negative.
    const StepCase steps[] = {{1000, 1.0f}, {900, 1.0f}, {100, 1.0f}, {250, 0.5f}, {125, 0.25f}, {200, 0.0f}};
    int32_t total = 0;
    for (const StepCase& s : steps) {
        Step(lock, s.ms);
        total += s.ms;
        EXPECT_NEAR(lock->GetAlpha(), s.alpha, 1e-5) << total;
    }
    EXPECT_FALSE(lock->IsShown());
    EXPECT_FALSE(lock->OnMouseDown(TPoint(1, 1)));
    EXPECT_EQ(DrawFrame()[0], 0xFF000000u);

    // Counting starts again; a paused game holds a shown lock.
    for (int i = 0; i < TLockScreen::kClicksToLock; ++i)
        lock->RegisterClick(TPoint(5, 5));
    EXPECT_TRUE(lock->IsShown());
    EXPECT_EQ(Eval("return LockShown"), "2");
    Step(lock, 1500);
    PauseAllGameTimers(true);
    // Five seconds would outlast the whole cycle if they counted. The time shown must stay at 1.5
    // s, and after the pause 1500 + 750 = 2250 ms gives half alpha, so the paused time is not
    // caught up later.
    Step(lock, 5000);
    EXPECT_FLOAT_EQ(lock->GetAlpha(), 1.0f);
    EXPECT_NEAR(lock->GetTimeShown(), 1.5f, 1e-5);
    PauseAllGameTimers(false);
    Step(lock, 750);
    EXPECT_NEAR(lock->GetAlpha(), 0.5f, 1e-5);
}

TEST_F(SmallWindowsTest, ALockWithoutAlphaZeroStartsShown)
{
    // Empty keys leave out alpha = 0, so the lock is visible from creation and, being shown, does
    // not count clicks.
    TLockScreen* lock = MakeLock("");
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(lock->IsShown());
    lock->RegisterClick(TPoint(5, 5));
    EXPECT_EQ(lock->GetClickCount(), 0);
}

TEST_F(SmallWindowsTest, ALayerWindowDrawsNothingAndLetsPressesAndMovesThrough)
{
    // The probe takes presses and moves and covers the same rectangle as the layer, so a press at
    // (50, 50) appears in its journal only if the layer lets it through.
    TProbeWindow* below = Make("below", TRect(0, 0, 400, 300));
    below->mTakeDown = true;
    below->mTakeMove = true;
    TWindow* layer = MakeWindow("LayerWindow { name = 'layer', x = 0, y = 0, w = 400, h = 300 }", "layer");
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(layer->IsKindOf(TLayerWindow::GetClassId()));
    Event(kEventMouseMove, 50, 50);
    Event(kEventButtonDown, 50, 50);
    EXPECT_NE(std::find(mJournal.begin(), mJournal.end(), "below:down@50,50"), mJournal.end())
        << testing::PrintToString(mJournal);
    // The frame is 1024 pixels wide, so this index is column 50 of row 50, inside the layer.
    EXPECT_EQ(DrawFrame()[50 * 1024 + 50], 0xFF000000u);
}

} // namespace
