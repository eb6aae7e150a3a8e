// The game program's entry: runs the game application and answers the process exit code.
#pragma once

int RunGameApplication(int argc, char** argv);
