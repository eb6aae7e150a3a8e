// TFreeTypeFontManager: owns the FreeType library and the open font files, which faces of the
// same file share (by use count) through a stream over the bytes read from the engine's file
// layer, so fonts load from packs and memory files as well as from disk; in the saver each face
// opens the file for itself. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/foundation/tstring.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace LF50 {

class TFile;

class TFreeTypeFontManager {
public:
    // One open font file.
    struct TFontFile {
        std::unique_ptr<TFile> mFile;
        // The whole file, read when it opens: FreeType's many small reads of glyph outlines
        // then cost no seek or read of the file.
        std::vector<unsigned char> mBytes;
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

    // The file's entry with one more use, null when it does not open.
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
