// TFontRegistry: the fonts by name and size. It knows the bitmap font files of the "fonts"
// folder and their sizes, resolves requests (FreeType faces first, then the exact bitmap file,
// then the nearest registered size, then "fonts/arial"), caches by file and by request, and
// owns the FreeType font manager. Owned by the platform state, which publishes it; main thread
// only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "core/foundation/tstring.h"
#include "core/gui/tfont.h"

namespace LF50 {

class TFreeTypeFontManager;

class TFontRegistry {
public:
    // The fallback font for characters a font lacks.
    static constexpr const char* kFallbackFont = "fonts/default.mvec";

    // Publishes itself as the registry the text code uses until it is destroyed.
    TFontRegistry();
    ~TFontRegistry();
    TFontRegistry(const TFontRegistry&) = delete;
    TFontRegistry& operator=(const TFontRegistry&) = delete;

    // The registry in use, null when none exists.
    static TFontRegistry* Instance();

    // Registers the bitmap fonts of the file index's "fonts" folder: "name~size.fnt" with its
    // size, any other name holding "fnt" with size 0 under its part before the first ".".
    void ScanFontFolder();
    // The font for a name and size, null when nothing resolves.
    std::shared_ptr<TMvecFont> GetFont(const TString& name, int32_t size);
    // A FreeType face of baseName (".ttf", then ".otf") loaded at size and cached under the
    // request key; null when none loads.
    std::shared_ptr<TMvecFont> CreateFreeTypeFont(const TString& requestKey, const TString& baseName, int32_t size);

    const std::multimap<TString, int32_t>& GetRegisteredSizes() const { return mSizes; }

private:
    // The size of a registered name that serves a request, 0 when none does.
    int32_t ChooseSize(const TString& baseName, int32_t size) const;
    // The cached or newly read bitmap font of a file key, cached under both keys.
    std::shared_ptr<TMvecFont> LoadBitmapFont(const TString& requestKey, const TString& fileKey);

    std::multimap<TString, int32_t> mSizes;
    std::map<TString, std::shared_ptr<TMvecFont>> mByFile;
    std::map<TString, std::shared_ptr<TMvecFont>> mByRequest;
    std::shared_ptr<TFreeTypeFontManager> mManager;
};

} // namespace LF50
