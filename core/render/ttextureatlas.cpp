// Texture atlases: creation, members and the start of the build.
#include "core/render/ttextureatlas.h"

#include <cstdint>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tassetname.h"
#include "core/render/tanimatedtexture.h"
#include "core/render/ttexture.h"

namespace LF50 {

// Collects the members of an atlas and queues its build, which mData carries out when the loader
// calls Process. Adding a member also raises the total that GetProgress divides by, so members
// belong in before Start. Start works once per atlas; from then on the load state tells whether
// the build has ended.
LF50_DEFINE_CLASS_ID(TTextureAtlas)
LF50_DEFINE_DERIVED_CLASS(TTextureAtlas, TAsset)

namespace {

// Create and the destructor both build the name here, so the same atlas gives the same string each
// time.
TString AddressName(const TTextureAtlas* atlas)
{
    return TString::Printf("atlas:%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(atlas)));
}

} // namespace

std::shared_ptr<TTextureAtlas> TTextureAtlas::Create(const TString& name)
{
    // The constructor is private, which rules out std::make_shared.
    std::shared_ptr<TTextureAtlas> atlas(new TTextureAtlas());
    atlas->mName = name.IsEmpty() ? AddressName(atlas.get()) : name;
    if (TAssetManager* assets = GetAssetManager())
        assets->AddAsset(atlas->mName, false, atlas);
    return atlas;
}

TTextureAtlas::~TTextureAtlas()
{
    if (TAssetManager* assets = GetAssetManager())
        assets->RemoveAsset(AddressName(this));
}

void TTextureAtlas::AddImage(TTextureAtlas& atlas, const TString& name)
{
    // The animation is tried first; a name without one falls through to a plain texture.
    if (std::shared_ptr<TAnimatedTexture> animation =
            TAnimatedTexture::Get(AssetNameAddFlags(name, kAnimationFlags), false)) {
        atlas.AddFrameSource(animation);
        return;
    }
    if (std::shared_ptr<TTexture> texture = TTexture::Get(AssetNameAddFlags(name, kMemberFlags)))
        atlas.AddTexture(texture);
}

void TTextureAtlas::AddTexture(const std::shared_ptr<TTexture>& texture)
{
    if (texture == nullptr)
        return;
    // The build holds this lock throughout, so an add made meanwhile waits for its end.
    TMutexLock lock(mData->mLock);
    // A member still to be loaded counts two steps, a loaded one counts one: two unloaded and one
    // loaded make 5.
    mData->mTotal += texture->GetLoadState() == kAssetNotLoaded ? 2 : 1;
    mData->mTextures.push_back(texture);
}

void TTextureAtlas::AddFrameSource(const std::shared_ptr<TAtlasFrameSource>& source)
{
    std::shared_ptr<TAsset> asset = source != nullptr ? source->GetAtlasAsset() : nullptr;
    if (asset == nullptr)
        return;
    TMutexLock lock(mData->mLock);
    mData->mTotal += asset->GetLoadState() == kAssetNotLoaded ? 2 : 1;
    mData->mAnimations.push_back(source);
}

void TTextureAtlas::Start()
{
    // The exchange lets exactly one caller through, even when several threads call at once.
    if (mData->mStarted.exchange(true, std::memory_order_acq_rel))
        return;
    // Set before queueing, because GetProgress takes any other state as a finished build.
    SetLoadState(kAssetNotLoaded);
    if (TAssetManager* assets = GetAssetManager())
        assets->QueueLoad(shared_from_this(), false);
}

float TTextureAtlas::GetProgress()
{
    if (!IsStarted())
        return 0.0f;
    if (GetLoadState() != kAssetNotLoaded)
        return 1.0f;
    const int32_t total = mData->mTotal.load(std::memory_order_acquire);
    const int32_t done = mData->mDone.load(std::memory_order_acquire);
    // With 2 of 5 steps done this gives 0.4; an atlas without members gives 0 until its build has
    // ended.
    return total != 0 ? static_cast<float>(done) / static_cast<float>(total) : 0.0f;
}

bool TTextureAtlas::Process()
{
    return mData->Process();
}

} // namespace LF50
