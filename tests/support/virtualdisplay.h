// A virtual display (Xvfb) of a program test's own: started on a free display number, held open
// by the test (the server keeps its pointer while programs come and go), its pointer moved as a
// user's mouse moves it, with a window manager (openbox) when asked, as on a desktop. The window
// manager and the server end with the object.
#pragma once

#include <string>
#include <sys/types.h>

namespace WispTest {

class TVirtualDisplay {
public:
    // Starts the server with one screen of the given size; Started says whether it runs.
    TVirtualDisplay(int width, int height);
    ~TVirtualDisplay();
    TVirtualDisplay(const TVirtualDisplay&) = delete;
    TVirtualDisplay& operator=(const TVirtualDisplay&) = delete;

    bool Started() const { return mConnection != nullptr; }
    // The display's name (":N") for the DISPLAY of the programs started on it.
    const std::string& Name() const { return mName; }
    // Moves the pointer to the screen point; the window under it sees a motion, as from a mouse.
    void MovePointer(int x, int y);
    // Starts openbox on the display; true once it manages the screen (within ten seconds).
    bool StartWindowManager();
    // Destroys the windows of the process on the display, as a task bar or a kill tool does (the
    // process's own windows, by their _NET_WM_PID); the number destroyed.
    int DestroyWindowsOf(pid_t process);

private:
    pid_t mServer = -1;
    pid_t mWindowManager = -1;
    std::string mName;
    void* mConnection = nullptr;
};

} // namespace WispTest
