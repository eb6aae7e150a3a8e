// Font faces. In the game faces of one file share its bytes, read whole by the loader, and
// FreeType reads them from memory; in the saver each face has a file of its own, which its stream
// seeks only when the caller's offset differs from where the file is.
#include "core/gui/tfreetypefontmanager.h"

#include <algorithm>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tfile.h"
#include "core/foundation/tflavour.h"
#include "core/foundation/tloader.h"
#include "core/foundation/tlog.h"
#include "core/gui/tfontbytes.h"

namespace LF50 {

namespace {

// A game face's use of its file's entry, kept in the face's generic slot and ended by the face's
// finalizer when FT_Done_Face closes it.
void ReleaseFontFile(void* object)
{
    auto* face = static_cast<FT_Face>(object);
    auto* held = static_cast<std::shared_ptr<TFreeTypeFontManager::TFontFile>*>(face->generic.data);
    face->generic.data = nullptr;
    if (held == nullptr)
        return;
    if (*held != nullptr && (*held)->mManager != nullptr)
        (*held)->mManager->CloseFontFile(*held);
    delete held;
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
    // Where the loader runs, a face whose bytes are not in yet holds its frame for them: said, so
    // that a face the content opens is added to what is read ahead.
    TAssetManager* assets = GetAssetManager();
    const std::shared_ptr<TAsset> ahead = assets != nullptr ? assets->FindAsset(fileName) : nullptr;
    if (TLoader::Instance() != nullptr && (ahead == nullptr || ahead->GetLoadState() == kAssetNotLoaded))
        LogLine(TString::Format("[TFreeTypeFontManager::OpenFontFile] %s was not read ahead: the face waits for it",
                                fileName));
    std::shared_ptr<TFontBytes> bytes = TFontBytes::Get(fileName, true);
    if (bytes == nullptr || bytes->GetLoadState() != kAssetLoaded)
        return nullptr;
    auto file = std::make_shared<TFontFile>();
    file->mBytes = std::move(bytes);
    file->mManager = this;
    file->mName = fileName;
    file->mUseCount = 1;
    mFiles[fileName] = file;
    return file;
}

const std::string* TFreeTypeFontManager::FindDescription(const TString& fileName) const
{
    const auto found = mFiles.find(fileName);
    return found != mFiles.end() ? &found->second->mBytes->GetDescription() : nullptr;
}

void TFreeTypeFontManager::CloseFontFile(const std::shared_ptr<TFontFile>& file)
{
    if (file == nullptr || --file->mUseCount > 0)
        return;
    mFiles.erase(file->mName);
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
    const std::vector<unsigned char>& bytes = file->mBytes->GetBytes();
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(mLibrary, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0) {
        CloseFontFile(file);
        LogLine(TString::Format("[TFreeTypeFontManager::GetFace] No font face in %s", fileName));
        return nullptr;
    }
    face->generic.data = new std::shared_ptr<TFontFile>(std::move(file));
    face->generic.finalizer = &ReleaseFontFile;
    return face;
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
