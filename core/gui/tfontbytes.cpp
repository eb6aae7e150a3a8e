// A font file read whole by the loader.
#include "core/gui/tfontbytes.h"

#include <algorithm>
#include <utility>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tfile.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tpath.h"

namespace LF50 {

// Loads a font file and its optional description into memory and shares the result through the
// asset manager. Get finds or creates the asset under a cleaned file name and either queues it or
// makes sure it is loaded before returning. Process does the reading and publishes the bytes last
// by setting mRead, after which further calls change nothing.
LF50_DEFINE_CLASS_ID(TFontBytes)
LF50_DEFINE_DERIVED_CLASS(TFontBytes, TAsset)

TFontBytes::TFontBytes(TString fileName) : mFileName(std::move(fileName))
{
}

TFontBytes::~TFontBytes() = default;

std::shared_ptr<TFontBytes> TFontBytes::Get(const TString& name, bool loadNow)
{
    const int32_t options = name.FindChar('?');
    // "Fonts/A.ttf?x" becomes "fonts/a.ttf", so spellings that differ in case or options share one
    // asset.
    const TString file = (options < 0 ? name : name.Substr(0, options)).Lowered();
    if (file.IsEmpty())
        return nullptr;
    TAssetManager* assets = GetAssetManager();
    std::shared_ptr<TFontBytes> bytes =
        assets != nullptr ? SharedCast<TFontBytes>(assets->FindAsset(file).get()) : nullptr;
    if (bytes == nullptr) {
        bytes = std::make_shared<TFontBytes>(file);
        if (assets != nullptr)
            assets->AddAsset(file, false, bytes);
        if (!loadNow)
            bytes->QueueLoad(false);
    }
    // A failed asset is not in kAssetNotLoaded, so it is returned as it is and not read again
    // here.
    if (loadNow && bytes->GetLoadState() == kAssetNotLoaded) {
        bytes->QueueLoad(true);
        // Still not loaded after the urgent request, so the step runs on this thread.
        if (bytes->GetLoadState() == kAssetNotLoaded)
            bytes->SetLoadState(bytes->Process() ? kAssetLoaded : kAssetFailed);
    }
    return bytes;
}

bool TFontBytes::Process()
{
    // Pairs with the release store below: a thread that sees true also sees the finished bytes and
    // description.
    if (mRead.load(std::memory_order_acquire))
        return true;
    std::unique_ptr<TFile> file = OpenFileNew(mFileName, kFileRead);
    if (file == nullptr) {
        LogLine(TString::Format("[TFontBytes::Process] %s does not open", mFileName));
        return false;
    }
    const int32_t size = std::max(FileDataSize(file.get()), 0);
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    const int32_t read = size > 0 ? FileDataRead(file.get(), bytes.data(), size) : 0;
    FileDataClose(file.get());
    // An empty file passes with 0 of 0 bytes. A short read leaves mBytes and mRead untouched, so a
    // later call can try again.
    if (read != size) {
        LogLine(TString::Format("[TFontBytes::Process] %s did not read whole", mFileName));
        return false;
    }
    const TString description = mFileName + ".xml";
    if (FileExists(description)) {
        if (std::unique_ptr<TFile> text = OpenFileNew(description, kFileRead)) {
            mDescription.resize(static_cast<size_t>(std::max(FileDataSize(text.get()), 0)));
            const int32_t got =
                FileDataRead(text.get(), mDescription.data(), static_cast<int32_t>(mDescription.size()));
            // The description is optional: a short read keeps the part that arrived, a failed one
            // leaves it empty, and neither fails the load.
            mDescription.resize(static_cast<size_t>(std::max(got, 0)));
        }
    }
    mBytes = std::move(bytes);
    mRead.store(true, std::memory_order_release);
    return true;
}

} // namespace LF50
