// The renderer's state record.
#include "core/render/trendererdata.h"

#include "core/render/teffect.h"
#include "core/render/ttexture.h"

namespace LF50 {

TRendererData::TRendererData() = default;

TRendererData::~TRendererData()
{
    mDrawCache.reset();
}

} // namespace LF50
