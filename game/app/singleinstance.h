// The single-instance rule: one running game per user. A named mutex says that an instance
// runs; a second instance brings the first one's window to the front and ends. The mutex is
// held open (not owned) for the life of the process.
#pragma once

#include <string>

#include "core/foundation/tstring.h"
#include "platform/win32/win32_types.h"

// The mutex name: the game's GUID text with its trailing space, then the product name (the GUID
// text alone when there is none).
std::u16string SingleInstanceMutexName(const LF50::TString& productName);

class TSingleInstance {
public:
    TSingleInstance() = default;
    // Closes the mutex handle.
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // Creates the named mutex. False when another instance holds it: that instance's main
    // window has been brought to the front (and restored when minimised). A mutex that cannot be
    // made for another reason answers true, with a log line: the game then runs without the
    // guard.
    bool Acquire(const std::u16string& name);

private:
    HANDLE mMutex = nullptr;
};
