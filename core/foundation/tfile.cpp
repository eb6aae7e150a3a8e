// TFile: opening logical names into the four stream kinds, and the handle operations.
#include "core/foundation/tfile.h"

#include <atomic>
#include <cstring>

#include "core/foundation/tdiskfiledata.h"
#include "core/foundation/tfilelocks.h"
#include "core/foundation/tflatfile.h"
#include "core/foundation/tmemoryfile.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tstringfiledata.h"
#include "platform/win32/win32_file.h"

namespace LF50 {

namespace {

// Turns a logical name into an open stream and forwards operations to it. OpenFile resolves the
// name, picks the stream kind from the first character of the location, and reports successful
// reads through NoteRead to the installed watch. The FileData functions reach the stream only
// after FileDataIsOpen, which makes them null-safe, and FileReadLine is built on them. The watch
// and its context are process-wide atomics, so opens on several threads can read them without a
// lock.
bool StartsWithText(const TString& text, const TString& prefix)
{
    return prefix.IsSet() && std::strncmp(text.CStr(), prefix.CStr(), prefix.ByteLength()) == 0;
}

// Creates the missing folders of a disk location before a write. Below a root folder only the
// folders after the root are made (the documents folder itself too, when missing); under no
// root, the folders of the path itself, relative like the path.
void CreateFoldersOf(const TString& location)
{
    const TFileFolders folders = GetFileFolders();
    const TString* roots[] = {&folders.mUser, &folders.mCommon, &folders.mDesktop, &folders.mDocuments,
                              &folders.mTemp};
    const TString* root = nullptr;
    for (const TString* candidate : roots) {
        // The first root that matches wins; a root that is not set never matches, as an empty
        // prefix would fit every path.
        if (StartsWithText(location, *candidate)) {
            root = candidate;
            break;
        }
    }
    if (root == &folders.mDocuments && !CanAccessPath(folders.mDocuments, 6))
        MakeFolder(folders.mDocuments);

    const char* text = location.CStr();
    const int32_t length = location.ByteLength();
    const int32_t start = root != nullptr ? root->ByteLength() : 0;
    // Each "/" after the start ends one folder, parents first: under no root, "a/b/c.txt" makes
    // "a", then "a/b". The last part has no "/" behind it and is left as the file name. Starting
    // one past the root skips a leading "/".
    for (int32_t i = start + 1; i < length; ++i) {
        if (text[i] != '/')
            continue;
        const TString folder(text, static_cast<size_t>(i));
        if (!CanAccessPath(folder, 6))
            MakeFolder(folder);
    }
}

std::atomic<TFileReadWatch> gReadWatch{nullptr};
std::atomic<void*> gReadWatchContext{nullptr};

bool NoteRead(const TString& name, int32_t mode, bool opened)
{
    if (opened && mode < kFileWrite) {
        // The watch is loaded before its context: the acquire pairs with the release store in
        // SetFileReadWatch, which publishes the context first.
        if (const TFileReadWatch watch = gReadWatch.load(std::memory_order_acquire))
            watch(name, false, gReadWatchContext.load(std::memory_order_acquire));
    }
    // The result passes through unchanged, so OpenFile can return this call directly.
    return opened;
}

} // namespace

void NoteFileReadAhead(const TString& name)
{
    if (const TFileReadWatch watch = gReadWatch.load(std::memory_order_acquire))
        watch(name, true, gReadWatchContext.load(std::memory_order_acquire));
}

void SetFileReadWatch(TFileReadWatch watch, void* context)
{
    // A thread that sees the watch sees its context: the context goes in first and out last.
    if (watch == nullptr)
        gReadWatch.store(nullptr, std::memory_order_release);
    gReadWatchContext.store(context, std::memory_order_release);
    gReadWatch.store(watch, std::memory_order_release);
}

TFile::TFile()
{
    FileSystemLock();
}

TFile::~TFile() = default;

bool TFile::OpenFile(const TString& name, int32_t mode, bool resolve)
{
    // The old stream goes before anything can fail, so a failed open never leaves the previous
    // file readable through the handle.
    mData.reset();
    if (std::strcmp(name.CStr(), "buffer:") == 0) {
        auto buffer = std::make_unique<TStringFileData>();
        buffer->Open(name, mode);
        mData = std::move(buffer);
        return true;
    }

    // An unresolved name is a disk path even when it starts like a pack entry or a memory block:
    // a name never opens memory at offsets of its own choosing.
    const TString location = resolve ? ResolvePath(name, mode < kFileWrite) : name;
    if (location.IsEmpty())
        return false;

    const char kind = location.CStr()[0];
    if (resolve && (kind == '@' || kind == '&')) {
        std::unique_ptr<TFileData> stream;
        if (kind == '@')
            stream = std::make_unique<TFlatFile>();
        else
            stream = std::make_unique<TMemoryFile>();
        const bool opened = stream->Open(location, mode);
        // Stored whether or not the open succeeded, so after a failure Data() is not null here;
        // callers must go by the returned result.
        mData = std::move(stream);
        return NoteRead(name, mode, opened);
    }

    // This has to come before the open, because stdio creates a missing file but not the folders
    // above it.
    if (mode > kFileRead)
        CreateFoldersOf(location);
    auto disk = std::make_unique<TDiskFileData>();
    if (!disk->Open(location, mode))
        return false;
    mData = std::move(disk);
    return NoteRead(name, mode, true);
}

std::unique_ptr<TFile> OpenFileNew(const TString& name, int32_t mode)
{
    auto file = std::make_unique<TFile>();
    // On failure the handle is destroyed together with any closed stream it kept, so callers only
    // need to test for null.
    if (!file->OpenFile(name, mode))
        return nullptr;
    return file;
}

int32_t FileDataSize(TFile* file)
{
    return FileDataIsOpen(file) ? file->Data()->Size() : 0;
}

int32_t FileDataTell(TFile* file)
{
    return FileDataIsOpen(file) ? file->Data()->Tell() : -1;
}

int32_t FileDataRead(TFile* file, void* buffer, int32_t count)
{
    return FileDataIsOpen(file) ? file->Data()->Read(buffer, count) : 0;
}

int32_t FileDataWrite(TFile* file, const void* buffer, int32_t count)
{
    return FileDataIsOpen(file) ? file->Data()->Write(buffer, count) : 0;
}

void FileDataSeek(TFile* file, int32_t offset, int32_t origin)
{
    if (FileDataIsOpen(file))
        file->Data()->Seek(offset, origin);
}

void FileDataRewind(TFile* file)
{
    FileDataSeek(file, 0, kSeekStart);
}

void FileDataUngetLast(TFile* file)
{
    if (FileDataIsOpen(file))
        file->Data()->UngetLast();
}

bool FileDataEof(TFile* file)
{
    return FileDataIsOpen(file) ? file->Data()->Eof() : true;
}

uint8_t* FileDataGetBuffer(TFile* file)
{
    return FileDataIsOpen(file) ? file->Data()->GetBuffer() : nullptr;
}

int FileDataGetChar(TFile* file)
{
    if (FileDataEof(file))
        return -1;
    unsigned char byte = 0;
    // The end check above is not enough: a disk stream reports its end only after a read has
    // failed, so the read at the end of the file gets here and delivers nothing.
    if (FileDataRead(file, &byte, 1) != 1)
        return -1;
    return byte;
}

bool FileDataIsOpen(TFile* file)
{
    // True means that a stream is held, not that its open succeeded: a pack entry that failed to
    // open still counts, and calls then reach its closed stream.
    return file != nullptr && file->Data() != nullptr;
}

void FileDataClose(TFile* file)
{
    // The handle itself stays usable and can be given to OpenFile again.
    if (file != nullptr)
        file->Reset(nullptr);
}

void FileDataDelete(std::unique_ptr<TFile>& file)
{
    file.reset();
}

char* FileReadLine(TFile* file, char* buffer)
{
    if (!FileDataIsOpen(file) || buffer == nullptr || FileDataEof(file))
        return nullptr;
    int32_t stored = 0;
    // One byte is kept back for the terminating zero, so at most 1023 bytes are stored per call.
    while (stored < kFileLineBuffer - 1) {
        char byte = 0;
        if (FileDataRead(file, &byte, 1) != 1)
            break;
        buffer[stored++] = byte;
        if (byte == '\n')
            break;
        if (byte == '\r') {
            char next = 0;
            // A "\r" as the very last byte has nothing after it and stays in the line.
            if (FileDataRead(file, &next, 1) != 1)
                break;
            if (next == '\n') {
                // The "\n" replaces the "\r" already stored: "ab\r\n" comes back as "ab\n", three
                // bytes.
                buffer[stored - 1] = '\n';
                break;
            }
            // The byte looked at belongs to the rest of the line, so the stream steps back and the
            // loop reads it again. This way "\r\r\n" gives "\r\n": the second "\r" is checked for
            // its own "\n".
            FileDataSeek(file, -1, kSeekCurrent);
        }
    }
    // Reached when the end shows only on the first read; null keeps it apart from an empty line,
    // which holds its "\n".
    if (stored == 0)
        return nullptr;
    buffer[stored] = '\0';
    return buffer;
}

bool MakeFolder(const TString& path)
{
    return CreateOneFolder(path.CStr());
}

} // namespace LF50
