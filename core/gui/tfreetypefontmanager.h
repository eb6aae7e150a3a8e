// TFreeTypeFontManager: owns the FreeType library and the open font files, which faces of the
// same file share (by use count). In the game a face reads from memory the file's bytes, which
// the loader thread reads whole through the engine's file layer (TFontBytes), so fonts load from
// packs and memory files as well as from disk, and a file read ahead costs the face no read; in
// the saver each face opens the file for itself. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/tstring.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace LF50 {

class TFontBytes;

class TFreeTypeFontManager {
public:
    // One open font file.
    struct TFontFile {
        // The whole file, loaded: FreeType's many small reads of glyph outlines then cost no
        // seek or read of the file.
        std::shared_ptr<TFontBytes> mBytes;
        TFreeTypeFontManager* mManager = nullptr; // the manager that maps the file; not owned
        TString mName;
        int32_t mUseCount = 0;
    };

    TFreeTypeFontManager();
    ~TFreeTypeFontManager();
    TFreeTypeFontManager(const TFreeTypeFontManager&) = delete;
    TFreeTypeFontManager& operator=(const TFreeTypeFontManager&) = delete;

    // A face (index 0) of the file, null with a log line when it does not open. The caller
    // closes it with FT_Done_Face, which releases its use of the file.
    FT_FaceRec_* GetFace(const TString& fileName);
    FT_LibraryRec_* GetLibrary() const { return mLibrary; }
    // ".ttf", then ".otf".
    const std::vector<TString>& GetExtensions() const { return mExtensions; }
    // Font file objects open now: one per shared file, or one per face where each face has its
    // own (for the sharing checks).
    size_t GetOpenFileCount() const { return mFiles.size() + mFaceStreamCount; }

    // The description text read with the bytes of an open game face's file (empty when it has
    // none); null when no such file is open (the saver's faces read their own).
    const std::string* FindDescription(const TString& fileName) const;

    // The file's entry with one more use, null when it does not open. Its bytes are the loader's
    // when it has read them ahead; else the call waits for the loader to read them.
    std::shared_ptr<TFontFile> OpenFontFile(const TString& fileName);
    // One use less; at none the file closes.
    void CloseFontFile(const std::shared_ptr<TFontFile>& file);

private:
    // A face reading the file through a stream that owns its own file object.
    FT_FaceRec_* OpenFaceWithOwnStream(const TString& fileName);

    FT_LibraryRec_* mLibrary = nullptr;
    size_t mFaceStreamCount = 0;
    std::vector<TString> mExtensions;
    std::map<TString, std::shared_ptr<TFontFile>> mFiles;
};

} // namespace LF50
