// FreeType's streams over engine files. In the game faces of one file share its bytes, read whole
// when it opens; in the saver each face has a file of its own, which its stream seeks only when
// the caller's offset differs from where the file is.
#include "core/gui/tfreetypefontmanager.h"

#include <algorithm>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "core/foundation/tfile.h"
#include "core/foundation/tflavour.h"
#include "core/foundation/tlog.h"

namespace LF50 {

namespace {

// The stream record FreeType keeps for one face, with the file it reads.
struct TFontStream {
    FT_StreamRec mRecord{};
    std::shared_ptr<TFreeTypeFontManager::TFontFile> mFile;
};

unsigned long ReadStream(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count)
{
    auto* own = static_cast<TFontStream*>(stream->descriptor.pointer);
    TFreeTypeFontManager::TFontFile* file = own != nullptr ? own->mFile.get() : nullptr;
    // FreeType reads a 0-byte answer to a seek as success, anything else as failure.
    if (file == nullptr || offset > file->mBytes.size())
        return count == 0 ? 1 : 0;
    if (count == 0)
        return 0;
    const unsigned long wanted = std::min<unsigned long>(count, file->mBytes.size() - offset);
    std::memcpy(buffer, file->mBytes.data() + offset, wanted);
    return wanted;
}

void CloseStream(FT_Stream stream)
{
    auto* own = static_cast<TFontStream*>(stream->descriptor.pointer);
    if (own == nullptr)
        return;
    if (own->mFile != nullptr && own->mFile->mManager != nullptr)
        own->mFile->mManager->CloseFontFile(own->mFile);
    delete own;
}

// The stream of one face that owns its file object: nothing is shared, so the position is the
// file's own and the close deletes the file.
struct TFaceStream {
    FT_StreamRec mRecord{};
    std::unique_ptr<TFile> mFile;
    unsigned long mSize = 0;
    unsigned long mPosition = 0;
    size_t* mOpenCount = nullptr; // the manager's count of face streams; not owned
};

unsigned long ReadFaceStream(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count)
{
    auto* own = static_cast<TFaceStream*>(stream->descriptor.pointer);
    // A position outside the file fails the seek (a 0-byte request answers non-zero) instead of
    // leaving the file wherever its layer clamps it.
    if (own == nullptr || offset > own->mSize)
        return count == 0 ? 1 : 0;
    if (offset != own->mPosition) {
        FileDataSeek(own->mFile.get(), static_cast<int32_t>(offset), kSeekStart);
        own->mPosition = offset;
    }
    if (count == 0)
        return 0;
    const unsigned long wanted = std::min(count, own->mSize - offset);
    const int32_t read = wanted > 0 ? FileDataRead(own->mFile.get(), buffer, static_cast<int32_t>(wanted)) : 0;
    own->mPosition += static_cast<unsigned long>(std::max(read, 0));
    return static_cast<unsigned long>(std::max(read, 0));
}

void CloseFaceStream(FT_Stream stream)
{
    auto* own = static_cast<TFaceStream*>(stream->descriptor.pointer);
    if (own == nullptr)
        return;
    if (own->mOpenCount != nullptr)
        --*own->mOpenCount;
    delete own;
}

// A face read through the stream; FreeType closes the stream itself when the face does not open.
FT_Face OpenFaceOnStream(FT_Library library, FT_StreamRec& record, const TString& fileName)
{
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &record;
    FT_Face face = nullptr;
    if (FT_Open_Face(library, &args, 0, &face) != 0) {
        LogLine(TString::Format("[TFreeTypeFontManager::GetFace] No font face in %s", fileName));
        return nullptr;
    }
    return face;
}

} // namespace

TFreeTypeFontManager::TFreeTypeFontManager() : mExtensions{".ttf", ".otf"}
{
    if (FT_Init_FreeType(&mLibrary) != 0) {
        mLibrary = nullptr;
        LogLine("[TFreeTypeFontManager::TFreeTypeFontManager] FreeType did not start");
    }
}

TFreeTypeFontManager::~TFreeTypeFontManager()
{
    if (mLibrary != nullptr)
        FT_Done_FreeType(mLibrary);
}

std::shared_ptr<TFreeTypeFontManager::TFontFile> TFreeTypeFontManager::OpenFontFile(const TString& fileName)
{
    if (const auto found = mFiles.find(fileName); found != mFiles.end()) {
        ++found->second->mUseCount;
        return found->second;
    }
    std::unique_ptr<TFile> handle = OpenFileNew(fileName, kFileRead);
    if (handle == nullptr)
        return nullptr;
    auto file = std::make_shared<TFontFile>();
    const int32_t size = FileDataSize(handle.get());
    file->mBytes.resize(static_cast<size_t>(std::max(size, 0)));
    if (size > 0 && FileDataRead(handle.get(), file->mBytes.data(), size) != size) {
        LogLine(TString::Format("[TFreeTypeFontManager::OpenFontFile] %s did not read whole", fileName));
        FileDataClose(handle.get());
        return nullptr;
    }
    file->mFile = std::move(handle);
    file->mManager = this;
    file->mName = fileName;
    file->mUseCount = 1;
    mFiles[fileName] = file;
    return file;
}

void TFreeTypeFontManager::CloseFontFile(const std::shared_ptr<TFontFile>& file)
{
    if (file == nullptr || --file->mUseCount > 0)
        return;
    mFiles.erase(file->mName);
    FileDataClose(file->mFile.get());
}

FT_FaceRec_* TFreeTypeFontManager::GetFace(const TString& fileName)
{
    if (mLibrary == nullptr)
        return nullptr;
    if (TFlavour::Current().FontFileOpenPerFace())
        return OpenFaceWithOwnStream(fileName);
    std::shared_ptr<TFontFile> file = OpenFontFile(fileName);
    if (file == nullptr)
        return nullptr;
    auto* stream = new TFontStream();
    stream->mFile = file;
    stream->mRecord.size = static_cast<unsigned long>(file->mBytes.size());
    stream->mRecord.descriptor.pointer = stream;
    stream->mRecord.read = &ReadStream;
    stream->mRecord.close = &CloseStream;
    return OpenFaceOnStream(mLibrary, stream->mRecord, fileName);
}

FT_FaceRec_* TFreeTypeFontManager::OpenFaceWithOwnStream(const TString& fileName)
{
    std::unique_ptr<TFile> file = OpenFileNew(fileName, kFileRead);
    if (file == nullptr)
        return nullptr;
    auto* stream = new TFaceStream();
    stream->mSize = static_cast<unsigned long>(std::max(FileDataSize(file.get()), 0));
    stream->mFile = std::move(file);
    stream->mOpenCount = &mFaceStreamCount;
    stream->mRecord.size = stream->mSize;
    stream->mRecord.descriptor.pointer = stream;
    stream->mRecord.read = &ReadFaceStream;
    stream->mRecord.close = &CloseFaceStream;
    ++mFaceStreamCount;
    return OpenFaceOnStream(mLibrary, stream->mRecord, fileName);
}

} // namespace LF50
