// Font resolution and the folder scan.
#include "core/gui/tfontregistry.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/foundation/tfile.h"
#include "core/foundation/tfileindex.h"
#include "core/foundation/tpath.h"
#include "core/gui/tbitmapfont.h"
#include "core/gui/tfreetypefont.h"
#include "core/gui/tfreetypefontmanager.h"

namespace LF50 {

namespace {

// Resolves a font name and size to a loaded font, falling back from the wanted file to near sizes
// and then to Arial. ScanFontFolder fills mSizes, which GetFont needs to recognise bitmap families
// and ChooseSize to pick among their sizes, so it should run before the first request. Fonts are
// cached by request and by file, so several requests can share one bitmap font. Failed lookups are
// not cached and are tried in full again.
TFontRegistry* gRegistry = nullptr;

const TString kArial = "fonts/arial";
const TString kBitmapExtension = ".fnt";

// "name~size": the name and the size; nothing when the text does not have that form.
bool SplitSized(const std::string& text, std::string& name, int& size)
{
    // A "~" in first place would leave an empty name, so it is refused. The number ends at the
    // first non-digit: "arial~24.fnt" gives "arial" and 24.
    const size_t tilde = text.find('~');
    if (tilde == 0 || tilde == std::string::npos)
        return false;
    if (std::sscanf(text.c_str() + tilde + 1, "%d", &size) != 1)
        return false;
    name = text.substr(0, tilde);
    return true;
}

} // namespace

TFontRegistry::TFontRegistry() : mManager(std::make_shared<TFreeTypeFontManager>())
{
    gRegistry = this;
}

TFontRegistry::~TFontRegistry()
{
    // A registry created later may have replaced this one, and it must stay published.
    if (gRegistry == this)
        gRegistry = nullptr;
}

TFontRegistry* TFontRegistry::Instance()
{
    return gRegistry;
}

void TFontRegistry::ScanFontFolder()
{
    TString name;
    while (FileIndexNext("fonts", name, true)) {
        const std::string text(name.View());
        if (text.find("fnt") == std::string::npos)
            continue;
        std::string fontName;
        int size = 0;
        if (!SplitSized(text, fontName, size)) {
            // A name such as "arial~x.fnt" has no readable size and is registered as "arial~x"
            // with size 0, which makes GetFont open the file without a size suffix.
            fontName = text.substr(0, text.find('.'));
            size = 0;
        }
        mSizes.emplace(TString(fontName.c_str(), fontName.size()), size);
    }
}

// Prefers the nearest size at or above the request if it is at most twice as large, else the
// nearest below. With 10 and 24 registered, a request for 20 gets 24, while 11 gets 10 because 24
// exceeds 22.
int32_t TFontRegistry::ChooseSize(const TString& baseName, int32_t size) const
{
    bool above = false;
    bool below = false;
    int32_t nearestAbove = 0;
    int32_t nearestBelow = 0;
    const auto [first, last] = mSizes.equal_range(baseName);
    for (auto entry = first; entry != last; ++entry) {
        const int32_t registered = entry->second;
        if (registered >= size) {
            if (!above || registered < nearestAbove)
                nearestAbove = registered;
            above = true;
        } else {
            if (!below || registered > nearestBelow)
                nearestBelow = registered;
            below = true;
        }
    }
    // Widened to 64 bits so that doubling a large size cannot overflow.
    if (above && static_cast<int64_t>(nearestAbove) <= 2 * static_cast<int64_t>(size))
        return nearestAbove;
    return below ? nearestBelow : 0;
}

std::shared_ptr<TMvecFont> TFontRegistry::GetFont(const TString& name, int32_t size)
{
    TString baseName = name;
    TString extension;
    // Splits at the last dot: "fonts/arial.ttf" gives "fonts/arial" and ".ttf". The extension
    // matters below only when it is ".fnt", which skips the first FreeType attempt.
    if (const int32_t dot = name.FindChar('.', TString::kDefaultStart, TString::kReverse); dot >= 0) {
        baseName = name.Substr(0, dot);
        extension = name.Substr(dot);
    }
    TString requestKey;
    if (baseName.FindChar('~') < 0) {
        // "fonts/arial" at 16 is cached as "fonts/arial~16". A name that already holds "~" serves
        // as its own key.
        requestKey = TString::Format("%s~%d", baseName, size);
    } else {
        requestKey = baseName;
        baseName = baseName.Substr(0, baseName.FindChar('~'));
    }
    if (const auto cached = mByRequest.find(requestKey); cached != mByRequest.end())
        return cached->second;

    const bool bitmapOnly = extension == kBitmapExtension;
    if (!bitmapOnly) {
        if (std::shared_ptr<TMvecFont> font = CreateFreeTypeFont(requestKey, baseName, size))
            return font;
    }
    if (FileExists(requestKey + kBitmapExtension))
        return LoadBitmapFont(requestKey, requestKey);

    // An unregistered family becomes Arial, while requestKey keeps the requested name, so the next
    // such request is answered from the cache.
    if (mSizes.find(baseName) == mSizes.end()) {
        baseName = kArial;
        // A bitmap-only request skips FreeType here only if a plain Arial bitmap file exists.
        if (!bitmapOnly || !FileExists(kArial + kBitmapExtension)) {
            if (std::shared_ptr<TMvecFont> font = CreateFreeTypeFont(requestKey, kArial, size))
                return font;
        }
    }
    const int32_t chosen = ChooseSize(baseName, size);
    // With only 24 registered, a request for 20 loads the "~24" file. A later one for 22 finds it
    // in mByFile and shares the same font object.
    const TString fileKey = chosen != 0 ? TString::Format("%s~%d", baseName, chosen) : baseName;
    return LoadBitmapFont(requestKey, fileKey);
}

std::shared_ptr<TMvecFont> TFontRegistry::LoadBitmapFont(const TString& requestKey, const TString& fileKey)
{
    if (const auto cached = mByFile.find(fileKey); cached != mByFile.end()) {
        mByRequest[requestKey] = cached->second;
        return cached->second;
    }
    std::unique_ptr<TFile> file = OpenFileNew(fileKey + kBitmapExtension, kFileRead);
    if (file == nullptr)
        return nullptr;
    std::string text(static_cast<size_t>(std::max(FileDataSize(file.get()), 0)), '\0');
    const int32_t read = FileDataRead(file.get(), text.data(), static_cast<int32_t>(text.size()));
    // Cuts the text to what was really read; a failed read leaves it empty.
    text.resize(static_cast<size_t>(std::max(read, 0)));
    auto font = std::make_shared<TBitmapFont>(text, fileKey + kBitmapExtension);
    mByFile[fileKey] = font;
    mByRequest[requestKey] = font;
    return font;
}

std::shared_ptr<TMvecFont> TFontRegistry::CreateFreeTypeFont(const TString& requestKey, const TString& baseName,
                                                             int32_t size)
{
    for (const TString& extension : mManager->GetExtensions()) {
        const TString fileName = baseName + extension;
        if (!FileExists(fileName))
            continue;
        auto font = std::make_shared<TFreeTypeFont>(mManager);
        // A file that exists but does not load is passed over, so the next extension still gets
        // its turn.
        if (!font->Load(fileName, size))
            continue;
        mByFile[requestKey] = font;
        mByRequest[requestKey] = font;
        return font;
    }
    return nullptr;
}

} // namespace LF50
