// The single-instance test over the platform's named mutex and window lookup.
#include "game/app/singleinstance.h"

#include "core/app/tapplication.h"
#include "core/foundation/tlog.h"
#include "platform/win32/win32.h"

using namespace LF50;

namespace {

constexpr const char16_t* kInstanceGuid = u"{B39CF0F4-742C-475B-9CF9-7D73B161C8C8} ";

} // namespace

std::u16string SingleInstanceMutexName(const TString& productName)
{
    return kInstanceGuid + productName.ToWide();
}

TSingleInstance::~TSingleInstance()
{
    if (mMutex != nullptr)
        CloseHandle(mMutex);
}

bool TSingleInstance::Acquire(const std::u16string& name)
{
    mMutex = CreateMutexW(nullptr, TRUE, name.c_str());
    const DWORD error = GetLastError();
    // Access denied also means that the mutex exists (made by a process with other rights).
    const bool anotherRuns = error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED;
    if (!anotherRuns) {
        // The creator keeps the handle, not the ownership: the mutex's existence is the test.
        if (mMutex != nullptr)
            ReleaseMutex(mMutex);
        else
            LogLine("[TSingleInstance::Acquire] No single-instance lock could be made: another instance may run "
                    "beside this one.");
        return true;
    }
    if (HWND window = FindWindowW(kMainWindowClassName, nullptr)) {
        SetForegroundWindow(window);
        if (IsIconic(window))
            ShowWindow(window, SW_RESTORE);
    }
    return false;
}
