// The program tests' virtual display: Xvfb picks a free display number and writes it to a pipe.
#include "tests/support/virtualdisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// Runs a private Xvfb server for a test and keeps one Xlib connection to it. The constructor
// spawns the server with a pipe, reads the chosen display number from it, builds the name and
// connects; the other methods work through that connection and do nothing when it is null. Helper
// programs are started by SpawnQuiet, and their process ids are kept so that the destructor can
// end and reap them. Windows are found by walking the tree from the root and comparing a property
// with a process id.
extern char** environ;

namespace WispTest {

namespace {

// The display number Xvfb writes once it listens; empty when it says nothing within the limit.
std::string ReadDisplayNumber(int fd)
{
    std::string number;
    pollfd waiting{fd, POLLIN, 0};
    char c = 0;
    // The ten seconds count anew for each byte. A read of 0 means the write end is closed, which
    // happens when the server exits early, so the loop ends without waiting out the limit.
    while (::poll(&waiting, 1, 10000) == 1 && ::read(fd, &c, 1) == 1 && c != '\n')
        number += c;
    return number;
}

// Spawns the program with its output discarded and the extra environment entries added; -1 when
// it cannot start.
pid_t SpawnQuiet(const char* program, std::vector<std::string> arguments, const std::vector<std::string>& extra)
{
    // The pointers lead into the strings' own buffers, so the vectors must stay unchanged until
    // the spawn below has returned. Both arrays end with a null pointer, as exec requires.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The extra entries come first, so a lookup that stops at the first match finds the added
    // DISPLAY before an inherited one.
    std::vector<std::string> environment(extra);
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    // The call returns an error number on failure; -1 is set again so that callers can test for a
    // positive process id.
    if (::posix_spawnp(&child, program, &actions, nullptr, argv.data(), envp.data()) != 0)
        child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// True when a window manager has announced itself on the root window (the EWMH check window).
bool WindowManagerRuns(Display* display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType,
                                          &type, &format, &count, &after, &data);
    if (data != nullptr)
        XFree(data);
    // A missing property also returns Success, with type None, so the status alone does not tell
    // that a manager runs.
    return status == Success && type != None && count == 1;
}

// The windows under parent, at any depth, whose _NET_WM_PID names the process.
void CollectWindowsOf(Display* display, Window parent, pid_t process, std::vector<Window>& found)
{
    Window root = 0, parentOfParent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &parentOfParent, &children, &count) == 0)
        return;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    for (unsigned int i = 0; i < count; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const bool read = XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                             &items, &after, &data) == Success;
        // Xlib hands over format 32 data as an array of longs, even where a long has 64 bits,
        // hence the cast.
        if (read && data != nullptr && items == 1 && format == 32 &&
            *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(process))
            found.push_back(children[i]);
        if (data != nullptr)
            XFree(data);
        // The walk goes below matching and other windows alike, since a window manager puts a
        // program's window inside a frame of its own.
        CollectWindowsOf(display, children[i], process, found);
    }
    if (children != nullptr)
        XFree(children);
}

} // namespace

TVirtualDisplay::TVirtualDisplay(int width, int height)
{
    int pipeEnds[2] = {-1, -1};
    if (::pipe(pipeEnds) != 0)
        return;
    mServer = SpawnQuiet("Xvfb",
                         {"Xvfb", "-displayfd", std::to_string(pipeEnds[1]), "-screen", "0",
                          std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp", "-noreset"},
                         {});
    ::close(pipeEnds[1]);
    // This process's write end is closed by now; left open, it would keep the pipe from reporting
    // its end if the server died.
    const std::string number = mServer > 0 ? ReadDisplayNumber(pipeEnds[0]) : std::string();
    ::close(pipeEnds[0]);
    // Started stays false here, while mServer keeps its value for the destructor.
    if (number.empty())
        return;
    mName = ":" + number;
    mConnection = XOpenDisplay(mName.c_str());
}

TVirtualDisplay::~TVirtualDisplay()
{
    if (mWindowManager > 0) {
        ::kill(mWindowManager, SIGTERM);
        ::waitpid(mWindowManager, nullptr, 0);
    }
    // The connection is closed before the server ends, since Xlib by default exits the process
    // when it loses its server.
    if (mConnection != nullptr)
        XCloseDisplay(static_cast<Display*>(mConnection));
    if (mServer > 0) {
        ::kill(mServer, SIGTERM);
        ::waitpid(mServer, nullptr, 0);
    }
}

void TVirtualDisplay::MovePointer(int x, int y)
{
    Display* display = static_cast<Display*>(mConnection);
    if (display == nullptr)
        return;
    // With the root window as destination, x and y are screen coordinates; the XSync waits until
    // the server has handled the move.
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    XSync(display, False);
}

int TVirtualDisplay::DestroyWindowsOf(pid_t process)
{
    Display* display = static_cast<Display*>(mConnection);
    if (display == nullptr)
        return 0;
    // The windows are gathered before the first is destroyed, so the tree does not change under
    // the walk.
    std::vector<Window> windows;
    CollectWindowsOf(display, DefaultRootWindow(display), process, windows);
    for (Window window : windows)
        XDestroyWindow(display, window);
    XSync(display, False);
    return static_cast<int>(windows.size());
}

bool TVirtualDisplay::StartWindowManager()
{
    Display* display = static_cast<Display*>(mConnection);
    if (display == nullptr || mWindowManager > 0)
        return false;
    mWindowManager = SpawnQuiet("openbox", {"openbox"}, {"DISPLAY=" + mName});
    if (mWindowManager <= 0)
        return false;
    // On a timeout mWindowManager stays set: a second call then returns false at once, and the
    // destructor still ends the process.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        if (WindowManagerRuns(display))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace WispTest
