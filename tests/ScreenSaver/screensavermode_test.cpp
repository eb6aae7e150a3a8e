// The saver's shell without a window: the mode from the command line, the input filter over
// every event kind and mouse moves, the Lua view of the mode, and the display the settings ask
// for.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "ScreenSaver/screensavermode.h"
#include "core/foundation/tsettings.h"
#include "core/script/tscript.h"
#include "platform/win32/win32_testing.h"
#include "tests/support/logsupport.h"

using namespace LF50;
using namespace Saver;

namespace {

// Each row parses one command line into a fresh state that already holds a mode, so a text that
// matches nothing can be told from one that selects mode 0: "" started in mode 1 has to leave 1
// behind. Rows with two switches pin the search order rather than the order in the text, as "/p
// /c" gives mode 1 although "/p" comes first.
TEST(ScreenSaverModeTest, TheCommandLineChoosesTheModeByTheFirstSwitchFound)
{
    struct Case {
        const char* mCommandLine;
        int32_t mStartMode;  // the mode before the parse
        int32_t mMode;
        // The parser's return value. In the rows below it is false exactly where the resulting
        // mode is 2 or 3, and true for 0 and 1.
        bool mStarts;
    };
    const Case cases[] = {
        {"/s", 0, 0, true},
        {"", 0, 0, true},
        {"", 1, 1, true},          // nothing found keeps the mode
        {"/c:1234", 0, 1, true},   // a colon and a window handle behind the switch
        {"/p 5678", 0, 2, false},
        {"/a 1", 0, 3, false},
        {"/C", 0, 0, true},        // capitals match nothing
        {"/P 5678", 0, 0, true},
        {"/p /c", 0, 1, true},     // "/c" is looked for first
        {"/a /p", 0, 2, false},    // then "/p"
        {"x/cy", 0, 1, true},      // anywhere in the text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.mCommandLine + "\"");
        TScreenSaverState state;
        state.mMode = c.mStartMode;
        EXPECT_EQ(ParseScreenSaverMode(state, c.mCommandLine), c.mStarts);
        EXPECT_EQ(GetScreenSaverMode(state), c.mMode);
    }
}

// A word no switch takes is named once in the log, cut to a readable length; the documented
// switches, a window handle behind "/c" or "/p" and "--developer" say nothing.
TEST(ScreenSaverModeTest, AWordNoSwitchTakesIsNamedOnceInTheLog)
{
    // Far longer than the 200 characters allowed for a log line, so the parser has to cut the word
    // before it logs it.
    const std::string huge(5000, 'x');
    struct Case {
        std::string mCommandLine;
        int32_t mMode;
        const char* mLogged;  // the line's quoted word and what follows it, or null for no line
    };
    // A number is accepted behind "/c" and "/p" but not behind "/s", so "/s 1234" names "1234".
    // Several unknown words still share one line: "/c /x -y" quotes the first and counts the other
    // as "nor 1 more", while the mode is still taken from "/c".
    const Case cases[] = {
        {"", 0, nullptr},
        {"/s", 0, nullptr},
        {"/c:1234", 1, nullptr},
        {"/c 1234", 1, nullptr},
        {"/p 5678", 2, nullptr},
        {"/a", 3, nullptr},
        {"/s --developer", 0, nullptr},
        {"/x", 0, "\"/x\" is not understood:"},
        {"/S", 0, "\"/S\" is not understood:"},
        {"-s", 0, "\"-s\" is not understood:"},
        {"/s 1234", 0, "\"1234\" is not understood:"},
        {"/c /x -y", 1, "\"/x\" is not understood (nor 1 more):"},
        {huge, 0, "\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" is not understood:"},
    };
    for (const Case& c : cases) {
        // Shortened for the trace, since the last row would otherwise print all 5000 characters
        // with a failure.
        SCOPED_TRACE("\"" + c.mCommandLine.substr(0, 20) + "\"");
        // The capture belongs to one row and has to exist before the parse; the count of one line
        // below would fail if it also held the lines of earlier rows.
        WispTest::TLogCapture log;
        TScreenSaverState state;
        ParseScreenSaverMode(state, c.mCommandLine.c_str());
        EXPECT_EQ(state.mMode, c.mMode);
        const std::vector<std::string> lines = log.Matching("[Saver::ParseScreenSaverMode]");
        if (c.mLogged == nullptr) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        // An assertion that ends the test, because the checks after it index the first line and
        // would read past an empty vector.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.mLogged), std::string::npos) << lines[0];
        EXPECT_LT(lines[0].size(), 200u);
    }
    // The display's own reading of the command line says nothing.
    WispTest::TLogCapture log;
    TScreenSaverState scratch;
    // The same text logs a line in the table above, where the third argument is left at its
    // default, so the silence here comes from passing false.
    ParseScreenSaverMode(scratch, "/x", false);
    EXPECT_TRUE(log.Matching("[Saver::ParseScreenSaverMode]").empty());
}

// Every event is tried in all four modes, each time with a new state. Mouse moves have no row,
// because their outcome depends on the moves before them; the next test covers them.
TEST(ScreenSaverModeTest, OnlyTheSaverModeEndsOnTheUsersSigns)
{
    struct Case {
        TInputEvent mEvent;
        bool mEndsTheSaver;
    };
    // The code matters for some kinds: losing activation (0) ends the saver and gaining it (1)
    // does not, while a full-screen change ends it with either value. A key ends it on the press,
    // and the release and the character pass.
    const Case cases[] = {
        {{kEventCloseRequest, 0}, true},
        {{kEventCloseRequest, 15}, true},
        {{kEventButtonDown, kMouseLeft, 10, 10}, true},
        {{kEventButtonDown, kMouseMiddle, 10, 10}, true},
        {{kEventMouseOther, kMouseRightDown, 10, 10}, true},
        {{kEventMouseOther, kMouseRightUp, 10, 10}, true},
        {{kEventMouseOther, kMouseMiddleUp, 10, 10}, true},
        {{kEventMouseOther, kMouseWheelForward, 10, 10}, true},
        {{kEventMouseOther, kMouseWheelBack, 10, 10}, true},
        {{kEventKeyDown, 'A'}, true},
        {{kEventFullScreenChanged, 0}, true},
        {{kEventFullScreenChanged, 1}, true},
        {{kEventActiveChanged, 0}, true},
        {{kEventActiveChanged, 1}, false},
        {{kEventLeftButtonUp, 0, 10, 10}, false},
        {{kEventMouseLeave, 0}, false},
        {{kEventKeyUp, 'A'}, false},
        {{kEventCharacter, 'a'}, false},
        {{kEventDisplayChanged, 0}, false},
        {{kEventGesture, 0}, false},
        {{99, 0}, false},
    };
    for (const int32_t mode : {0, 1, 2, 3}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("mode " + std::to_string(mode) + ", kind " + std::to_string(c.mEvent.mKind) + ", code " +
                         std::to_string(c.mEvent.mCode));
            TScreenSaverState state;
            state.mMode = mode;
            // The filter returns true to let an event through. A key press in mode 0 expects 0 !=
            // 0 || !true, which is false; the same press in mode 1 expects true, as do all other
            // events outside mode 0.
            EXPECT_EQ(ScreenSaverInputFilter(c.mEvent, state), mode != 0 || !c.mEndsTheSaver);
        }
    }
}

// A move as the shell makes it: the point in the window's (the screen's) pixels, and in design
// coordinates at the given design pixels per screen pixel.
TInputEvent PointerMove(int32_t x, int32_t y, int32_t designPerPixel = 1)
{
    // The constructor takes design coordinates and the pixel fields are set separately. With x =
    // 102 and two design pixels per screen pixel, the event carries 204 here and 102 in mPixelX.
    TInputEvent move(kEventMouseMove, 0, x * designPerPixel, y * designPerPixel);
    move.mPixelX = x;
    move.mPixelY = y;
    return move;
}

TEST(ScreenSaverModeTest, MovesEndTheSaverOnlyAfterARecordedPointAndAStepOverOneScreenPixel)
{
    struct Move {
        int32_t mX; // screen pixels
        int32_t mY;
        bool mPasses;
    };
    struct Case {
        const char* mName;
        int32_t mMode;
        std::vector<Move> mMoves;
        int32_t mDesignPerPixel = 1;
    };
    // A step is measured from the last accepted point, not from the first. The drift therefore
    // gets from 0,0 to 4,4 in passing steps of one pixel, though a direct jump of two would end
    // the saver. After x = -5 there is no usable point to compare with, so the jump to 300,300
    // passes, and 310,300 is then refused as ten pixels away. In the large design a one-pixel step
    // is two design pixels, so measuring design coordinates would wrongly refuse it.
    const Case cases[] = {
        {"the first move only records", 0, {{500, 400, true}}},
        {"one pixel each way passes", 0, {{100, 100, true}, {101, 101, true}, {100, 100, true}, {99, 99, true}}},
        {"two pixels in x end it", 0, {{100, 100, true}, {102, 100, false}}},
        {"two pixels back in y end it", 0, {{100, 100, true}, {100, 98, false}}},
        {"a slow drift never ends it", 0, {{0, 0, true}, {1, 1, true}, {2, 2, true}, {3, 3, true}, {4, 4, true}}},
        {"a negative point disables the test once", 0, {{-5, 100, true}, {300, 300, true}, {310, 300, false}}},
        {"configure mode lets every move through", 1, {{100, 100, true}, {400, 100, true}}},
        // A design twice the screen: a screen pixel is two design pixels, and still the jitter.
        {"a large design counts screen pixels", 0, {{100, 100, true}, {101, 101, true}, {100, 100, true}, {102, 100, false}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // One state serves all the moves of a case, since the filter keeps the last point in it; a
        // new state for each move would let every one pass as a first move.
        TScreenSaverState state;
        state.mMode = c.mMode;
        for (const Move& move : c.mMoves) {
            SCOPED_TRACE(std::to_string(move.mX) + "," + std::to_string(move.mY));
            EXPECT_EQ(ScreenSaverInputFilter(PointerMove(move.mX, move.mY, c.mDesignPerPixel), state), move.mPasses);
        }
    }
    // Only accepted moves in the saver mode are recorded.
    TScreenSaverState state;
    ScreenSaverInputFilter(PointerMove(100, 100), state);
    // This move is refused, 200 pixels from the recorded point, and must leave that point at
    // 100,100.
    ScreenSaverInputFilter(PointerMove(300, 300), state);
    EXPECT_EQ(state.mLastX, 100);
    EXPECT_EQ(state.mLastY, 100);
    TScreenSaverState configure;
    configure.mMode = kScreenSaverModeScreenConfigure;
    ScreenSaverInputFilter(PointerMove(100, 100), configure);
    // Still the starting value for "no point", so the move passed without being recorded.
    EXPECT_EQ(configure.mLastX, -1);
}

TEST(ScreenSaverModeTest, TheProcessStateStartsInTheSaverModeWithNoPoint)
{
    const TScreenSaverState& state = GetScreenSaverState();
    // Both calls have to return the same object, as the whole process shares one state. The other
    // tests here work on states of their own, which leaves this one at its starting values.
    EXPECT_EQ(&state, &GetScreenSaverState());
    EXPECT_EQ(state.mMode, kScreenSaverModeScreenSaver);
    EXPECT_EQ(state.mLastX, -1);
    EXPECT_EQ(state.mLastY, -1);
}

TEST(ScreenSaverModeTest, ScriptsReadTheModeAndItsConstants)
{
    auto script = std::make_unique<TScript>();
    TScreenSaverState state;
    state.mMode = kScreenSaverModeScreenConfigure;
    // The registered function goes on reading this state object, so the state has to live for as
    // long as a script may call the function.
    RegisterScreenSaverLua(script.get(), state);
    lua_State* L = script->GetLuaState();
    // Runs a chunk and returns its result as a number. A chunk that fails gives -1, which is none
    // of the expected values 0 to 3, so a Lua error shows up as a failed comparison.
    const auto number = [L](const char* chunk) {
        if (luaL_dostring(L, chunk) != 0)
            return -1.0;
        const double value = lua_tonumber(L, -1);
        // The result is popped after it is read, so that the next chunk starts with a balanced
        // stack.
        lua_pop(L, 1);
        return value;
    };
    EXPECT_EQ(number("return ScreenSaver_GetMode()"), 1.0);
    // The closure reads the state at each call, not at its registration.
    state.mMode = kScreenSaverModeScreenSaver;
    // Extra arguments are ignored, and the answer has changed from 1 to 0 without a second
    // registration.
    EXPECT_EQ(number("return ScreenSaver_GetMode('ignored', 7)"), 0.0);
    EXPECT_EQ(number("return kScreenSaverModeScreenSaver"), 0.0);
    EXPECT_EQ(number("return kScreenSaverModeScreenConfigure"), 1.0);
    EXPECT_EQ(number("return kScreenSaverModeScreenPreview"), 2.0);
    EXPECT_EQ(number("return kScreenSaverModeScreenPassword"), 3.0);
}

// Fixes the screen at 1024 x 768, because the size limits in the expected values are multiples of
// it and would otherwise depend on the machine running the test.
class ScreenSaverDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const RECT screen{0, 0, 1024, 768};
        OverrideScreenForTesting(&screen, &screen);
    }
    void TearDown() override
    {
        // The settings store is a single shared instance and the screen override also outlasts the
        // test object, so both are undone here to keep them out of later tests.
        TSettingsStore::Instance().Clear();
        OverrideScreenForTesting(nullptr, nullptr);
    }
};

TEST_F(ScreenSaverDisplayTest, EachModeReadsItsOwnSizeAndABadSizeFallsBackWithItsKeyLogged)
{
    struct Case {
        const char* mName;
        // Values are given as text, because the malformed ones must reach the reader exactly as
        // written.
        std::vector<std::pair<const char*, const char*>> mSettings;
        int32_t mMode;
        TScreenSaverDisplay mDisplay;
        const char* mLogged;  // a key named in the log, or null for no line
    };
    // A malformed or non-positive number drops the pair: width "800" with height "0" gives 1024 x
    // 768, not 800 x 768. In the saver mode a number that is only too large is cut on its own to
    // twice the screen, so 99999 x 1536 becomes 2048 x 1536, and so does a number past the int
    // range. The windowed configuration mode has no such limit. Only mode 0 is full screen, and
    // the letterbox row with "yes" leaves the flag off.
    const Case cases[] = {
        {"defaults", {}, 0, {1024, 768, true, false}, nullptr},
        {"defaults windowed", {}, 1, {1024, 768, false, false}, nullptr},
        {"800 x 600", {{"screensaver_width", "800"}, {"screensaver_height", "600"}}, 0, {800, 600, true, false}, nullptr},
        {"the saver size is not the configuration's",
         {{"screensaver_width", "800"}, {"screensaver_height", "600"}}, 1, {1024, 768, false, false}, nullptr},
        {"configuration size",
         {{"screensaver_config_dialog_width", "800"}, {"screensaver_config_dialog_height", "600"}}, 1,
         {800, 600, false, false}, nullptr},
        {"letterbox", {{"screensaver_letterbox", "1"}}, 3, {1024, 768, false, true}, nullptr},
        {"letterbox text", {{"screensaver_letterbox", "yes"}}, 0, {1024, 768, true, false}, nullptr},
        // Only whole decimal numbers are sizes; the value is logged as written.
        {"a number and text", {{"screensaver_width", "640px"}, {"screensaver_height", "480"}}, 0,
         {1024, 768, true, false}, "screensaver_width (\"640px\")"},
        {"an exponent", {{"screensaver_width", "1e3"}, {"screensaver_height", "768"}}, 0, {1024, 768, true, false},
         "screensaver_width (\"1e3\")"},
        {"a fraction with an exponent", {{"screensaver_width", "1024"}, {"screensaver_height", "7.5e2"}}, 0,
         {1024, 768, true, false}, "screensaver_height (\"7.5e2\")"},
        {"a sign", {{"screensaver_config_dialog_width", "+800"}}, 1, {1024, 768, false, false},
         "screensaver_config_dialog_width (\"+800\")"},
        {"a blank", {{"screensaver_width", " 800"}, {"screensaver_height", "600"}}, 0, {1024, 768, true, false},
         "screensaver_width (\" 800\")"},
        {"empty", {{"screensaver_height", ""}}, 0, {1024, 768, true, false}, "screensaver_height (\"\")"},
        {"no number", {{"screensaver_width", "abc"}, {"screensaver_height", "600"}}, 0, {1024, 768, true, false},
         "screensaver_width (\"abc\")"},
        {"zero", {{"screensaver_width", "800"}, {"screensaver_height", "0"}}, 0, {1024, 768, true, false},
         "screensaver_height"},
        {"negative configuration", {{"screensaver_config_dialog_width", "-800"}}, 1, {1024, 768, false, false},
         "screensaver_config_dialog_width"},
        // On the 1024 x 768 screen: a design larger than the screen is scaled into it, up to twice
        // its size; past that the show would be a speck.
        {"larger than the screen", {{"screensaver_width", "1600"}, {"screensaver_height", "1200"}}, 0,
         {1600, 1200, true, false}, nullptr},
        {"twice the screen", {{"screensaver_width", "2048"}, {"screensaver_height", "1536"}}, 0,
         {2048, 1536, true, false}, nullptr},
        {"a huge width", {{"screensaver_width", "99999"}, {"screensaver_height", "1536"}}, 0,
         {2048, 1536, true, false}, "screensaver_width"},
        {"a huge height", {{"screensaver_width", "1024"}, {"screensaver_height", "99999"}}, 0,
         {1024, 1536, true, false}, "screensaver_height"},
        {"past the int range", {{"screensaver_width", "2147483648"}, {"screensaver_height", "768"}}, 0,
         {2048, 768, true, false}, "screensaver_width (\"2147483648\")"},
        {"far past the int range", {{"screensaver_width", "1024"}, {"screensaver_height", "99999999999999999999"}}, 0,
         {1024, 1536, true, false}, "screensaver_height (\"99999999999999999999\")"},
        {"a huge window is the window mode's to fit",
         {{"screensaver_config_dialog_width", "99999"}, {"screensaver_config_dialog_height", "99999"}}, 1,
         {99999, 99999, false, false}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // Without this, the sizes of an earlier row would still be set for rows that give only one
        // key or none.
        TSettingsStore::Instance().Clear();
        for (const auto& [key, value] : c.mSettings)
            SetConfigValue(key, value);
        WispTest::TLogCapture log;
        const TScreenSaverDisplay display = ReadScreenSaverDisplay(c.mMode);
        EXPECT_EQ(display.mWidth, c.mDisplay.mWidth);
        EXPECT_EQ(display.mHeight, c.mDisplay.mHeight);
        EXPECT_EQ(display.mFullScreen, c.mDisplay.mFullScreen);
        EXPECT_EQ(display.mLetterbox, c.mDisplay.mLetterbox);
        const std::vector<std::string> lines = log.Matching("[ApplyScreenSaverDisplay]");
        if (c.mLogged == nullptr) {
            EXPECT_TRUE(lines.empty());
        } else {
            // One line at most is expected for a row, and the test stops here if there is none,
            // before the first line is read.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(c.mLogged), std::string::npos) << lines[0];
        }
    }
}

} // namespace
