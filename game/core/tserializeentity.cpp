// TSerializeEntity and the window identities.
#include "game/core/tserializeentity.h"

#include <cstring>

#include "core/foundation/tmd5.h"
#include "core/gui/twindow.h"

using namespace LF50;

// Hashes the names from the window up to its root, child first with no separator: "a" under "bc"
// and "ab" under "c" both hash "abc". Same-named siblings share an id.
WindowId ComputeWindowId(const TWindow* window)
{
    WindowId id;
    if (window == nullptr)
        return id;
    TMD5Context context;
    MD5Init(context);
    for (const TWindow* node = window; node != nullptr; node = node->GetParent()) {
        const TString name = node->GetName();
        MD5Update(context, name.CStr(), static_cast<size_t>(name.ByteLength()));
    }
    MD5Final(context);
    const TMD5Digest digest = MD5DigestRecord(context);
    std::memcpy(id.mDigest, digest.mBytes, sizeof id.mDigest);
    id.mValid = digest.mValid;
    return id;
}

WindowId GetWindowId(const TWindow* window)
{
    if (const auto* entity = dynamic_cast<const TSerializeEntity*>(window)) {
        // Nothing is cached here: without a valid cached id, every call hashes the whole parent
        // chain again.
        if (entity->GetCachedId().mValid)
            return entity->GetCachedId();
    }
    return ComputeWindowId(window);
}

TSerializeEntity* AsSerializeEntity(TWindow* window)
{
    // Null for a null window too.
    return dynamic_cast<TSerializeEntity*>(window);
}
