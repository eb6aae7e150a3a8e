// TInputEvent: the engine's input record, in design coordinates, handed from the application
// shell through the game's event hook to the window manager.
#pragma once

#include <cstdint>
#include <memory>

namespace LF50 {

// What an event reports; the comment says what the shell puts in its code.
enum TInputEventKind : int32_t {
    kEventCloseRequest = 0,     // WM_CLOSE or Alt+F4: code 0; SIGINT or SIGTERM: the signal number;
                                // the window destroyed by another program: kCloseWindowDestroyed
    kEventButtonDown = 1,       // left (code 0) or middle (code 3) button pressed
    kEventMouseOther = 2,       // right up 0, right down 1, middle up 2, wheel forward 6, back 7
    kEventLeftButtonUp = 3,     // code 0
    kEventMouseMove = 4,        // code 0
    kEventMouseLeave = 5,       // the pointer left the window; no position
    kEventPointer = 6,          // made by the window manager, never by the shell
    kEventKeyDown = 7,          // engine key code, modifiers
    kEventKeyUp = 8,            // engine key code, modifiers
    kEventCharacter = 9,        // one UTF-16 code unit
    kEventRouted = 10,          // made by the window manager, never by the shell
    kEventDisplayChanged = 11,  // every re-application of the display mode
    kEventActiveChanged = 12,   // code 1 active, 0 inactive
    kEventFullScreenChanged = 13, // code 1 full screen, 0 windowed
    kEventGesture = 16,         // carries a payload; made by the window manager
};

// The close request's code when another program destroyed the window: a close that asks nobody,
// as a signal's (no signal has this number).
constexpr int32_t kCloseWindowDestroyed = -1;

// Mouse codes of the button events.
constexpr int32_t kMouseLeft = 0;
constexpr int32_t kMouseRightDown = 1;
constexpr int32_t kMouseMiddleUp = 2;
constexpr int32_t kMouseMiddle = 3;
constexpr int32_t kMouseWheelForward = 6;
constexpr int32_t kMouseWheelBack = 7;
// The right button's release shares code 0 with the left button's press.
constexpr int32_t kMouseRightUp = 0;

// Modifier bits of key events.
constexpr int32_t kModifierShift = 1;
constexpr int32_t kModifierControl = 2;
constexpr int32_t kModifierAlt = 4;

// The payload of a kEventGesture event. The kind comes first: windows read it before the rest.
struct TGesture {
    enum TKind : int32_t { kPinch = 0, kPan = 1 };
    enum TPhase : int32_t { kBegin = 0, kChange = 1, kEnd = 2 };
    int32_t mKind = kPinch;
    int32_t mPhase = kBegin;
    float mA = 0.0f; // pinch: scale; pan: x offset
    float mB = 0.0f; // pan: y offset
};

// Copied by value; a new event is all zero. The payloads are shared, so copies keep them alive
// and the last copy releases them.
struct TInputEvent {
    int32_t mKind = kEventCloseRequest;
    int32_t mCode = 0;
    int32_t mX = 0;         // design coordinates (mouse kinds), else 0
    int32_t mY = 0;
    int32_t mModifiers = 0; // key kinds only
    // The same point in the window's pixels (mouse kinds made by the shell), which are the
    // screen's: distances of the user's hand are measured here, whatever the design size.
    int32_t mPixelX = 0;
    int32_t mPixelY = 0;
    std::shared_ptr<void> mPayloadA;
    std::shared_ptr<void> mPayloadB;

    TInputEvent() = default;
    TInputEvent(int32_t kind, int32_t code, int32_t x = 0, int32_t y = 0, int32_t modifiers = 0)
        : mKind(kind), mCode(code), mX(x), mY(y), mModifiers(modifiers)
    {
    }
};

} // namespace LF50
