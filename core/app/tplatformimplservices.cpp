// The platform state's machine services: clipboard, shell, screen saver, window title and the
// program's folder.
#include "core/app/tplatformimpl.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "core/app/tapplication.h"
#include "core/foundation/tsettings.h"
#include "core/foundation/tlog.h"
#include "platform/win32/win32.h"

namespace LF50 {

namespace {

// Wraps the Windows clipboard, shell, registry and window-title calls for the platform state.
// Strings are converted between TString and UTF-16 at the point of each wide call, and MainWindow
// supplies the window, or null while there is no application. Clipboard work runs as open, use,
// close, and BlockOf makes the global blocks that SetClipboardText hands over to the system.
HWND MainWindow()
{
    const TApplication* application = TApplication::Instance();
    return application != nullptr ? application->GetWindow() : nullptr;
}

// A moveable global block holding the bytes; null when it cannot be allocated.
HGLOBAL BlockOf(const void* bytes, size_t size)
{
    // SetClipboardData requires a moveable block, which has to be locked to get an address for the
    // copy.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (block == nullptr)
        return nullptr;
    if (void* target = GlobalLock(block)) {
        std::memcpy(target, bytes, size);
        GlobalUnlock(block);
    }
    return block;
}

} // namespace

TString TPlatformImpl::GetClipboardText() const
{
    const bool unicode = IsClipboardFormatAvailable(CF_UNICODETEXT);
    // The formats are tested first, so a clipboard without text is not opened at all. A failed
    // open returns without CloseClipboard, as nothing is held.
    if ((!unicode && !IsClipboardFormatAvailable(CF_TEXT)) || !OpenClipboard(MainWindow()))
        return TString();
    TString text;
    if (HANDLE data = GetClipboardData(unicode ? CF_UNICODETEXT : CF_TEXT)) {
        if (const void* bytes = GlobalLock(data)) {
            // The handle belongs to the clipboard: it is read while locked, then unlocked, and not
            // freed here.
            text = unicode ? WideToString(static_cast<const char16_t*>(bytes)) : TString(static_cast<const char*>(bytes));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

bool TPlatformImpl::SetClipboardText(const TString& text)
{
    if (!OpenClipboard(MainWindow()))
        return false;
    EmptyClipboard();
    const std::u16string wide = text.ToWide();
    // The size is in bytes and includes the terminator: "Hi" takes (2 + 1) * 2 = 6 here and 2 + 1
    // = 3 as UTF-8 below.
    HGLOBAL unicode = BlockOf(wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    if (unicode == nullptr) {
        CloseClipboard();
        return false;
    }
    // On success the system owns the block; it is ours to free only when the call fails.
    if (SetClipboardData(CF_UNICODETEXT, unicode) == nullptr)
        GlobalFree(unicode);
    if (HGLOBAL bytes = BlockOf(text.CStr(), static_cast<size_t>(text.ByteLength()) + 1)) {
        if (SetClipboardData(CF_TEXT, bytes) == nullptr)
            GlobalFree(bytes);
    }
    CloseClipboard();
    return true;
}

bool TPlatformImpl::ShellOpen(const TString& target)
{
    const std::u16string file = target.ToWide();
    const auto result =
        reinterpret_cast<std::uintptr_t>(ShellExecuteW(MainWindow(), u"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW returns a status number typed as a handle: above 32 means success, while 2,
    // for example, means file not found.
    if (result <= 32) {
        LogLine(TString::Format("[TPlatformImpl::ShellOpen] Nothing could open \"%s\".", target));
        return false;
    }
    // Only once something opens it does a full-screen game step aside for it.
    if (IsFullScreen()) {
        if (TApplication* application = TApplication::Instance())
            application->Minimise();
    }
    return true;
}

bool TPlatformImpl::InstallScreenSaver(const TString& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", &key) != ERROR_SUCCESS) {
        LogLine(TString::Format("[TPlatformImpl::InstallScreenSaver] The desktop has no screen-saver setting; %s "
                                "is not installed.",
                                path));
        return false;
    }
    // Paths have no short form here: the path itself is registered.
    const std::u16string program = path.ToWide();
    // REG_SZ sizes count bytes and include the terminator: a path of 20 characters gives 20 * 2 +
    // 2 = 42.
    RegSetValueExW(key, u"SCRNSAVE.EXE", 0, REG_SZ, reinterpret_cast<const BYTE*>(program.c_str()),
                   static_cast<DWORD>(program.size() * 2 + 2));
    const std::u16string active = u"1";
    RegSetValueExW(key, u"ScreenSaveActive", 0, REG_SZ, reinterpret_cast<const BYTE*>(active.c_str()),
                   static_cast<DWORD>(active.size() * 2 + 2));
    RegCloseKey(key);
    // The registry values are the stored setting; this call switches the screen saver on in the
    // running session.
    SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
    return true;
}

void TPlatformImpl::OnSettingChanged(const TString& key, const TString& value)
{
    if (key == SettingKeys::kWindowTitle) {
        if (HWND window = MainWindow())
            SetWindowTextW(window, value.ToWide().c_str());
    }
}

} // namespace LF50
