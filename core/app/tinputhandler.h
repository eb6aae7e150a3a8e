// TInputHandler: turns the main window's mouse and keyboard messages into engine input events
// in design coordinates, keeps the system cursor's visibility in line with the game's wish,
// and hands every event to the game's event hook. Owned by the application; main thread only.
#pragma once

#include <cstdint>

#include "core/foundation/tinputevent.h"
#include "platform/win32/win32_types.h"

namespace LF50 {

class TInputHandler {
public:
    // Arms the leave notification for the main window.
    explicit TInputHandler(HWND window);

    void OnMouseMove(POINT client);
    void OnLeftDown(POINT client);
    void OnLeftUp(POINT client);
    void OnRightDown(POINT client);
    void OnRightUp(POINT client);
    void OnMiddleDown(POINT client);
    void OnMiddleUp(POINT client);
    // Wheel distance (signed); sent at the last known position.
    void OnWheel(int32_t delta);
    void OnMouseLeave();
    // False when the key has no engine code (no event).
    bool OnKeyDown(int32_t virtualKey);
    bool OnKeyUp(int32_t virtualKey);
    // One UTF-16 code unit.
    bool OnChar(uint32_t unit);

    // Shift 1, control 2, alt 4, as the key state is now.
    static int32_t GetModifiers();
    // The engine key code of a virtual key, 0 when the key has none.
    static int32_t TranslateKey(int32_t virtualKey);
    // A client point to design coordinates: scaled from the view's size to the visible design
    // size, less the letterbox offset.
    static void ToDesign(POINT& point);

    // The game's wish to see the system cursor.
    void SetCursorVisible(bool visible);
    // Shows or hides the system cursor without changing the wish.
    void ShowSystemCursor(bool visible);
    // Hides a shown cursor that is not wanted.
    void HideCursorIfUnwanted();

    bool IsCursorShown() const { return mCursorShown; }
    bool IsTracking() const { return mTracking; }

private:
    void TrackLeave();
    void MouseEvent(int32_t kind, int32_t code, POINT client);
    void Send(TInputEvent& event);

    HWND mWindow = nullptr;
    int32_t mLastX = 0;
    int32_t mLastY = 0;
    bool mCursorWanted = true;
    bool mCursorShown = true;
    bool mTracking = true;
};

} // namespace LF50
