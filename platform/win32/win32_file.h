// Files and folders of the machine: buffered streams, access tests, folder creation, the
// current folder and the program's folder. Paths are UTF-8 on this platform; the engine's
// wide-character conversions are the identity here.
#pragma once

#include <cstdio>
#include <string>

// Access modes of PathAccess, as the runtime library numbers them.
constexpr int kAccessExists = 0;
constexpr int kAccessWrite = 2;
constexpr int kAccessRead = 4;
constexpr int kAccessReadWrite = 6;

// Opens a buffered stream on path with the runtime library's mode text ("rb", "wb", "ab",
// "rb+"; binary and text are the same here). Null when the system refuses or path is empty.
// The caller closes the stream with fclose.
FILE* OpenFileStream(const char* path, const char* mode);

// True when the system grants the access mode (kAccess...) on path; an empty path is refused.
bool PathAccess(const char* path, int mode);

// Creates one folder (its parent must exist). True when it was created.
bool CreateOneFolder(const char* path);
// Creates a folder with every missing parent. True when the folder exists afterwards.
bool CreateFolderTree(const char* path);

// The process's current folder; empty when the system cannot tell it.
std::string GetCurrentFolderPath();
// Makes path the process's current folder. True on success.
bool SetCurrentFolderPath(const char* path);

// Full path of the running program (from /proc/self/exe); empty when unknown.
std::string GetProgramFilePath();
