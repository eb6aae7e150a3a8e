// Key state queries and mouse-leave tracking.
#include "platform/win32/win32_input.h"

#include <algorithm>
#include <iterator>

#include "platform/win32/win32_error.h"
#include "platform/win32/win32_message.h"
#include "platform/win32/win32_testing.h"
#include "platform/win32/win32_windowtable.h"

using namespace Win32Internal;

namespace {

// VK_SHIFT, VK_CONTROL and VK_MENU stand for both sides of the key.
bool SidesOf(int virtualKey, int& left, int& right)
{
    switch (virtualKey) {
    case VK_SHIFT: left = VK_LSHIFT; right = VK_RSHIFT; return true;
    case VK_CONTROL: left = VK_LCONTROL; right = VK_RCONTROL; return true;
    case VK_MENU: left = VK_LMENU; right = VK_RMENU; return true;
    default: return false;
    }
}

SHORT StateFrom(const BYTE* keys, int virtualKey)
{
    // Codes outside 1 to 255 count as up and never index the table.
    if (virtualKey <= 0 || virtualKey > 0xFF)
        return 0;
    BYTE state = keys[virtualKey];
    int left = 0, right = 0;
    // Either side down makes the pair down. The toggle bits are XORed, so a press of either side
    // flips the pair's: left 0x81 and right 0x01 give 0x80.
    if (SidesOf(virtualKey, left, right))
        state = static_cast<BYTE>((keys[left] | keys[right]) & 0x80) | ((keys[left] ^ keys[right]) & 0x01);
    // Widens the byte to the answer's layout: 0x81 becomes 0x8001, which is negative as a SHORT.
    return static_cast<SHORT>(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

} // namespace

SHORT GetKeyState(int virtualKey)
{
    TMessageQueue& queue = CurrentQueue();
    std::lock_guard<std::mutex> lock(Tables().mLock);
    return StateFrom(queue.mKeyState, virtualKey);
}

SHORT GetAsyncKeyState(int virtualKey)
{
    auto& tables = Tables();
    std::lock_guard<std::mutex> lock(tables.mLock);
    // Drops the toggle bit, so only the down bit is reported.
    return static_cast<SHORT>(StateFrom(tables.mAsyncKeys, virtualKey) & 0x8000);
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track)
{
    if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Decided while the record is held, but posted after its scope ends, so PostMessageW is not
    // called with the window locked.
    bool leaveNow = false;
    {
        const TLockedWindow record(track->hwndTrack, EWindowCheck::Exists);
        if (!record)
            return FALSE;
        if (track->dwFlags & TME_LEAVE) {
            if (track->dwFlags & TME_CANCEL) {
                record->mTrackLeave = false;
            } else if (record->mMouseInside) {
                record->mTrackLeave = true;
            } else {
                // The one leave message is posted right away, so the window must not stay armed
                // for a second one.
                record->mTrackLeave = false;
                leaveNow = true;
            }
        }
    }
    if (leaveNow)
        PostMessageW(track->hwndTrack, WM_MOUSELEAVE, 0, 0);
    return TRUE;
}

void ReleaseAllKeysForTesting()
{
    // GetKeyState and GetAsyncKeyState read separate tables, so both are cleared, under one lock.
    // Of the queues, only the calling thread's is reset.
    TMessageQueue& queue = CurrentQueue();
    auto& tables = Tables();
    std::lock_guard<std::mutex> lock(tables.mLock);
    std::fill(std::begin(tables.mAsyncKeys), std::end(tables.mAsyncKeys), BYTE{0});
    std::fill(std::begin(queue.mKeyState), std::end(queue.mKeyState), BYTE{0});
}
