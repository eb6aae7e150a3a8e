// The main window's procedure: application state changes (activation, power suspension,
// moving and sizing) and the input messages handed to the input handler.
#include "core/app/tapplication.h"

#include "core/app/tinputhandler.h"
#include "core/app/tshellpolicy.h"
#include "platform/win32/win32.h"

namespace LF50 {

namespace {

POINT ClientPoint(LPARAM lParam)
{
    return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

} // namespace

LRESULT TApplication::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Until the input handler exists (during window creation and the first steps of Init),
    // every message takes the default path.
    TApplication* application = Instance();
    if (application == nullptr || !application->mInputHandler)
        return DefWindowProcW(window, message, wParam, lParam);
    return application->HandleMessage(window, message, wParam, lParam);
}

LRESULT TApplication::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    TInputHandler& input = *mInputHandler;
    if (LRESULT result = 0; GetShellPolicy().HandleStateMessage(*this, window, message, wParam, lParam, result))
        return result;
    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) {
            mStateFlags |= kStateActive;
            if (HIWORD(wParam) == 0)
                ReapplyDisplayMode();
            Activate();
        } else {
            mStateFlags &= ~kStateActive;
            if (HIWORD(wParam) != 0)
                mStateFlags |= kStateMinimised;
            Deactivate();
        }
        return 0;
    case WM_ERASEBKGND:
        return 0;
    case WM_CLOSE:
        // The game decides: the window is never closed by the default procedure.
        OnCloseRequest();
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // System keys never reach the default procedure: Alt and F10 open no menu, and Alt+F4
        // is a close request made by the input handler.
        input.OnKeyDown(static_cast<int32_t>(wParam));
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        input.OnKeyUp(static_cast<int32_t>(wParam));
        return 0;
    case WM_CHAR:
        if (wParam != 0)
            input.OnChar(static_cast<uint32_t>(wParam));
        return 0;
    case WM_MOUSEMOVE:
        input.OnMouseMove(ClientPoint(lParam));
        return 0;
    case WM_LBUTTONDOWN:
        input.OnLeftDown(ClientPoint(lParam));
        return 0;
    case WM_LBUTTONUP:
        input.OnLeftUp(ClientPoint(lParam));
        return 0;
    case WM_RBUTTONDOWN:
        input.OnRightDown(ClientPoint(lParam));
        return 0;
    case WM_RBUTTONUP:
        input.OnRightUp(ClientPoint(lParam));
        return 0;
    case WM_MBUTTONDOWN:
        input.OnMiddleDown(ClientPoint(lParam));
        return 0;
    case WM_MBUTTONUP:
        input.OnMiddleUp(ClientPoint(lParam));
        return 0;
    case WM_MOUSEWHEEL:
        input.OnWheel(GET_WHEEL_DELTA_WPARAM(wParam));
        return 0;
    case WM_MOUSELEAVE:
        input.OnMouseLeave();
        return 0;
    case WM_POWERBROADCAST:
        if (wParam == PBT_APMSUSPEND) {
            mStateFlags |= kStateSuspended;
            Deactivate();
        } else if (wParam == PBT_APMRESUMEAUTOMATIC) {
            mStateFlags &= ~kStateSuspended;
            Activate();
        }
        return 0;
    case WM_ENTERSIZEMOVE:
        mStateFlags |= kStateMovingOrSizing;
        Deactivate();
        return 0;
    case WM_EXITSIZEMOVE:
        mStateFlags &= ~kStateMovingOrSizing;
        Activate();
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace LF50
