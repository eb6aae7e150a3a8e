// What every content-generator command shares: the developer-mode gate, the rule for output
// paths that scripts give, the writing of a generated file into the working folder (the program's
// folder, beside which assets/ lies) and the quoting of names in generated Lua.
#pragma once

#include <string>

// True in developer mode (the setting "cheatmode"); otherwise logs "[<command>] Developer mode is
// off." and answers false.
bool IsGeneratorAllowed(const char* command);

// The path with "\" read as "/", when it is relative, below "assets/" and free of "." and ".."
// parts; otherwise empty, with a log line naming command and path.
std::string CheckGeneratorOutputPath(const char* command, const std::string& path);

// True when the program has been asked to close (a close signal, or its window's close, looked
// for among the events that wait while the command holds the main thread) while a command runs:
// a long command stops at its next step, writes nothing and logs
// "[<command>] Stopped: the program is closing.", so the close is served at once.
bool IsGeneratorStopped(const char* command);

// True when path, with every symbolic link resolved, stays below the folder its first part names
// resolved the same way ("assets/link/x" whose link leads out of assets/ does not); else false
// with a log line naming command and path.
bool IsGeneratorPathInside(const char* command, const std::string& path);

// Writes text to path below the working folder through a temporary name renamed into place,
// making missing folders. False, with a log line naming command and path, when it cannot be
// written or leads out of its folder through a link (IsGeneratorPathInside); the file that was
// there stays.
bool WriteGeneratedFile(const char* command, const std::string& path, const std::string& text);

// A Lua table key for a name: the bare name when it is a Lua name, else the name quoted in
// brackets, so no name can end its literal.
std::string LuaKeyForName(const std::string& name);
