// The Windows clipboard calls over SDL2's clipboard text.
#include "platform/win32/win32_clipboard.h"

#include <SDL.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/win32/win32_display.h"
#include "platform/win32/win32_error.h"
#include "platform/win32/win32_memory.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_thread.h"

namespace {

// Bridges the Windows sequence of open, set and close to SDL's single clipboard text. Blocks that
// are set wait in gPending until CloseClipboard converts one of them for SDL, while reads ask SDL
// directly and return new blocks tracked in gHandedOut. Emptying, reading, setting and closing
// need an earlier OpenClipboard on the same thread. gClipboardLock covers one call at a time;
// between calls, gOpen and gOpenThread hold the claim.
std::mutex gClipboardLock;
bool gOpen = false;
DWORD gOpenThread = 0;
// Tells a close after emptying, which must clear the desktop's text, from a close without changes,
// which must leave it alone.
bool gEmptied = false;
std::map<UINT, HGLOBAL> gPending;   // set since opening, handed to SDL at close
std::map<UINT, HGLOBAL> gHandedOut; // given out by GetClipboardData

bool IsTextFormat(UINT format)
{
    return format == CF_TEXT || format == CF_UNICODETEXT;
}

// Call with gClipboardLock held. It sets the last error itself, so callers simply return on false.
bool OpenByCallerLocked()
{
    if (gOpen && gOpenThread == GetCurrentThreadId())
        return true;
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return false;
}

void FreeAll(std::map<UINT, HGLOBAL>& blocks)
{
    for (auto& [format, block] : blocks)
        GlobalFree(block);
    blocks.clear();
}

// The text of a block, read no further than its size even when its terminator is missing.
std::string TextOf(UINT format, HGLOBAL block)
{
    const SIZE_T size = GlobalSize(block);
    const void* bytes = GlobalLock(block);
    std::string text;
    if (bytes && format == CF_UNICODETEXT) {
        // Counts whole units only: a 7-byte block gives 3 units and its odd byte is ignored.
        const std::size_t units = size / sizeof(char16_t);
        std::u16string wide(units, u'\0');
        std::memcpy(wide.data(), bytes, units * sizeof(char16_t));
        if (const auto end = wide.find(u'\0'); end != std::u16string::npos)
            wide.resize(end);
        text = Utf16ToUtf8(wide);
    } else if (bytes) {
        const auto* chars = static_cast<const char*>(bytes);
        text.assign(chars, strnlen(chars, size));
    }
    if (bytes)
        GlobalUnlock(block);
    return text;
}

// The byte count must include the terminator, as nothing is appended here.
HGLOBAL BlockWith(const void* data, std::size_t bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!block)
        return nullptr;
    std::memcpy(GlobalLock(block), data, bytes);
    GlobalUnlock(block);
    return block;
}

} // namespace

BOOL OpenClipboard(HWND)
{
    if (!Win32Internal::EnsureDisplay()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(gClipboardLock);
    // The owning thread may open again; opens are not counted, so one close ends them all.
    if (gOpen && gOpenThread != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    gOpen = true;
    gOpenThread = GetCurrentThreadId();
    gEmptied = false;
    return TRUE;
}

BOOL CloseClipboard()
{
    std::lock_guard<std::mutex> lock(gClipboardLock);
    if (!OpenByCallerLocked())
        return FALSE;
    BOOL result = TRUE;
    const auto unicode = gPending.find(CF_UNICODETEXT);
    const auto ansi = gPending.find(CF_TEXT);
    // After emptying with nothing set, text stays empty and SDL is given "".
    if (unicode != gPending.end() || ansi != gPending.end() || gEmptied) {
        std::string text;
        if (unicode != gPending.end())
            text = TextOf(CF_UNICODETEXT, unicode->second);
        else if (ansi != gPending.end())
            text = TextOf(CF_TEXT, ansi->second);
        if (SDL_SetClipboardText(text.c_str()) != 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            result = FALSE;
        }
    }
    // Runs even when SDL refused the text: the blocks are freed and the clipboard is closed, and
    // only the result tells of the failure.
    FreeAll(gPending);
    gOpen = false;
    gOpenThread = 0;
    gEmptied = false;
    return result;
}

BOOL EmptyClipboard()
{
    std::lock_guard<std::mutex> lock(gClipboardLock);
    if (!OpenByCallerLocked())
        return FALSE;
    FreeAll(gPending);
    FreeAll(gHandedOut);
    gEmptied = true;
    return TRUE;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    if (!IsTextFormat(format) || !SDL_WasInit(SDL_INIT_VIDEO) || !Win32Internal::OnDisplayThread())
        return FALSE;
    return SDL_HasClipboardText() ? TRUE : FALSE;
}

HANDLE GetClipboardData(UINT format)
{
    std::lock_guard<std::mutex> lock(gClipboardLock);
    if (!OpenByCallerLocked())
        return nullptr;
    // Asks the desktop, not gPending, so text set since opening is not read back before the close.
    if (!IsTextFormat(format) || !SDL_HasClipboardText()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    char* utf8 = SDL_GetClipboardText();
    const std::string text = utf8 ? utf8 : "";
    SDL_free(utf8);
    HGLOBAL block = nullptr;
    if (format == CF_UNICODETEXT) {
        const std::u16string wide = Utf8ToUtf16(text);
        // The terminator is copied too: "ab" takes (2 + 1) * 2 = 6 bytes.
        block = BlockWith(wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    } else {
        block = BlockWith(text.c_str(), text.size() + 1);
    }
    if (!block)
        return nullptr;
    // The earlier block is released only once its replacement exists, so a failed allocation
    // leaves it valid.
    auto& slot = gHandedOut[format];
    if (slot)
        GlobalFree(slot);
    slot = block;
    return block;
}

HANDLE SetClipboardData(UINT format, HANDLE data)
{
    std::lock_guard<std::mutex> lock(gClipboardLock);
    if (!OpenByCallerLocked())
        return nullptr;
    if (!IsTextFormat(format) || !data || GlobalSize(data) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto& slot = gPending[format];
    // Setting the same handle again must not free the block about to be stored.
    if (slot && slot != data)
        GlobalFree(slot);
    slot = data;
    return data;
}
