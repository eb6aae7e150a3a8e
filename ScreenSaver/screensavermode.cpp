// The saver state, its mode, input filter, Lua view and display settings.
#include "ScreenSaver/screensavermode.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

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
// The most characters of a switch not understood that its log line shows.
constexpr int32_t kMostSwitchCharacters = 40;

constexpr const char* kModeConstants = "kScreenSaverModeScreenSaver = 0\n"
                                       "kScreenSaverModeScreenConfigure = 1\n"
                                       "kScreenSaverModeScreenPreview = 2\n"
                                       "kScreenSaverModeScreenPassword = 3\n";

// The setting's value as TString::ToInt reads it (no number reads as 0).
int32_t IntSetting(const char* key, int32_t fallback)
{
    return GetConfigValue(key, TString::Format("%d", fallback)).ToInt();
}

// One side of the display as its setting gives it: the text as written, and the size when the text
// is a whole decimal number (digits only; past the int range it reads as the range's end), else 0.
// A leading number alone ("1e3", "7.5e2", "640px") is no size: it would make a thin strip.
struct TSizeSetting {
    const char* mKey;
    TString mText;
    int32_t mSize = 0;
};

TSizeSetting ReadSizeSetting(const char* key, int32_t fallback)
{
    TSizeSetting side{key, GetConfigValue(key, TString::Format("%d", fallback))};
    const std::string_view text = side.mText.View();
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return side;
    int64_t size = 0;
    for (const char digit : text)
        size = std::min<int64_t>(size * 10 + (digit - '0'), INT32_MAX);
    side.mSize = static_cast<int32_t>(size);
    return side;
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
// shrinks to a dot. Each side is bounded by kMostScreens times the screen's, with the key and the
// value as written logged.
void BoundByTheScreen(TScreenSaverDisplay& display, const TSizeSetting& width, const TSizeSetting& height,
                      bool logFaults)
{
    const int32_t screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int32_t screenHeight = GetSystemMetrics(SM_CYSCREEN);
    if (screenWidth <= 0 || screenHeight <= 0)
        return;
    const struct {
        const TSizeSetting& mSetting;
        int32_t& mSize;
        int32_t mScreen;
    } sides[] = {{width, display.mWidth, screenWidth}, {height, display.mHeight, screenHeight}};
    for (const auto& side : sides) {
        const int32_t most = side.mScreen * kMostScreens;
        if (side.mSize <= most)
            continue;
        if (logFaults)
            LogLine(TString::Format("[ApplyScreenSaverDisplay] The setting %s (\"%s\") is more than %d times the "
                                    "screen's %d pixels: it is %d.",
                                    side.mSetting.mKey, side.mSetting.mText, kMostScreens, side.mScreen, most));
        side.mSize = most;
    }
}

// The words of the command line that no switch takes: anything but "/s", "--developer", a word
// holding one of the mode switches (found anywhere, as the mode is) and the window handle that
// may follow "/c" or "/p" as a word of its own.
std::vector<std::string_view> UnknownSwitches(std::string_view commandLine)
{
    std::vector<std::string_view> unknown;
    std::string_view previous;
    size_t at = 0;
    while ((at = commandLine.find_first_not_of(" \t", at)) != std::string_view::npos) {
        const size_t end = std::min(commandLine.find_first_of(" \t", at), commandLine.size());
        const std::string_view word = commandLine.substr(at, end - at);
        at = end;
        const bool modeSwitch = word.find("/c") != std::string_view::npos ||
            word.find("/p") != std::string_view::npos || word.find("/a") != std::string_view::npos;
        const bool handle = (previous == "/c" || previous == "/p") &&
            word.find_first_not_of("0123456789") == std::string_view::npos;
        previous = word;
        if (!modeSwitch && !handle && word != "/s" && word != "--developer")
            unknown.push_back(word);
    }
    return unknown;
}

// One line for the switches not understood, naming the first (cut to a readable length).
void LogUnknownSwitches(const TString& commandLine)
{
    const std::vector<std::string_view> unknown = UnknownSwitches(commandLine.View());
    if (unknown.empty())
        return;
    TString first = TString::FromView(unknown.front());
    if (first.Length() > kMostSwitchCharacters)
        first = first.Substr(0, kMostSwitchCharacters) + TString("...");
    TString others;
    if (unknown.size() > 1)
        others = TString::Format(" (nor %d more)", static_cast<int>(unknown.size() - 1));
    LogLine(TString::Format("[Saver::ParseScreenSaverMode] The switch \"%s\" is not understood%s: the saver runs "
                            "as without it.",
                            first, others));
}

} // namespace

TScreenSaverState& GetScreenSaverState()
{
    static TScreenSaverState state;
    return state;
}

bool ParseScreenSaverMode(TScreenSaverState& state, const TString& commandLine, bool logFaults)
{
    if (logFaults)
        LogUnknownSwitches(commandLine);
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
    const TSizeSetting width =
        ReadSizeSetting(display.mFullScreen ? kScreenSaverWidthKey : kScreenSaverConfigWidthKey, kDefaultWidth);
    const TSizeSetting height =
        ReadSizeSetting(display.mFullScreen ? kScreenSaverHeightKey : kScreenSaverConfigHeightKey, kDefaultHeight);
    // A size of 0 divides by zero in the letterbox and the input scaling.
    bool valid = true;
    for (const TSizeSetting* side : {&width, &height}) {
        if (side->mSize >= 1)
            continue;
        valid = false;
        if (!logFaults)
            continue;
        LogLine(TString::Format("[ApplyScreenSaverDisplay] The setting %s (\"%s\") is no whole number of at least 1: "
                                "the display is %d x %d.",
                                side->mKey, side->mText, kDefaultWidth, kDefaultHeight));
    }
    if (valid) {
        display.mWidth = width.mSize;
        display.mHeight = height.mSize;
    }
    if (display.mFullScreen)
        BoundByTheScreen(display, width, height, logFaults);
    return display;
}

} // namespace Saver
