// TAsset: the base operations and the hand-over of a load request to the asset manager.
#include "core/foundation/tasset.h"

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tlog.h"

namespace LF50 {

LF50_DEFINE_CLASS_ID(TAsset)
LF50_DEFINE_ROOT_CLASS(TAsset)

void TAsset::ReleaseResources() {}

void TAsset::RestoreResources() {}

bool TAsset::Process()
{
    return false;
}

bool TAsset::IsBackgroundLoad() const
{
    return false;
}

void TAsset::QueueLoad(bool urgent)
{
    std::shared_ptr<TAsset> self = weak_from_this().lock();
    if (!self) {
        // Only a shared asset can wait in the queue; a plain object would be gone before its turn.
        LogLine(TString::Format("[TAsset::QueueLoad] %s[%p] is not held by a shared pointer", GetClassName(),
                                static_cast<const void*>(this)));
        return;
    }
    SetLoadState(kAssetNotLoaded);
    if (TAssetManager* manager = GetAssetManager())
        manager->QueueLoad(std::move(self), urgent);
}

} // namespace LF50
