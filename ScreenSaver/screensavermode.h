// The screen saver's own shell: the process-wide saver state, the mode read from the command
// line, the input filter that ends the saver at the first sign of the user, the Lua view of the
// mode and the display the saver's settings ask for.
#pragma once

#include <cstdint>

#include "core/foundation/tinputevent.h"
#include "core/foundation/tstring.h"

namespace LF50 {
class TScript;
}

namespace Saver {

// The saver modes; the command line chooses one (the Lua constants carry the same values).
enum TScreenSaverMode : int32_t {
    kScreenSaverModeScreenSaver = 0,     // full screen; the input filter is armed
    kScreenSaverModeScreenConfigure = 1, // "/c": the scripts in a window of the configuration size
    kScreenSaverModeScreenPreview = 2,   // "/p": ends during start-up
    kScreenSaverModeScreenPassword = 3,  // "/a": ends during start-up
};

// The saver's display settings.
constexpr const char* kScreenSaverLetterboxKey = "screensaver_letterbox";
constexpr const char* kScreenSaverWidthKey = "screensaver_width";
constexpr const char* kScreenSaverHeightKey = "screensaver_height";
constexpr const char* kScreenSaverConfigWidthKey = "screensaver_config_dialog_width";
constexpr const char* kScreenSaverConfigHeightKey = "screensaver_config_dialog_height";

struct TScreenSaverState {
    int32_t mMode = kScreenSaverModeScreenSaver;
    // The last mouse position the filter recorded, in the window's (the screen's) pixels; -1
    // while none.
    int32_t mLastX = -1;
    int32_t mLastY = -1;

    int32_t GetMode() const { return mMode; }
};

// The process's state, made on first use; it lives until the process ends.
TScreenSaverState& GetScreenSaverState();

// Sets the mode from the command line (the arguments after the program's name): "/c" anywhere
// gives configure, else "/p" preview, else "/a" password; case-sensitive, whatever follows the
// switch. Anything else keeps the mode. False for preview and password: the program must not
// start. With logFaults, one log line names the words that no switch takes ("/x", "/S", "-s"),
// which are left out.
bool ParseScreenSaverMode(TScreenSaverState& state, const LF50::TString& commandLine, bool logFaults = true);
int32_t GetScreenSaverMode(const TScreenSaverState& state);

// True when the event may go on to the game, false when the saver must end. Only the saver
// mode filters: a close request, a button press, the right or middle button's release, a wheel
// turn, a key press, a full-screen change, losing activation, or a move of more than one screen
// pixel in x or y from the last recorded point end it (the event's pixel point: a design larger
// or smaller than the screen does not change what the hand must do). A move that does not end it
// is recorded.
bool ScreenSaverInputFilter(const LF50::TInputEvent& event, TScreenSaverState& state);

// Defines ScreenSaver_GetMode (the mode of state, which must outlive the script's Lua state)
// and the four mode constants on the script.
void RegisterScreenSaverLua(LF50::TScript* script, TScreenSaverState& state);

// The display of a mode from the saver's settings: the saver mode takes the screen at
// "screensaver_width" x "screensaver_height", the others a window of
// "screensaver_config_dialog_width" x "screensaver_config_dialog_height"; "screensaver_letterbox"
// non-zero letterboxes. A size is a whole decimal number (digits only): anything else, or a size
// below 1 (which divides by zero further on), makes the display 1024 x 768, with the key and the
// value as written logged when logFaults is set. A full-screen side of more than twice the
// screen's shows the design as a speck: it is twice the screen's, with its key and value logged.
struct TScreenSaverDisplay {
    int32_t mWidth = 1024;
    int32_t mHeight = 768;
    bool mFullScreen = true;
    bool mLetterbox = false;
};
TScreenSaverDisplay ReadScreenSaverDisplay(int32_t mode, bool logFaults = true);

} // namespace Saver
