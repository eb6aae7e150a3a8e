// Mouse and keyboard messages to engine input events; the cursor's visibility.
#include "core/app/tinputhandler.h"

#include "core/app/tapplication.h"
#include "core/app/tgamehooks.h"
#include "core/foundation/tdesignsize.h"
#include "core/foundation/tkeycodes.h"
#include "core/app/tplatformimpl.h"
#include "core/foundation/tsettings.h"
#include "core/render/tdx9view.h"
#include "platform/win32/win32.h"

namespace LF50 {

namespace {

// Turns window messages into input events and passes them to the game's hook through Send. Mouse
// buttons and moves go through MouseEvent, which converts the position and remembers it for the
// wheel; keys go through TranslateKey and carry the modifiers held at that moment. Cursor handling
// keeps two states apart, what the game wants and what the system shows, since the two differ
// while the mouse is outside the window.
bool KeyDown(int virtualKey)
{
    // The high bit of the 16-bit result means held, which makes it negative; the toggle state in
    // the low bit does not count.
    return GetKeyState(virtualKey) < 0;
}

} // namespace

TInputHandler::TInputHandler(HWND window) : mWindow(window)
{
    TrackLeave();
}

void TInputHandler::TrackLeave()
{
    // Windows cancels this request once it has posted a leave message, so it must be armed again
    // on each return of the mouse; OnMouseMove does that.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, mWindow, 0};
    TrackMouseEvent(&track);
}

void TInputHandler::Send(TInputEvent& event)
{
    // SendMessageW returns only after the window procedure has handled the message, so callers
    // continue after the destroy handling has run.
    if (!CallOnSystemEvent(event))
        SendMessageW(mWindow, WM_DESTROY, 0, 0);
}

void TInputHandler::ToDesign(POINT& point)
{
    int32_t designWidth = kDesignWidth, designHeight = kDesignHeight, offsetX = 0, offsetY = 0;
    if (const TPlatformImpl* platform = GetPlatformState()) {
        platform->GetDesignSize(designWidth, designHeight);
        platform->GetLetterboxOffset(offsetX, offsetY);
    }
    int32_t viewWidth = 0, viewHeight = 0;
    if (const TDx9View* view = TDx9View::Existing())
        view->GetSize(viewWidth, viewHeight);
    // Without a view size there is nothing to scale from (and nothing to divide by).
    if (viewWidth > 0 && viewHeight > 0) {
        // The product is formed in 64 bits so that it cannot overflow before the division. With a
        // design width of 800 and a view 1600 wide, x = 400 becomes 200; a letterbox offset of 10
        // then makes it 190.
        point.x = static_cast<LONG>(static_cast<int64_t>(point.x) * designWidth / viewWidth);
        point.y = static_cast<LONG>(static_cast<int64_t>(point.y) * designHeight / viewHeight);
    }
    // The offset is in design units, so it comes off after the scaling. Points in the left or top
    // bar turn negative.
    point.x -= offsetX;
    point.y -= offsetY;
}

void TInputHandler::MouseEvent(int32_t kind, int32_t code, POINT client)
{
    // ToDesign overwrites its argument, so the client pixels are kept first; the event carries
    // both positions.
    const POINT pixel = client;
    ToDesign(client);
    mLastX = client.x;
    mLastY = client.y;
    TInputEvent event(kind, code, client.x, client.y);
    event.mPixelX = pixel.x;
    event.mPixelY = pixel.y;
    Send(event);
}

void TInputHandler::OnMouseMove(POINT client)
{
    // Only the first move after a leave gets here. It hides the cursor again if OnMouseLeave had
    // shown it, and arms the next leave notification.
    if (!mTracking) {
        HideCursorIfUnwanted();
        TrackLeave();
        mTracking = true;
    }
    MouseEvent(kEventMouseMove, 0, client);
}

void TInputHandler::OnLeftDown(POINT client)
{
    MouseEvent(kEventButtonDown, kMouseLeft, client);
}

void TInputHandler::OnLeftUp(POINT client)
{
    MouseEvent(kEventLeftButtonUp, 0, client);
}

void TInputHandler::OnRightDown(POINT client)
{
    MouseEvent(kEventMouseOther, kMouseRightDown, client);
}

void TInputHandler::OnRightUp(POINT client)
{
    MouseEvent(kEventMouseOther, kMouseRightUp, client);
}

void TInputHandler::OnMiddleDown(POINT client)
{
    MouseEvent(kEventButtonDown, kMouseMiddle, client);
}

void TInputHandler::OnMiddleUp(POINT client)
{
    MouseEvent(kEventMouseOther, kMouseMiddleUp, client);
}

void TInputHandler::OnWheel(int32_t delta)
{
    if (delta == 0)
        return;
    // Only the direction survives: distances of 120 and 240 both make a single forward event. The
    // position is the last one MouseEvent stored, already in design coordinates.
    TInputEvent event(kEventMouseOther, delta > 0 ? kMouseWheelForward : kMouseWheelBack, mLastX, mLastY);
    Send(event);
}

void TInputHandler::OnMouseLeave()
{
    mTracking = false;
    // The system cursor shows outside the window while the game hides it inside.
    if (!mCursorWanted && !mCursorShown)
        ShowSystemCursor(true);
    TInputEvent event(kEventMouseLeave, 0);
    Send(event);
}

int32_t TInputHandler::GetModifiers()
{
    int32_t modifiers = 0;
    // Each group sets its bit once, however many of its keys are held: shift with alt gives 1 + 4
    // = 5.
    if (KeyDown(VK_SHIFT) || KeyDown(VK_LSHIFT) || KeyDown(VK_RSHIFT))
        modifiers |= kModifierShift;
    if (KeyDown(VK_CONTROL) || KeyDown(VK_LCONTROL) || KeyDown(VK_RCONTROL))
        modifiers |= kModifierControl;
    if (KeyDown(VK_MENU) || KeyDown(VK_LMENU) || KeyDown(VK_RMENU))
        modifiers |= kModifierAlt;
    return modifiers;
}

int32_t TInputHandler::TranslateKey(int32_t virtualKey)
{
    // Virtual key codes of digits and letters equal their ASCII codes, so letters come out as
    // capitals whatever the shift state.
    if (virtualKey >= '0' && virtualKey <= '9')
        return virtualKey;
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return virtualKey;
    // Keypad digits become plain digits, so the game cannot tell them from the top row: VK_NUMPAD7
    // gives '7'.
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9)
        return '0' + (virtualKey - VK_NUMPAD0);
    // Relies on the engine's function key codes being consecutive, as the virtual ones are: VK_F4
    // gives kKeyF1 + 3.
    if (virtualKey >= VK_F1 && virtualKey <= VK_F20)
        return kKeyF1 + (virtualKey - VK_F1);
    switch (virtualKey) {
    case VK_BACK: return kKeyBackspace;
    case VK_TAB: return kKeyTab;
    case VK_RETURN: return kKeyEnter;
    case VK_ESCAPE: return kKeyEscape;
    case VK_SPACE: return kKeySpace;
    case VK_PRIOR: return kKeyPageUp;
    case VK_NEXT: return kKeyPageDown;
    case VK_LEFT: return kKeyLeft;
    case VK_UP: return kKeyUp;
    case VK_RIGHT: return kKeyRight;
    case VK_DOWN: return kKeyDown;
    case VK_DELETE: return kKeyDelete;
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT: return kKeyShift;
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL: return kKeyControl;
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU: return kKeyAlt;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT:
    case VK_OEM_MINUS: return '-';
    case VK_DECIMAL:
    case VK_OEM_PERIOD: return '.';
    // The OEM keys map to their unshifted characters on a US keyboard, whatever layout is active;
    // typed text comes through OnChar instead.
    case VK_DIVIDE:
    case VK_OEM_2: return '/';
    case VK_OEM_1: return ';';
    case VK_OEM_PLUS: return '=';
    case VK_OEM_COMMA: return ',';
    case VK_OEM_3: return '`';
    case VK_OEM_5: return '\\';
    case VK_OEM_7: return '\'';
    default: return kKeyNone;
    }
}

