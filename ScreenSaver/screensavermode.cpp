// The saver state, its mode, input filter, Lua view and display settings.
#include "ScreenSaver/screensavermode.h"

#include <cstdlib>
#include <utility>

#include <lua.hpp>

#include "core/foundation/tlog.h"
#include "core/foundation/tsettings.h"
#include "core/script/luabinding.h"
#include "core/script/tscript.h"
#include "platform/win32/win32.h"

using namespace LF50;

namespace Saver {

namespace {

constexpr int32_t kDefaultWidth = 1024;
constexpr int32_t kDefaultHeight = 768;
// The most screens' worth of design pixels a side of the full-screen display may have.
constexpr int32_t kMostScreens = 2;

constexpr const char* kModeConstants = "kScreenSaverModeScreenSaver = 0\n"
                                       "kScreenSaverModeScreenConfigure = 1\n"
                                       "kScreenSaverModeScreenPreview = 2\n"
                                       "kScreenSaverModeScreenPassword = 3\n";

// The setting's value as TString::ToInt reads it (no number reads as 0).
int32_t IntSetting(const char* key, int32_t fallback)
{
    return GetConfigValue(key, TString::Format("%d", fallback)).ToInt();
}

bool EndsTheSaver(const TInputEvent& event)
{
    switch (event.mKind) {
    case kEventCloseRequest:
    case kEventButtonDown:
    case kEventMouseOther:
    case kEventKeyDown:
    case kEventFullScreenChanged:
        return true;
    case kEventActiveChanged:
        return event.mCode == 0;
    default:
        return false;
    }
}

// The full-screen design is scaled into the screen: past a few times the screen's size the show
// shrinks to a dot. Each side is bounded by kMostScreens times the screen's, with the key logged.
void BoundByTheScreen(TScreenSaverDisplay& display, const char* widthKey, const char* heightKey, bool logFaults)
{
    const int32_t screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int32_t screenHeight = GetSystemMetrics(SM_CYSCREEN);
    if (screenWidth <= 0 || screenHeight <= 0)
        return;
    const struct {
        const char* mKey;
        int32_t& mSize;
        int32_t mScreen;
    } sides[] = {{widthKey, display.mWidth, screenWidth}, {heightKey, display.mHeight, screenHeight}};
    for (const auto& side : sides) {
        const int32_t most = side.mScreen * kMostScreens;
        if (side.mSize <= most)
            continue;
        if (logFaults)
            LogLine(TString::Format("[ApplyScreenSaverDisplay] The setting %s (%d) is more than %d times the screen's "
                                    "%d pixels: it is %d.",
                                    side.mKey, side.mSize, kMostScreens, side.mScreen, most));
        side.mSize = most;
    }
}

} // namespace

TScreenSaverState& GetScreenSaverState()
{
    static TScreenSaverState state;
    return state;
}

bool ParseScreenSaverMode(TScreenSaverState& state, const TString& commandLine)
{
    if (commandLine.Find("/c") >= 0) {
        state.mMode = kScreenSaverModeScreenConfigure;
        return true;
    }
    if (commandLine.Find("/p") >= 0) {
        state.mMode = kScreenSaverModeScreenPreview;
        return false;
    }
    if (commandLine.Find("/a") >= 0) {
        state.mMode = kScreenSaverModeScreenPassword;
        return false;
    }
    return true;
}

int32_t GetScreenSaverMode(const TScreenSaverState& state)
{
    return state.GetMode();
}

bool ScreenSaverInputFilter(const TInputEvent& event, TScreenSaverState& state)
{
    if (state.mMode != kScreenSaverModeScreenSaver)
        return true;
    if (EndsTheSaver(event))
        return false;
    if (event.mKind != kEventMouseMove)
        return true;
    // Steps of one screen pixel are the pointer's jitter, however far they add up; the first
    // move after the start only says where the pointer is.
    if (state.mLastX >= 0 && state.mLastY >= 0 &&
        (std::abs(event.mPixelX - state.mLastX) > 1 || std::abs(event.mPixelY - state.mLastY) > 1))
        return false;
    state.mLastX = event.mPixelX;
    state.mLastY = event.mPixelY;
    return true;
}

void RegisterScreenSaverLua(TScript* script, TScreenSaverState& state)
{
    if (script == nullptr)
        return;
    lua_State* L = script->GetLuaState();
    PushLuaClosure(L, &state, &TScreenSaverState::GetMode);
    lua_setfield(L, LUA_GLOBALSINDEX, "ScreenSaver_GetMode");
    script->DoLuaString(kModeConstants);
}

TScreenSaverDisplay ReadScreenSaverDisplay(int32_t mode, bool logFaults)
{
    TScreenSaverDisplay display;
    display.mLetterbox = IntSetting(kScreenSaverLetterboxKey, 0) != 0;
    display.mFullScreen = mode == kScreenSaverModeScreenSaver;
    const char* widthKey = display.mFullScreen ? kScreenSaverWidthKey : kScreenSaverConfigWidthKey;
    const char* heightKey =
        display.mFullScreen ? kScreenSaverHeightKey : kScreenSaverConfigHeightKey;
    const int32_t width = IntSetting(widthKey, kDefaultWidth);
    const int32_t height = IntSetting(heightKey, kDefaultHeight);
    // A size of 0 divides by zero in the letterbox and the input scaling.
    bool valid = true;
    for (const auto& [key, value] : {std::pair{widthKey, width}, std::pair{heightKey, height}}) {
        if (value >= 1)
            continue;
        valid = false;
        if (!logFaults)
            continue;
        LogLine(TString::Format("[ApplyScreenSaverDisplay] The setting %s (\"%s\") is no size of at least 1: the display "
                                "is %d x %d.",
                                key, GetConfigValue(key, ""), kDefaultWidth, kDefaultHeight));
    }
    if (valid) {
        display.mWidth = width;
        display.mHeight = height;
    }
    if (display.mFullScreen)
        BoundByTheScreen(display, widthKey, heightKey, logFaults);
    return display;
}

} // namespace Saver
