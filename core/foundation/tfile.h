// TFile: the one-pointer handle that owns an open stream, opened by logical name; the
// null-safe stream operations on a handle; line reading; folder creation.
#pragma once

#include <memory>

#include "core/foundation/tfiledata.h"

namespace LF50 {

class TFile {
public:
    TFile();
    ~TFile();
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    // Opens the logical name: "buffer:" (exactly) is a fresh scratch stream; any other name is
    // resolved (reads need an existing file, writes do not) and opened as a pack entry, a
    // memory block or a disk file. Writes to disk create the missing folders of the path first.
    // Any stream held before is deleted. A failed pack-entry or memory open keeps the closed
    // stream (every operation then answers as closed); a failed disk open leaves the handle
    // empty. Without resolve the name is taken as a disk path as it stands: no index, pack or
    // root folder is consulted.
    bool OpenFile(const TString& name, int32_t mode, bool resolve = true);

    // The stream held, null when none.
    TFileData* Data() const { return mData.get(); }
    // Takes ownership of a stream (null empties the handle).
    void Reset(std::unique_ptr<TFileData> data) { mData = std::move(data); }

private:
    std::unique_ptr<TFileData> mData;
};

// A new handle holding the open stream, or null when the open fails.
std::unique_ptr<TFile> OpenFileNew(const TString& name, int32_t mode);

// Stream operations on a handle; a null pointer or an empty handle answers as noted.
int32_t FileDataSize(TFile* file);                                // 0
int32_t FileDataTell(TFile* file);                                // -1
int32_t FileDataRead(TFile* file, void* buffer, int32_t count);   // 0
int32_t FileDataWrite(TFile* file, const void* buffer, int32_t count);  // 0
void FileDataSeek(TFile* file, int32_t offset, int32_t origin);   // nothing
void FileDataRewind(TFile* file);                                 // nothing
void FileDataUngetLast(TFile* file);                              // nothing
bool FileDataEof(TFile* file);                                    // true
uint8_t* FileDataGetBuffer(TFile* file);                          // null
// The next byte as 0..255; -1 at the end, when the read delivers nothing, or without a stream.
int FileDataGetChar(TFile* file);
bool FileDataIsOpen(TFile* file);
// Deletes the stream and empties the handle.
void FileDataClose(TFile* file);
// Deletes a heap handle together with its stream.
void FileDataDelete(std::unique_ptr<TFile>& file);

// Reads one line into buffer (room for at least kFileLineBuffer bytes) and answers it, or
// null at the end. The line keeps its "\n" ("\r\n" arrives as "\n"; a lone "\r" stays in the
// line); a line longer than kFileLineBuffer - 1 bytes comes back in pieces.
constexpr int32_t kFileLineBuffer = 1024;
char* FileReadLine(TFile* file, char* buffer);

// Creates one folder (its parent must exist). True when it was created.
bool MakeFolder(const TString& path);

// A watch on what is read (for the tests that show which thread reads which file): called with the
// logical name of every open for reading that succeeds (readAhead false) and of every read that
// takes the bytes the loader read ahead instead (readAhead true, tfilebytes.h), on the reading
// thread, so it must take its own lock. Null ends it. One at a time; a thread still inside a call
// when it is replaced or ended may finish that call.
using TFileReadWatch = void (*)(const TString& name, bool readAhead, void* context);
void SetFileReadWatch(TFileReadWatch watch, void* context);
// Tells the watch of a read that took the bytes read ahead for the name.
void NoteFileReadAhead(const TString& name);

} // namespace LF50
