// TSerializeEntity and the window identities.
#include "game/base/tserializeentity.h"

#include <cstring>

#include "core/foundation/tmd5.h"
#include "core/gui/twindow.h"
#include "game/base/twindowrgba.h"

using namespace LF50;

WindowId ComputeWindowIdUnder(const TString& name, const TWindow* parent)
{
    TMD5Context context;
    MD5Init(context);
    MD5Update(context, name.CStr(), static_cast<size_t>(name.ByteLength()));
    for (const TWindow* node = parent; node != nullptr; node = node->GetParent()) {
        const TString nodeName = node->GetName();
        MD5Update(context, nodeName.CStr(), static_cast<size_t>(nodeName.ByteLength()));
    }
    MD5Final(context);
    const TMD5Digest digest = MD5DigestRecord(context);
    WindowId id;
    std::memcpy(id.mDigest, digest.mBytes, sizeof id.mDigest);
    id.mValid = digest.mValid;
    return id;
}

WindowId ComputeWindowId(const TWindow* window)
{
    if (window == nullptr)
        return WindowId();
    return ComputeWindowIdUnder(window->GetName(), window->GetParent());
}

WindowId GetWindowId(const TWindow* window)
{
    if (const auto* entity = dynamic_cast<const TSerializeEntity*>(window)) {
        if (entity->GetCachedId().mValid)
            return entity->GetCachedId();
    }
    return ComputeWindowId(window);
}

TSerializeEntity* AsSerializeEntity(TWindow* window)
{
    // Most windows of a scene are none: they cost one cast. A game window that keeps no record in
    // this program is a plain window to the savers. By its C++ class: the main menu does not
    // answer to the game window's class id.
    TSerializeEntity* entity = dynamic_cast<TSerializeEntity*>(window);
    if (entity == nullptr)
        return nullptr;
    if (const auto* rgba = dynamic_cast<const TWindowRGBA*>(window); rgba != nullptr && !rgba->HasSaveRecord())
        return nullptr;
    return entity;
}
