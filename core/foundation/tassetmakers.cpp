// The asset makers: the fixed table from extension to kind and the makers the kinds register.
#include "core/foundation/tassetmakers.h"

#include <array>
#include <mutex>

namespace LF50 {

namespace {

// Leads from a file extension to the function that makes its asset, in two steps: a constant table
// gives the kind, and a table filled at run time gives the kind's maker. The caller takes both
// steps and runs the maker itself. One lock guards the registered makers and the container finder,
// and the getters return copies, so the lock is not held while such a function runs.
struct TExtensionKind {
    const char* mExtension;
    TAssetKind mKind;
};

// In the order the asset manager has always tested them.
constexpr std::array<TExtensionKind, 13> kExtensionKinds = {{
    {"jpg", TAssetKind::kTexture},
    {"png", TAssetKind::kTexture},
    {"jp2", TAssetKind::kTexture},
    {"pvr", TAssetKind::kTexture},
    {"xml", TAssetKind::kAnimatedTexture},
    {"anm", TAssetKind::kAnimatedTexture},
    {"ogg", TAssetKind::kSound},
    {"spx", TAssetKind::kSound},
    {"lua", TAssetKind::kScriptCode},
    {"p3d", TAssetKind::kContainer},
    {"dae", TAssetKind::kContainer},
    {"ttf", TAssetKind::kFontFile},
    {"otf", TAssetKind::kFontFile},
}};

// Must match the number of TAssetKind enumerators, because a kind's value indexes mMakers without
// a bounds check: kFontFile is 5, the last of the 6 slots.
constexpr size_t kKindCount = 6;

struct TMakerTable {
    std::mutex mLock;
    std::array<TAssetMaker, kKindCount> mMakers;
    TContainerObjectFinder mFinder;
};

// Never destroyed: assets may be made by threads that still run while the program ends.
TMakerTable& Table()
{
    static TMakerTable* table = new TMakerTable;
    return *table;
}

} // namespace

void RegisterAssetMaker(TAssetKind kind, TAssetMaker maker)
{
    TMakerTable& table = Table();
    std::lock_guard<std::mutex> guard(table.mLock);
    table.mMakers[static_cast<size_t>(kind)] = std::move(maker);
}

void RegisterContainerObjectFinder(TContainerObjectFinder finder)
{
    TMakerTable& table = Table();
    std::lock_guard<std::mutex> guard(table.mLock);
    table.mFinder = std::move(finder);
}

bool AssetKindOfExtension(const TString& extension, TAssetKind& kind)
{
    for (const TExtensionKind& entry : kExtensionKinds) {
        if (extension == entry.mExtension) {
            kind = entry.mKind;
            return true;
        }
    }
    // kind is left unwritten here, so a caller may read it only after a true answer.
    return false;
}

const char* AssetMakerName(TAssetKind kind)
{
    switch (kind) {
    case TAssetKind::kTexture:
        return "TTexture::Get";
    case TAssetKind::kAnimatedTexture:
        return "TAnimatedTexture::Get";
    case TAssetKind::kSound:
        return "TSound::Get";
    case TAssetKind::kScriptCode:
        return "CompileScriptCode";
    case TAssetKind::kContainer:
        return "TContainerFile::CreateForFile";
    case TAssetKind::kFontFile:
        return "TFontBytes::Get";
    }
    return "";
}

TAssetMaker GetAssetMaker(TAssetKind kind)
{
    TMakerTable& table = Table();
    std::lock_guard<std::mutex> guard(table.mLock);
    // The copy is made before the guard lets go, so registering another maker meanwhile does not
    // disturb the one the caller holds.
    return table.mMakers[static_cast<size_t>(kind)];
}

TContainerObjectFinder GetContainerObjectFinder()
{
    TMakerTable& table = Table();
    std::lock_guard<std::mutex> guard(table.mLock);
    return table.mFinder;
}

} // namespace LF50
