// The program tests' virtual display: Xvfb picks a free display number and writes it to a pipe.
#include "tests/support/virtualdisplay.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace WispTest {

namespace {

// The display number Xvfb writes once it listens; empty when it says nothing within the limit.
std::string ReadDisplayNumber(int fd)
{
    std::string number;
    pollfd waiting{fd, POLLIN, 0};
    char c = 0;
    while (::poll(&waiting, 1, 10000) == 1 && ::read(fd, &c, 1) == 1 && c != '\n')
        number += c;
    return number;
}

} // namespace

TVirtualDisplay::TVirtualDisplay(int width, int height)
{
    int pipeEnds[2] = {-1, -1};
    if (::pipe(pipeEnds) != 0)
        return;
    std::vector<std::string> arguments = {"Xvfb", "-displayfd", std::to_string(pipeEnds[1]), "-screen", "0",
                                          std::to_string(width) + "x" + std::to_string(height) + "x24",
                                          "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (::posix_spawnp(&mServer, "Xvfb", &actions, nullptr, argv.data(), environ) != 0)
        mServer = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    const std::string number = mServer > 0 ? ReadDisplayNumber(pipeEnds[0]) : std::string();
    ::close(pipeEnds[0]);
    if (number.empty())
        return;
    mName = ":" + number;
    mConnection = XOpenDisplay(mName.c_str());
}

TVirtualDisplay::~TVirtualDisplay()
{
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
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    XSync(display, False);
}

} // namespace WispTest