bool TInputHandler::OnKeyDown(int32_t virtualKey)
{
    const int32_t code = TranslateKey(virtualKey);
    if (code == kKeyNone)
        return false;
    const int32_t modifiers = GetModifiers();
    TInputEvent event(kEventKeyDown, code, 0, 0, modifiers);
    Send(event);
    // The game has already received the key itself; Alt+Enter and Alt+F4 act in addition to that
    // event.
    if ((modifiers & kModifierAlt) != 0) {
        TApplication* application = TApplication::Instance();
        if (code == kKeyEnter && !GetConfigBool(SettingKeys::kFullscreenHotkeyDisabled) && application)
            application->SetFullScreen(!application->IsFullScreen());
        else if (code == kKeyF4) {
            TInputEvent close(kEventCloseRequest, 0);
            Send(close);
        }
    }
    return true;
}

bool TInputHandler::OnKeyUp(int32_t virtualKey)
{
    const int32_t code = TranslateKey(virtualKey);
    if (code == kKeyNone)
        return false;
    TInputEvent event(kEventKeyUp, code, 0, 0, GetModifiers());
    Send(event);
    return true;
}

bool TInputHandler::OnChar(uint32_t unit)
{
    // A character beyond U+FFFF arrives as two surrogate units and so makes two events.
    TInputEvent event(kEventCharacter, static_cast<int32_t>(unit));
    Send(event);
    return true;
}

void TInputHandler::SetCursorVisible(bool visible)
{
    // Compares with the wish, not with the shown state, so repeating a wish does not undo a direct
    // ShowSystemCursor call.
    if (visible == mCursorWanted)
        return;
    mCursorWanted = visible;
    ShowSystemCursor(visible);
}

void TInputHandler::ShowSystemCursor(bool visible)
{
    // ShowCursor only on a change of the shown byte, so the system's counter never drifts.
    if (visible == mCursorShown)
        return;
    ShowCursor(visible ? TRUE : FALSE);
    mCursorShown = visible;
}

void TInputHandler::HideCursorIfUnwanted()
{
    if (!mCursorWanted && mCursorShown)
        ShowSystemCursor(false);
}

} // namespace LF50
